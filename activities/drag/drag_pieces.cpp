/*
 * Helpers for moving pieces, telling them from places and driving their animations. Occupancy is
 * not stored on a place: it is worked out from what each piece reports through PlacedOn.
 */
#include "activities/drag/drag_pieces.h"

#include <functional>

#include "activities/drag/drag_main.h"
#include "activities/drag/drage_qollab.h"
#include "engine/anim/skeleton.h"
#include "engine/core/engine.h"
#include "engine/core/scene.h"
#include "engine/render/camera.h"

namespace alefba {

Vec2 PointerWorldPoint(Engine& engine) {
  Vec2 screen = engine.GetInput().PointerPosition();
  Camera* cam = engine.MainCamera();
  return cam ? cam->ScreenToWorldPoint(screen) : screen;
}

void PlaceAt(GameObject& piece, Vec2 p) {
  piece.SetWorldPosition(p);
  piece.transform.z = 0;
}

bool IsPiece(const GameObject& o) { return o.Get<DragMain>() || o.Get<DrageQollab>(); }

// Searches the whole scene depth-first from the root and stops at the first match, so its cost
// grows with the scene. A place that belongs to no scene counts as free.
bool PlaceTaken(const GameObject& place, const GameObject& self) {
  Scene* scene = place.GetScene();
  if (!scene) return false;
  // Held in a std::function so that the lambda can call itself by name.
  std::function<bool(const GameObject&)> walk = [&](const GameObject& o) {
    // Only the piece itself is skipped; its children are still searched.
    if (&o != &self) {
      if (auto* d = o.Get<DragMain>(); d && d->PlacedOn() == &place) return true;
      if (auto* q = o.Get<DrageQollab>(); q && q->PlacedOn() == &place) return true;
    }
    for (auto& c : o.Children())
      if (walk(*c)) return true;
    return false;
  };
  return walk(scene->Root());
}

void KeepAnimation(Skeleton* skeleton, const std::string& name, bool loop) {
  if (!skeleton) return;
  if (skeleton->CurrentAnimation() == name && skeleton->Looping() == loop) return;
  skeleton->SetAnimation(name, loop);
}

}  // namespace alefba
