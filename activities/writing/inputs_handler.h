// The on-screen controls of the writing pages: buttons that show a hover icon while pressed
// and, released over themselves, send their message to the event object (Events).
#pragma once

#include <string>
#include <vector>

#include "engine/core/behaviour.h"

namespace alefba {

class Sprite;

// A writing page's control. Its kind is "WritingButton": the engine's UI "Button" (a canvas
// control with reaction lists) is another thing.
class WritingButton : public Behaviour {
 public:
  static void Declare(Declarer<WritingButton>& d);
  std::string message;             // the Events operation a release over the button sends
  ImageRef normalIcon, hoverIcon;  // on the button's Sprite; without a hover icon it darkens
  bool resetIconOnRelease = true;
  ObjectRef menu;  // what CloseWinDialog shows again

  void Awake() override;
  void ShowHover(bool on);
  bool Hovered() const { return hovered_; }

 private:
  Sprite* Picture() const;
  bool hovered_ = false;
  Color normalColor_;
  bool haveColor_ = false;
};

class InputsHandler : public Behaviour {
 public:
  static void Declare(Declarer<InputsHandler>& d);
  std::vector<Ref<WritingButton>> buttons;  // gathered from the "UIButton" tag when not given
  ObjectRef eventObject;                    // holds the Events that take the messages
  std::string escapeEventName;              // sent on the device's back key when set

  void Start() override;
  void Update() override;
  // Sends `message` from `from` (null for the back key) to the event object.
  void Send(const std::string& message, WritingButton* from);

 private:
  WritingButton* Under(Vec2 world) const;
  Ref<WritingButton> pressed_;
};

}  // namespace alefba
