// The intro animation: the word and its pronunciation appear, the wheel spins with its sound,
// the word leaves under a faded overlay, and the nine tiles wake up.
#pragma once

#include <array>

#include "engine/core/behaviour.h"

namespace alefba {

class Animator;

class intro : public Behaviour {
 public:
  static void Declare(Declarer<intro>& d);
  ObjectRef Word;
  ObjectRef Pronunciation;
  ObjectRef kamrang;           // the faded overlay
  Ref<Animator> gardone;       // the wheel; its object also carries the whirr
  Ref<Animator> WordDestroy;   // the word's exit
  std::array<ObjectRef, 9> g;  // g1..g9, each with a box collider and a sprite

  void Start() override;
  void anim();
  void anim2();
  void fadeObject();
  void anim3();
  void animatorfalse();
  std::string CheckFields() const override;

 private:
  void SetColliders(bool on);
};

}  // namespace alefba
