// A staggered start for a row of 26 animations: the even ones start with the scene, the odd
// ones a second later, so neighbours never move in step.
#pragma once

#include "engine/core/behaviour.h"

namespace alefba {

class animatorcontroller : public Behaviour {
 public:
  static constexpr size_t kCount = 26;
  static void Declare(Declarer<animatorcontroller>& d);
  std::vector<ObjectRef> objects;  // each has an Animator (disabled in the scene); 26 are used

  void Start() override;
  void anim();  // starts the second wave
  std::string CheckFields() const override;

 private:
  void EnableFrom(size_t first);
};

}  // namespace alefba
