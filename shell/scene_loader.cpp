/*
 * Polls for the release of space, then starts one coroutine that waits and loads, while `Update`
 * goes on setting the text's alpha from the engine clock. `loadScene` is both the latch against a
 * second start and the switch for the pulse.
 */
#include "shell/scene_loader.h"

#include <cmath>

namespace alefba {

void SceneLoader::Declare(Declarer<SceneLoader>& d) {
  d.Field("scene", &SceneLoader::scene)
      .Field("loadingText", &SceneLoader::loadingText)
      .Field("loadScene", &SceneLoader::loadScene)
      .Field("waitText", &SceneLoader::waitText);
}
ALEFBA_COMPONENT(SceneLoader, "SceneLoader")

float PingPong(double t, float length) {
  // Returns early because `fmod` by zero gives NaN. With length 1, t = 1.3 folds back to 0.7 and t
  // = 2.3 wraps to 0.3.
  if (length <= 0) return 0;
  double m = std::fmod(t, 2.0 * length);
  if (m < 0) m += 2.0 * length;
  return float(m <= length ? m : 2.0 * length - m);
}

void SceneLoader::Update() {
  if (engine().GetInput().SpaceReleased() && !loadScene) {
    loadScene = true;
    if (loadingText) {
      loadingText->shape = false;  // the text is stored ready for display
      loadingText->SetText(waitText);
    }
    StartRoutine(LoadNewScene());
  }
  if (loadScene && loadingText) loadingText->color.a = PingPong(engine().Time(), 1.0f);
}

Routine SceneLoader::LoadNewScene() {
  co_await WaitSeconds(3.0);
  auto load = engine().LoadSceneAsync(scene);
  co_await Until([load] { return load->IsDone() || load->Failed(); });
}

}  // namespace alefba
