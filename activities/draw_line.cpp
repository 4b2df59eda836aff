/*
 * Turns finger strokes into line objects that physics can touch. On a press Update instantiates
 * the template and caches its renderer and collider; while the pointer is held, Grow appends
 * points to both. The cached pointers refer to the newest line only, so earlier lines stop
 * growing.
 */
#include "activities/draw_line.h"

#include "engine/physics/physics.h"
#include "engine/render/camera.h"
#include "engine/render/line_renderer.h"

namespace alefba {

void DrawLine::Declare(Declarer<DrawLine>& d) { d.Field("lineTemplate", &DrawLine::lineTemplate); }
ALEFBA_COMPONENT(DrawLine, "DrawLine")

void DrawLine::Update() {
  Camera* cam = engine().MainCamera();
  if (!cam) return;
  Input& in = engine().GetInput();
  Vec2 p = cam->ScreenToWorldPoint(in.PointerPosition());
  if (in.PointerPressed() && !lineTemplate.empty()) {
    currentLine = engine().Instantiate(lineTemplate.name);
    lineRenderer = currentLine ? currentLine->Get<LineRenderer>() : nullptr;
    edgeCollider = currentLine ? currentLine->Get<Collider>() : nullptr;
    if (currentLine) {
      // The points are world points, so the object sits unturned at the origin to keep its own
      // space in line with them.
      currentLine->SetWorldPosition({0, 0});
      currentLine->transform.rotation = 0;
    }
    // Two equal points give the line both its ends from the start.
    fingerPosition = {p, p};
    if (lineRenderer) {
      lineRenderer->worldSpace = true;
      lineRenderer->SetPositions({p, p});
    }
    if (edgeCollider) edgeCollider->SetPoints(fingerPosition);
  }
  if (in.PointerHeld()) Grow(p);
}

void DrawLine::Grow(Vec2 p) {
  // A hold that began before any press made a line has nothing to grow.
  if (!currentLine || currentLine->PendingDestroy()) return;
  // A finger held still adds no zero-length segment.
  if (!fingerPosition.empty() && (p - fingerPosition.back()).Length() < 1e-4f) return;
  fingerPosition.push_back(p);
  if (lineRenderer) {
    // The count grows first so that the new last index exists: 2 points become 3, and p goes to
    // index 2.
    lineRenderer->SetPointCount(lineRenderer->PointCount() + 1);
    lineRenderer->SetPosition(lineRenderer->PointCount() - 1, p);
  }
  if (edgeCollider) edgeCollider->SetPoints(fingerPosition);
}

}  // namespace alefba
