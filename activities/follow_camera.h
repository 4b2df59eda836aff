// Keeps its object under the pointer (a pen or cursor) at `_dis` from the camera.
#pragma once

#include "engine/core/behaviour.h"

namespace alefba {

class FollowCamera : public Behaviour {
 public:
  static void Declare(Declarer<FollowCamera>& d);
  float _dis = 10;  // world units along the pointer's ray (the depth of a 2D world)

  void Update() override;
};

}  // namespace alefba
