// Draws the way its object travels: each move adds the object's world position to the line
// renderer on the same object (world space).
#pragma once

#include "engine/core/behaviour.h"

namespace alefba {

class Trail : public Behaviour {
 public:
  static void Declare(Declarer<Trail>& d);
  float minStep = 0.02f;  // world units a move must cover to add a point

  void Start() override;
  void LateUpdate() override;
};

}  // namespace alefba
