// The UI controls: a slider (progress bars), a button and a text input field.
#pragma once

#include "engine/render/render.h"
#include "engine/scenes/declare.h"
#include "engine/text/text_shaper.h"

namespace alefba {

// A bar showing `value` between minValue and maxValue; also the game's progress bars.
class Slider : public Component {
 public:
  static void Declare(Declarer<Slider>& d);
  float value = 0, minValue = 0, maxValue = 1;
  ImageRef backImage, fillImage;
  Color backColor{0.9f, 0.9f, 0.95f, 1}, fillColor{0.3f, 0.75f, 0.35f, 1};
  bool rightToLeft = false;
  float fillInset = 0;  // canvas units between the track and the fill

  void SetValue(float v);
  float Normalized() const;
  bool Draws() const override { return true; }
  void Draw(RenderContext& ctx) override;
};

// Runs its reactions when pressed and released over it.
class Button : public Component {
 public:
  static void Declare(Declarer<Button>& d);
  Reactions onClick;
  bool interactable = true;
  int clicks = 0;  // presses so far (tests and logs)

  void Click();
  bool CatchesPointer() const override { return interactable; }
  void OnPointerUpAsButton() override;
};

// A one-line text field; a press focuses it and typed text (Persian included) goes in.
class InputField : public Component {
 public:
  static void Declare(Declarer<InputField>& d);
  std::string text, placeholder;
  float fontSize = 32;
  Color color{0.1f, 0.1f, 0.2f, 1}, placeholderColor{0.5f, 0.5f, 0.55f, 1};
  Color background{1, 1, 1, 1};
  int characterLimit = 0;  // code points; 0 for none
  Reactions onValueChanged, onEndEdit;

  bool Focused() const { return focused_; }
  void Focus();
  void Blur();
  void SetText(const std::string& t) { text = t; }
  bool CatchesPointer() const override { return true; }
  void OnPointerDown() override;
  void Update() override;
  bool Draws() const override { return true; }
  void Draw(RenderContext& ctx) override;
  void OnDisable() override { Blur(); }

 private:
  bool focused_ = false;
  int64_t pressFrame_ = -1;
};

size_t Utf8Length(const std::string& s);
void Utf8PopBack(std::string& s);

}  // namespace alefba
