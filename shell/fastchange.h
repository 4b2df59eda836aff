// The skip control of a word scene: jumps straight to the scene's second part.
#pragma once

#include "engine/anim/animator.h"
#include "engine/core/behaviour.h"
#include "engine/anim/skeleton.h"

namespace alefba {

class fastchange : public Behaviour {
 public:
  static void Declare(Declarer<fastchange>& d);
  Animator* changescene = nullptr;  // has the state "j1tok2", the change to the second part
  Animator* letterAnim = nullptr;   // has the state "idle"
  Skeleton* skeleUnit = nullptr;    // has the animation "idle"
  GameObject* obj2 = nullptr;       // shown by the jump
  GameObject* kalame2 = nullptr;    // shown by the jump
  GameObject* GameManager = nullptr;  // the first part's game controller, hidden by the jump

  void faaast();
  void Start() override;
  void Update() override;
  std::string CheckFields() const override;
};

}  // namespace alefba
