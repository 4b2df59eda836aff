// One dot of the dot-to-dot page: a press on its collider, or the finger drawn over it while the
// dot is live, opens the next dot and records it.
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

  void OnEnable() override;
  void OnDisable() override;
  void OnPointerDown() override;
  // Shows the next dot and sets this dot's flag on `DM`.
  void Reach();
  // Whether the dot has been reached since the scene began.
  bool Reached() const { return reached_; }
  // Where a finger moving from `a` to `b` (world) first enters this dot's collider, if it does.
  bool FirstContact(Vec2 a, Vec2 b, Vec2& at);

 private:
  bool reached_ = false;
};

}  // namespace alefba
