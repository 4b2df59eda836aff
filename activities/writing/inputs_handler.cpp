/*
 * Follows one press from finger down to finger up and sends the pressed button's message if the
 * finger lifts over that same button. InputsHandler finds the button under the pointer through its
 * collider and remembers it in `pressed_`, while WritingButton swaps its own picture or colour as
 * the finger slides on and off. Buttons tag themselves in Awake, and Start gathers them by that
 * tag when the scene lists none.
 */
#include "activities/writing/inputs_handler.h"

#include <algorithm>

#include "activities/writing/events.h"
#include "engine/physics/physics.h"
#include "engine/render/camera.h"
#include "engine/render/sprite.h"

namespace alefba {

void WritingButton::Declare(Declarer<WritingButton>& d) {
  d.Field("message", &WritingButton::message)
      .Doc(
          "the Events operation sent on release: LoadTheNextLetter, LoadThePreviousLetter, "
          "EraseLetter, "
          "CloseWinDialog, LoadLetter, LoadTheForm, LoadAlphabetMenu")
      .Field("normalIcon", &WritingButton::normalIcon)
      .Field("hoverIcon", &WritingButton::hoverIcon)
      .Doc("shown on the button's Sprite while it is pressed; without one the button darkens")
      .Field("resetIconOnRelease", &WritingButton::resetIconOnRelease)
      .Field("menu", &WritingButton::menu)
      .Doc("the object CloseWinDialog shows again");
}
ALEFBA_COMPONENT(WritingButton, "WritingButton")

void WritingButton::Awake() {
  // Every control tags itself, so a page's controls are found without a list.
  gameObject()->tag = "UIButton";
}

Sprite* WritingButton::Picture() const { return gameObject()->Get<Sprite>(); }

void WritingButton::ShowHover(bool on) {
  // Update calls this every frame while the finger is held, so only a change of state touches the
  // Sprite.
  if (on == hovered_) return;
  hovered_ = on;
  Sprite* s = Picture();
  if (!s) return;
  // The colour is taken once, before the first change, so the darkening always starts from it: a
  // red of 1 shows as 0.8 on each press, not 0.64 on the second.
  if (!haveColor_) normalColor_ = s->color, haveColor_ = true;
  if (on && hoverIcon) {
    s->image = hoverIcon;
  } else if (on) {
    s->SetColor(
        {normalColor_.r * 0.8f, normalColor_.g * 0.8f, normalColor_.b * 0.8f, normalColor_.a});
  } else {
    if (normalIcon) s->image = normalIcon;
    s->SetColor(normalColor_);
  }
}

void InputsHandler::Declare(Declarer<InputsHandler>& d) {
  d.Field("buttons", &InputsHandler::buttons)
      .Doc("the page's controls; every active \"UIButton\" when not given")
      .Field("eventObject", &InputsHandler::eventObject)
      .Required()
      .Doc("the object with the Events that take the controls' messages")
      .Field("escapeEventName", &InputsHandler::escapeEventName)
      .Doc("sent to the event object on the device's back key; nothing when empty");
}
ALEFBA_COMPONENT(InputsHandler, "InputsHandler")

void InputsHandler::Start() {
  if (!buttons.empty()) return;
  for (GameObject* o : engine().FindAllWithTag("UIButton"))
    if (auto* b = o->Get<WritingButton>()) buttons.push_back(b);
}

// Walks all colliders at the point, so a button is still found when a collider without one
// overlaps it. Disabled buttons and those not in `buttons` are passed over.
WritingButton* InputsHandler::Under(Vec2 world) const {
  for (Collider* c : engine().Physics().OverlapPointAll(world)) {
    WritingButton* b = c->gameObject()->Get<WritingButton>();
    if (!b || !b->IsActiveAndEnabled()) continue;
    if (std::any_of(buttons.begin(), buttons.end(),
                    [&](const Ref<WritingButton>& r) { return r.Get() == b; }))
      return b;
  }
  return nullptr;
}

void InputsHandler::Update() {
  Input& in = engine().GetInput();
  // Handled before the camera and pointer tests, so the back key works without either.
  if (in.BackPressed() && !escapeEventName.empty()) Send(escapeEventName, nullptr);
  Camera* cam = engine().MainCamera();
  if (!cam) return;
  bool active = in.PointerPressed() || in.PointerHeld() || in.PointerReleased();
  if (!active) return;
  WritingButton* under = Under(cam->ScreenToWorldPoint(in.PointerPosition()));
  // A press on no button stores null, so sliding onto a button afterwards does not press it.
  if (in.PointerPressed()) pressed_ = under;
  WritingButton* pressed = pressed_.Get();
  if (!pressed) return;
  if (!in.PointerReleased()) {
    // Held: the hover icon while the finger is on the pressed button, the normal one once off.
    pressed->ShowHover(under == pressed);
    return;
  }
  // Cleared before the message is sent, so the press is over on each path below, whatever the
  // operation does to the page.
  pressed_ = nullptr;
  if (under != pressed) {
    pressed->ShowHover(false);
    return;
  }
  // With the flag off, the hover look stays after a release over the button, until a later press
  // slides off it.
  if (pressed->resetIconOnRelease) pressed->ShowHover(false);
  if (pressed->message.empty()) {
    LogError("empty message on <i>" + pressed->gameObject()->name + "</i>click");
    return;
  }
  Send(pressed->message, pressed);
}

void InputsHandler::Send(const std::string& message, WritingButton* from) {
  GameObject* target = eventObject.Get();
  Events* events = target ? target->Get<Events>() : nullptr;
  if (!events) {
    LogError("no Events on the event object for \"" + message +
             "\"; point eventObject at the object with Events");
    return;
  }
  events->Receive(message, from);
}

}  // namespace alefba
