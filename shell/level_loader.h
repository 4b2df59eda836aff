// A lesson button of the main menu (and the intro's way to "main"): opens its scene behind a
// progress bar.
#pragma once

#include "engine/core/behaviour.h"
#include "engine/ui/ui_controls.h"

namespace alefba {

class LevelLoader : public Behaviour {
 public:
  static void Declare(Declarer<LevelLoader>& d);
  std::string sceneIndex;   // the scene a press opens
  ObjectRef loadingScreen;  // shown while loading
  Ref<Slider> slider;       // its progress bar
  bool isintro = false;     // LoadLevel also writes "he is in game" = 1
  std::string myEvent;      // analytics parameter name of a press

  void OnPointerDown() override;
  void LoadLevel(const std::string& scene);
  std::string CheckFields() const override;
};

}  // namespace alefba
