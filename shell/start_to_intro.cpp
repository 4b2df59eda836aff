/*
 * Runs the start-up scene on two independent timers set in `Start`: one plays the sound of the
 * object named "drop", the other starts the progress load of `nextScene`.
 */
#include "shell/start_to_intro.h"

#include "engine/media/audio_source.h"
#include "shell/load_asynchronously.h"

namespace alefba {

void startToIntro::Declare(Declarer<startToIntro>& d) {
  d.Field("loadingSlider", &startToIntro::loadingSlider)
      .Required()
      .Doc("the loading screen, hidden until the load starts")
      .Field("slider", &startToIntro::slider)
      .Required()
      .Doc("its progress bar")
      .Field("nextScene", &startToIntro::nextScene)
      .Field("dropDelay", &startToIntro::dropDelay)
      .Field("loadDelay", &startToIntro::loadDelay)
      .Op("PlayDrop", &startToIntro::PlayDrop)
      .Op("LoadIntro", &startToIntro::LoadIntro);
}
ALEFBA_COMPONENT(startToIntro, "startToIntro")

std::string startToIntro::CheckFields() const { return ""; }

void startToIntro::Start() {
  // Both delays count from this moment, so with the defaults the sound starts 2.6 s before the
  // load. Neither step waits for the other.
  Invoke("PlayDrop", dropDelay);
  Invoke("LoadIntro", loadDelay);
}

void startToIntro::PlayDrop() {
  GameObject* drop = Find("drop");
  AudioSource* sound = drop ? drop->Get<AudioSource>() : nullptr;
  // A missing object or AudioSource costs only the sound: the error is logged and `LoadIntro`
  // still runs on its own timer.
  if (!sound) {
    LogError("the start-up scene needs an active object named \"drop\" with an AudioSource");
    return;
  }
  sound->Play();
}

void startToIntro::LoadIntro() {
  StartRoutine(LoadAsynchronously(engine(), nextScene, loadingSlider, slider));
}

}  // namespace alefba
