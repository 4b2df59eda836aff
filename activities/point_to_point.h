// One dot of the dot-to-dot page: a press on its collider opens the next dot and records it.
#pragma once

#include "engine/core/behaviour.h"

namespace alefba {

class DrawManager;

class PointTopoint : public Behaviour {
 public:
  static void Declare(Declarer<PointTopoint>& d);
  Ref<DrawManager> DM;
  ObjectRef nextCollider;  // the next dot, shown once this one is touched
  int button = 1;          // which dot this is, 1 to 4

  void OnPointerDown() override;
};

}  // namespace alefba
