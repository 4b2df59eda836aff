/*
 * Keeps a lesson button from being pressed while it drops in, then loops its resting animation and
 * enables its collider. OnEnable picks one timing from the three flags; the two delayed ones pass
 * through DropIn, and each timing ends in stoping. The shared state is settled_: until it turns
 * true, LateUpdate switches the collider off again every frame.
 */
#include "activities/drag/button_drop_controller.h"

#include "engine/anim/skeleton.h"
#include "engine/media/audio_source.h"
#include "engine/physics/physics.h"

namespace alefba {

namespace {
constexpr double kSettle = 1.8;  // seconds from "play" to "stoping"
}  // namespace

void buttonDropController::Declare(Declarer<buttonDropController>& d) {
  d.Field("Button", &buttonDropController::Button)
      .Required()
      .Doc("the button's Skeleton, with the animations \"play\" and \"play2\"")
      .Field("mod1", &buttonDropController::mod1)
      .Field("mod2", &buttonDropController::mod2)
      .Field("mod3", &buttonDropController::mod3)
      .Op("playmod2", &buttonDropController::playmod2)
      .Op("playmod3", &buttonDropController::playmod3)
      .Op("stoping", &buttonDropController::stoping);
}
ALEFBA_COMPONENT(buttonDropController, "buttonDropController")

std::string buttonDropController::CheckFields() const {
  if (!gameObject()->Get<Collider>())
    return "a drop-in button needs a box Collider on its own object to be pressed";
  return "";
}

void buttonDropController::SetPressable(bool on) {
  if (auto* c = gameObject()->Get<Collider>()) c->SetEnabled(on);
}

void buttonDropController::OnEnable() {
  // Clears calls left from an earlier run, so only one drop-in sequence is ever pending.
  CancelInvoke();
  // Without a timing there is no drop-in to wait for.
  settled_ = !mod1 && !mod2 && !mod3;
  if (settled_) return;
  SetPressable(false);
  // The first flag set wins, in the order mod1, mod2, mod3. Counted from enabling, the button
  // becomes pressable after 1.8 s, 1.0 + 1.8 = 2.8 s or 2.0 + 1.8 = 3.8 s.
  if (mod1) {
    Button->SetAnimation("play", false);
    Invoke("stoping", kSettle);
  } else if (mod2) {
    Invoke("playmod2", 1.0);
  } else {
    Invoke("playmod3", 2.0);
  }
}

void buttonDropController::OnDisable() { CancelInvoke(); }

void buttonDropController::DropIn() {
  Button->SetAnimation("play", false);
  if (auto* own = gameObject()->Get<AudioSource>()) own->Play();
  Invoke("stoping", kSettle);
}

void buttonDropController::playmod2() { DropIn(); }
void buttonDropController::playmod3() { DropIn(); }

void buttonDropController::stoping() {
  // Must be true by the next LateUpdate, which would otherwise disable the collider enabled here.
  settled_ = true;
  Button->SetAnimation("play2", true);
  SetPressable(true);
}

// After every Update, so a lesson gate that opens the collider each frame cannot make the
// button pressable before it has settled.
void buttonDropController::LateUpdate() {
  if (!settled_) SetPressable(false);
}

}  // namespace alefba
