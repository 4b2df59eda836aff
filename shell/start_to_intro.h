// The start-up scene: the drop sound at 0.4 s, then at 3 s the progress load of "intro".
#pragma once

#include "engine/core/behaviour.h"
#include "engine/ui/ui_controls.h"

namespace alefba {

class startToIntro : public Behaviour {
 public:
  static void Declare(Declarer<startToIntro>& d);
  ObjectRef loadingSlider;  // the loading screen, hidden until the load starts
  Ref<Slider> slider;       // its progress bar
  std::string nextScene = "intro";
  float dropDelay = 0.4f, loadDelay = 3.0f;  // seconds after the scene starts

  void Start() override;
  void PlayDrop();
  void LoadIntro();
  std::string CheckFields() const override;
};

}  // namespace alefba
