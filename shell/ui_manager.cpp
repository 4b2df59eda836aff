/*
 * Serves one press control, whose `button` code picks the action. `Start` looks up the shared
 * loading screen and the carried-over audio object; a press then starts a load or reload
 * coroutine, or switches the `pouse` and `playy` objects. `LoadScene` and `LoadScene2` are not
 * reached from a press here: they are ops, which play a sound before a plain load.
 */
#include "shell/ui_manager.h"

#include "engine/anim/animator.h"
#include "engine/media/audio_source.h"
#include "shell/load_asynchronously.h"

namespace alefba {

void UIManager::Declare(Declarer<UIManager>& d) {
  d.Field("button", &UIManager::button)
      .Field("SceneName", &UIManager::SceneName)
      .Field("pouse", &UIManager::pouse)
      .Field("playy", &UIManager::playy)
      .Field("sound", &UIManager::sound)
      .Field("maindakheli", &UIManager::maindakheli)
      .Field("loadingScreen", &UIManager::loadingScreen)
      .Field("slider", &UIManager::slider)
      .Op("LoadScene", &UIManager::LoadScene)
      .Op("LoadScene2", &UIManager::LoadScene2)
      .Op("ReloadScene", &UIManager::ReloadScene)
      .Op("afterload", &UIManager::afterload);
}
ALEFBA_COMPONENT(UIManager, "UIManager")

void UIManager::Start() {
  // Lookup sees active objects only: once the first control hides the screen, the next
  // control keeps its own configuration.
  if (GameObject* screen = Find("level loader bk")) {
    loadingScreen = screen;
    // The progress bar is looked for on the screen's first child only; with no child there,
    // `slider` becomes empty, replacing any configured one.
    GameObject* first = screen->Child(0);
    slider = first ? first->Get<Slider>() : nullptr;
    screen->SetActive(false);
  }
  AudioObject = Find("AudioThroughScene");
}

// An empty reference is logged with its field name and skipped, so a caller such as `afterload`
// still carries out its remaining steps.
void UIManager::Show(const ObjectRef& o, bool on, const char* field) {
  if (o)
    o->SetActive(on);
  else
    LogError(std::string("UIManager on \"") + gameObject()->Path() + "\" has no \"" + field + "\"");
}

void UIManager::OnPointerDown() {
  switch (button) {
    case 0:
    case 6:
      StartRoutine(LoadAsynchronously(engine(), SceneName, loadingScreen, slider, false));
      break;
    case 1:
      ReloadScene();
      break;
    case 4:
      afterload();
      break;
    case 5:
    case 7:
      Show(playy, true, "playy");
      break;
    default:
      break;  // 2, 3 and any other code do nothing
  }
}

void UIManager::afterload() {
  if (AudioObject) {
    AudioObject->Destroy();
    // Cleared so that a second press does not destroy the same object again.
    AudioObject = nullptr;
  }
  Show(pouse, false, "pouse");
  Show(playy, true, "playy");
  if (maindakheli) {
    // The three flags are reset along with the jump to "idle", so that none stays set from before
    // the press.
    maindakheli->Play("idle");
    for (const char* b : {"anim1", "anim2", "anim3"}) maindakheli->SetBool(b, false);
  }
}

// `scene` is a copy owned by the coroutine, which also lets `LoadScene2` pass a literal. Without a
// sound the 1.65 s wait still applies.
Routine UIManager::PlayThenLoad(std::string scene) {
  if (AudioSource* a = sound ? sound->Get<AudioSource>() : nullptr) a->Play();
  co_await WaitSeconds(1.65);
  engine().LoadScene(scene);
}

Routine UIManager::Reload() {
  co_await WaitSeconds(0.2);
  // The name is read after the wait, so the scene active at that moment is the one reloaded.
  engine().LoadScene(engine().ActiveSceneName());
}

void UIManager::LoadScene() { StartRoutine(PlayThenLoad(SceneName)); }
void UIManager::LoadScene2() { StartRoutine(PlayThenLoad("main")); }
void UIManager::ReloadScene() { StartRoutine(Reload()); }

}  // namespace alefba
