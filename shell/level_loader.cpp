/*
 * Two entry points start the same LoadAsynchronously routine with the same loading screen and bar:
 * a press opens `sceneIndex` and reports the click, while the "LoadLevel" operation opens the
 * scene passed to it.
 */
#include "shell/level_loader.h"

#include "platform/analytics.h"
#include "shell/load_asynchronously.h"
#include "shell/stored_keys.h"

namespace alefba {

void LevelLoader::Declare(Declarer<LevelLoader>& d) {
  d.Field("sceneIndex", &LevelLoader::sceneIndex)
      .Field("loadingScreen", &LevelLoader::loadingScreen)
      .Required()
      .Doc("shown while loading")
      .Field("slider", &LevelLoader::slider)
      .Required()
      .Doc("its progress bar")
      .Field("isintro", &LevelLoader::isintro)
      .Field("myEvent", &LevelLoader::myEvent)
      .Op("LoadLevel", &LevelLoader::LoadLevel);
}
ALEFBA_COMPONENT(LevelLoader, "LevelLoader")

std::string LevelLoader::CheckFields() const { return ""; }

void LevelLoader::OnPointerDown() {
  StartRoutine(LoadAsynchronously(engine(), sceneIndex, loadingScreen, slider));
  Log("clicked Open");
  // Analytics is optional; without the service a press still loads the scene.
  if (Analytics* analytics = engine().GetServices().analytics)
    analytics->LogEvent("main_menu_game_btn", {{myEvent, 1LL}});
}

void LevelLoader::LoadLevel(const std::string& scene) {
  StartRoutine(LoadAsynchronously(engine(), scene, loadingScreen, slider));
  // Only this path writes the flag; a press does not, even with `isintro` set.
  if (isintro) Write(Prefs(), keys::kInGame, 1);
}

}  // namespace alefba
