#include "activities/point_to_point.h"

#include <algorithm>
#include <cmath>

#include "activities/draw_manager.h"
#include "engine/physics/physics.h"

namespace alefba {

void PointTopoint::Declare(Declarer<PointTopoint>& d) {
  d.Field("DM", &PointTopoint::DM)
      .Field("nextCollider", &PointTopoint::nextCollider)
      .Field("button", &PointTopoint::button);
}
ALEFBA_COMPONENT(PointTopoint, "PointTopoint")

// A shown dot is live for the manager's drawn line; a hidden one is not.
void PointTopoint::OnEnable() {
  if (DM) DM->AddDot(this);
}

void PointTopoint::OnDisable() {
  if (DM) DM->RemoveDot(this);
}

void PointTopoint::OnPointerDown() { Reach(); }

void PointTopoint::Reach() {
  reached_ = true;
  if (nextCollider) nextCollider->SetActive(true);
  if (!DM) return;
  switch (button) {
    case 1:
      DM->HasBeenClicked1 = true;
      break;
    case 2:
      DM->HasBeenClicked2 = true;
      break;
    case 3:
      DM->HasBeenClicked3 = true;
      break;
    case 4:
      DM->HasBeenClicked4 = true;
      break;
    default:
      break;
  }
}

bool PointTopoint::FirstContact(Vec2 a, Vec2 b, Vec2& at) {
  Collider* c = gameObject()->Get<Collider>();
  if (!c || !c->IsActiveAndEnabled()) return false;
  // Sampled finer than any dot, so a finger that crosses one between two frames still meets it.
  constexpr float kStep = 0.04f;
  int n = std::max(1, int(std::ceil((b - a).Length() / kStep)));
  for (int i = 0; i <= n; ++i) {
    Vec2 p = a + (b - a) * (float(i) / n);
    if (c->ContainsPoint(p)) {
      at = p;
      return true;
    }
  }
  return false;
}

}  // namespace alefba
