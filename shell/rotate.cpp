/*
 * Turns an object by the pointer's angle around its centre on the screen. The press stores the gap
 * between that angle and the object's own in `baseAngle`, and each drag step subtracts it again,
 * so the object does not jump when grabbed. A drag therefore relies on the press having come
 * first.
 */
#include "shell/rotate.h"

#include <cmath>

#include "engine/physics/physics.h"
#include "engine/render/camera.h"

namespace alefba {

namespace {
constexpr float kDegreesPerRadian = 57.29578f;
}

void rotate::Declare(Declarer<rotate>& d) { d.Field("baseAngle", &rotate::baseAngle); }
ALEFBA_COMPONENT(rotate, "rotate")

std::string rotate::CheckFields() const {
  if (!gameObject()->Get<Collider>())
    return "a knob takes presses on its Collider; add one to this object";
  return "";
}

float rotate::PointerAngle() const {
  Camera* camera = engine().MainCamera();
  if (!camera) return 0;
  Vec2 centre = camera->WorldToScreenPoint(gameObject()->WorldPosition());
  Vec2 pointer = engine().GetInput().PointerPosition();
  // Screen rows grow downwards; angles are taken with y up, as in the world.
  return std::atan2(centre.y - pointer.y, pointer.x - centre.x) * kDegreesPerRadian;
}

void rotate::OnPointerDown() {
  Affine m = gameObject()->WorldMatrix();
  float own = std::atan2(m.b, m.a) * kDegreesPerRadian;  // the object's right direction
  baseAngle = PointerAngle() - own;
}

void rotate::OnPointerDrag() {
  float world = PointerAngle() - baseAngle;
  GameObject* parent = gameObject()->Parent();
  // The stored rotation is relative to the parent. An object at 30 degrees pressed at 50 gets
  // `baseAngle` 20; with the pointer at 90 and a parent at 10 it is set to 90 - 20 - 10 = 60.
  gameObject()->transform.rotation = world - (parent ? parent->WorldRotation() : 0);
}

}  // namespace alefba
