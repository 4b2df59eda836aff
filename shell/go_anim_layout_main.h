// An animated lesson entry of the main menu's layout: a press plays the button's "touch"
// animation and the cloud sound, brings the character beside it in ("omadan") and opens the
// lesson's scene, named by the decimal text of `SceneName`, 2.08 s later.
//
//   {"name": "Lesson1", "position": [-4, 0], "components": [
//     {"type": "Skeleton", "animation": "play2",
//      "animations": [{"name": "touch", ...}, {"name": "play2", ...}]},
//     {"type": "Collider", "size": [2, 2]},
//     {"type": "GoAnimLayoutMain", "button": "Lesson1", "skeleUnit": "Lesson1/Unit",
//      "SceneName": 1, "CloudSound": "Cloud", "ismain": true, "firstbutton": true}]}
//
// `skeleUnit` needs the animation "omadan"; `CloudSound` an AudioSource. The "delay" operation
// (for animation events) also wants an AudioSource and an Animator on the button's own object.
#pragma once

#include "engine/core/behaviour.h"

namespace alefba {

class Skeleton;

class GoAnimLayoutMain : public Behaviour {
 public:
  static void Declare(Declarer<GoAnimLayoutMain>& d);

  Ref<Skeleton> button;     // its `loop` flag applies to the next animation set on it
  Ref<Skeleton> skeleUnit;  // the character beside the button
  int SceneName = 0;
  ObjectRef CloudSound;
  bool ismain = false;
  bool firstbutton = false;  // with `ismain`: the main menu's first lesson, whose presses count
  int counter = 0;           // "counterrr" as it was when this visit started

  void Start() override;
  void OnPointerDown() override;
  std::string CheckFields() const override;

  void GoAnimMain();
  void backtoplay();
  // Starts the routine that animation events use: sound, then the button's animator for 1 s.
  void StartDelay();

 private:
  Routine LoadScene();
  Routine delay();
};

}  // namespace alefba
