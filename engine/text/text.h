// Text in the world or on a canvas. Ordinary Persian text is shaped right to left; texts stored
// as presentation forms in visual order are drawn as they stand (`shape` false).
#pragma once

#include "engine/render/render.h"
#include "engine/scenes/declare.h"
#include "engine/text/text_shaper.h"

namespace alefba {

class Text : public Component {
 public:
  static void Declare(Declarer<Text>& d);
  std::string text;
  float fontSize = 36;  // line height: canvas units under a canvas, else world units
  Color color{0.1f, 0.1f, 0.2f, 1};
  bool bold = false;
  bool shape = true;  // false: pre-shaped text, drawn without right-to-left shaping
  TextStyle::Align align = TextStyle::Align::Center;
  float maxWidth = 0;  // wrap width in the same units; 0 wraps at a UI rect's width
  Vec2 pivot{0.5f, 0.5f};

  void SetText(const std::string& t) { text = t; }
  void SetAlpha(float a) { color.a = a; }
  void SetColor(Color c) { color = c; }

  bool Draws() const override { return true; }
  void Draw(RenderContext& ctx) override;
};

}  // namespace alefba
