// The skip control of a word scene: jumps straight to the scene's second part.
#pragma once

#include "engine/anim/animator.h"
#include "engine/anim/skeleton.h"
#include "engine/core/behaviour.h"

namespace alefba {

class fastchange : public Behaviour {
 public:
  static void Declare(Declarer<fastchange>& d);
  Ref<Animator> changescene;  // has the state "j1tok2", the change to the second part
  Ref<Animator> letterAnim;   // has the state "idle"
  Ref<Skeleton> skeleUnit;    // has the animation "idle"
  ObjectRef obj2;             // shown by the jump
  ObjectRef kalame2;          // shown by the jump
  ObjectRef GameManager;      // the first part's game controller, hidden by the jump

  void faaast();
  void Start() override;
  void Update() override;
  std::string CheckFields() const override;
};

}  // namespace alefba
