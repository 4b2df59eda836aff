// What a pointer lands on: UI rects on the canvases first (highest sort order first), then the
// colliders under the main camera.
#include <algorithm>

#include "engine/core/engine.h"
#include "engine/core/scene.h"
#include "engine/physics/physics.h"
#include "engine/render/camera.h"
#include "engine/render/canvas.h"

namespace alefba {

namespace {
// Walks the tree depth first, testing a parent before its children, and lets each later match
// replace `best`. `o` itself is not tested, and an inactive or dying child takes its whole subtree
// out. The walk goes on below an object that was missed, so a child lying outside its parent's
// rect can still be hit.
GameObject* HitUi(GameObject& o, Vec2 canvasPoint, GameObject* best) {
  for (auto& c : o.Children()) {
    if (!c->ActiveSelf() || c->PendingDestroy()) continue;
    bool catches = false;
    for (auto& comp : c->Components())
      if (comp->enabled() && comp->CatchesPointer()) catches = true;
    if (catches && c->rect.used) {
      Vec2 local = c->WorldMatrix().Inverse().Apply(canvasPoint);
      if (c->LocalRect().Contains(local)) best = c.get();  // later in order is drawn on top
    }
    best = HitUi(*c, canvasPoint, best);
  }
  return best;
}

// Stops at the first enabled canvas on each branch, so a canvas nested in it is not listed; HitUi
// reaches those objects through the outer one. A disabled Canvas does not end the search below it.
void FindCanvases(GameObject& o, std::vector<Canvas*>& out) {
  for (auto& c : o.Children()) {
    if (!c->ActiveSelf() || c->PendingDestroy()) continue;
    if (auto* cv = c->Get<Canvas>(); cv && cv->enabled()) {
      out.push_back(cv);
      continue;
    }
    FindCanvases(*c, out);
  }
}

class UiPointerTargets : public Subsystem {
 public:
  explicit UiPointerTargets(Engine& engine) : engine_(engine) {}

  GameObject* PointerTarget(Vec2 screen) override {
    std::vector<Canvas*> canvases;
    FindCanvases(engine_.ActiveScene()->Root(), canvases);
    FindCanvases(engine_.PersistentScene().Root(), canvases);
    // The stable sort keeps canvases of equal sortOrder as found, so the active scene's come
    // before the persistent scene's.
    std::stable_sort(canvases.begin(), canvases.end(),
                     [](Canvas* a, Canvas* b) { return a->sortOrder > b->sortOrder; });
    for (Canvas* cv : canvases) {
      Vec2 p = cv->ToScreen().Inverse().Apply(screen);
      if (GameObject* hit = HitUi(*cv->gameObject(), p, nullptr)) return hit;
    }
    return nullptr;
  }

 private:
  Engine& engine_;
};

class WorldPointerTargets : public Subsystem {
 public:
  explicit WorldPointerTargets(Engine& engine) : engine_(engine) {}

  GameObject* PointerTarget(Vec2 screen) override {
    Camera* cam = engine_.MainCamera();
    if (!cam) return nullptr;
    auto hits = engine_.Physics().OverlapPointAll(cam->ScreenToWorldPoint(screen));
    // With several colliders under the point, the order OverlapPointAll returns them in decides
    // the target.
    return hits.empty() ? nullptr : hits.front()->gameObject();
  }

 private:
  Engine& engine_;
};
}  // namespace

ALEFBA_SUBSYSTEM(UiPointerTargets, 20);
ALEFBA_SUBSYSTEM(WorldPointerTargets, 30);

}  // namespace alefba
