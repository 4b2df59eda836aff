#include "shell/load_asynchronously.h"

namespace alefba {

Routine LoadAsynchronously(Engine& engine, std::string sceneName, ObjectRef loadingScreen,
                           Ref<Slider> slider, bool screenRequired) {
  std::shared_ptr<SceneLoad> load = engine.LoadSceneAsync(sceneName);
  if (!loadingScreen && !screenRequired) co_return;
  if (loadingScreen) loadingScreen->SetActive(true);
  // The bar first reads in the same frame as the load begins, then once a frame until done.
  while (!load->IsDone() && !load->Failed()) {
    if (slider) slider->SetValue(LoadBarValue(load->Progress()));
    co_await NextFrame();
  }
}

}  // namespace alefba
