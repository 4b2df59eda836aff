/*
 * Changes scene by name on request: `loading` and `loadscene` hand the name to the `LoadAfter`
 * coroutine, while `golayout` loads inside the call itself.
 */
#include "shell/plain_loaders.h"

namespace alefba {

// `scene` is taken by value so that the coroutine owns a copy across the wait; a reference could
// dangle once the caller has returned.
Routine LoadAfter(Engine& engine, double seconds, std::string scene) {
  co_await WaitSeconds(seconds);
  engine.LoadScene(scene);
}

void loading::Declare(Declarer<loading>& d) { d.Op("go2LevelAsync", &loading::go2LevelAsync); }
ALEFBA_COMPONENT(loading, "loading")
void loading::go2LevelAsync(const std::string& lName) {
  StartRoutine(LoadAfter(engine(), 1.5, lName));
}

void loadscene::Declare(Declarer<loadscene>& d) {
  d.Op("go2LevelAsync", &loadscene::go2LevelAsync);
}
ALEFBA_COMPONENT(loadscene, "loadscene")
void loadscene::go2LevelAsync(const std::string& lName) {
  StartRoutine(LoadAfter(engine(), 1.5, lName));
}

void golayout::Declare(Declarer<golayout>& d) { d.Op("go2LevelAsync", &golayout::go2LevelAsync); }
ALEFBA_COMPONENT(golayout, "golayout")
void golayout::go2LevelAsync(const std::string& lName) { engine().LoadScene(lName); }

}  // namespace alefba
