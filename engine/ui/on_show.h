// Runs a reaction list each time its object is shown (becomes active), after an optional delay.
// Scenes use it to start what an object does when it appears.
#pragma once

#include "engine/core/behaviour.h"

namespace alefba {

class OnShow : public Behaviour {
 public:
  static void Declare(Declarer<OnShow>& d);
  Reactions reactions;
  float delay = 0;  // seconds after the object is shown

  void OnEnable() override;
  void Fire();
};

}  // namespace alefba
