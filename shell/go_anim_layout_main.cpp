/*
 * A press and the "GoAnimMain" operation both run LoadScene, which plays the cloud sound, waits
 * and then switches the scene. A press also starts the button's animation and schedules
 * backtoplay, which falls well inside that wait. Start copies the stored visit count into
 * `counter` and a press writes back a number derived from that copy. The delay routine is a
 * separate sequence that works on this component's own object.
 */
#include "shell/go_anim_layout_main.h"

#include "engine/anim/animator.h"
#include "engine/anim/skeleton.h"
#include "engine/media/audio_source.h"
#include "shell/stored_keys.h"

namespace alefba {

void GoAnimLayoutMain::Declare(Declarer<GoAnimLayoutMain>& d) {
  d.Field("button", &GoAnimLayoutMain::button)
      .Required()
      .Doc("the button's Skeleton")
      .Field("skeleUnit", &GoAnimLayoutMain::skeleUnit)
      .Required()
      .Doc("the character's Skeleton")
      .Field("SceneName", &GoAnimLayoutMain::SceneName)
      .Field("CloudSound", &GoAnimLayoutMain::CloudSound)
      .Required()
      .Doc("the object with the cloud sound")
      .Field("ismain", &GoAnimLayoutMain::ismain)
      .Field("firstbutton", &GoAnimLayoutMain::firstbutton)
      .Op("GoAnimMain", &GoAnimLayoutMain::GoAnimMain)
      .Op("backtoplay", &GoAnimLayoutMain::backtoplay)
      .Op("delay", &GoAnimLayoutMain::StartDelay);
}
ALEFBA_COMPONENT(GoAnimLayoutMain, "GoAnimLayoutMain")

std::string GoAnimLayoutMain::CheckFields() const {
  // LoadScene uses this AudioSource without a null test, so it relies on this check.
  if (!CloudSound->Get<AudioSource>())
    return "\"" + CloudSound->Path() + "\" (CloudSound) needs an AudioSource";
  return "";
}

void GoAnimLayoutMain::Start() {
  Write(Prefs(), keys::kFirstLessonOpen, 1);
  if (firstbutton) counter = Read(Prefs(), keys::kMenuVisits);
}

void GoAnimLayoutMain::OnPointerDown() {
  // Counts from the value read at start, so several presses in one visit store the same number. A
  // counter of 0 stores 1, 2 stores 3, and 3 or more stores 3 again.
  if (ismain && firstbutton) Write(Prefs(), keys::kMenuVisits, counter > 2 ? 3 : counter + 1);
  StartRoutine(LoadScene());
  // The first press passes the flag as the scene set it; it is cleared only at the end of this
  // method, so backtoplay passes the cleared one.
  button->SetAnimation("touch", button->loop);
  Invoke("backtoplay", 0.5);
  // From here on the button plays its animations once.
  button->loop = false;
}

void GoAnimLayoutMain::GoAnimMain() { StartRoutine(LoadScene()); }

Routine GoAnimLayoutMain::LoadScene() {
  std::string name = std::to_string(SceneName);
  CloudSound->Get<AudioSource>()->Play();
  co_await WaitSeconds(2.08);
  // The engine reports a scene that does not exist and keeps this one.
  engine().LoadScene(name);
}

void GoAnimLayoutMain::backtoplay() {
  skeleUnit->SetAnimation("omadan", skeleUnit->loop);
  button->SetAnimation("play2", button->loop);
}

void GoAnimLayoutMain::StartDelay() { StartRoutine(delay()); }

Routine GoAnimLayoutMain::delay() {
  auto* sound = gameObject()->Get<AudioSource>();
  auto* animator = gameObject()->Get<Animator>();
  // CheckFields does not ask for these two, as only this operation needs them. The test comes
  // before any effect, so a missing one leaves nothing half started.
  if (!sound || !animator) {
    LogError("GoAnimLayoutMain on \"" + gameObject()->Path() +
             "\": delay needs an AudioSource and an Animator on it");
    co_return;
  }
  sound->Play();
  animator->SetEnabled(true);
  co_await WaitSeconds(1.0);
  animator->SetEnabled(false);
}

}  // namespace alefba
