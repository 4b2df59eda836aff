// Runs a reaction list when the pointer is pressed on its object's collider (or UI rect).
// Scenes use it to wire a touch to operations of other objects, e.g. an analytics event.
#pragma once

#include "engine/core/behaviour.h"

namespace alefba {

class OnPress : public Behaviour {
 public:
  static void Declare(Declarer<OnPress>& d);
  Reactions reactions;

  void OnPointerDown() override;
};

}  // namespace alefba
