/*
 * Works out which pixels a camera draws into, how world units map onto them and which objects it
 * shows. The scale, the matrix and the point conversions all start from ScreenArea and are
 * computed anew on each call. Engine::MainCamera searches the object trees for the camera to use.
 */
#include "engine/render/camera.h"

#include <functional>

#include "engine/core/engine.h"
#include "engine/core/object.h"
#include "engine/core/scene.h"

namespace alefba {

void Camera::Declare(Declarer<Camera>& d) {
  d.Field("orthographicSize", &Camera::orthographicSize)
      .Field("background", &Camera::background)
      .Field("depth", &Camera::depth)
      .Field("viewport", &Camera::viewport)
      .Field("letterboxAspect", &Camera::letterboxAspect)
      .Field("only", &Camera::only)
      .Field("skip", &Camera::skip);
}

// Walks from the object up through its parents. A skipped ancestor wins wherever it stands, even
// above `only`, so the loop can't stop once `only` is found.
bool Camera::Sees(const GameObject& o) const {
  if (!only && skip.empty()) return true;
  bool inside = !only;
  for (const GameObject* a = &o; a; a = a->Parent()) {
    if (a == only) inside = true;
    for (const ObjectRef& s : skip)
      if (s == a) return false;
  }
  return inside;
}
ALEFBA_COMPONENT(Camera, "Camera")

PixelRect Camera::ScreenArea() const {
  PixelRect band =
      Letterbox(StageOf(engine().ScreenWidth(), engine().ScreenHeight()), letterboxAspect);
  // The viewport counts y from the bottom, pixels from the top: y 0 and h 0.5 in a 720 pixel band
  // start 360 pixels down.
  return {band.x + viewport.x * band.w, band.y + (1 - viewport.y - viewport.h) * band.h,
          viewport.w * band.w, viewport.h * band.h};
}

float Camera::PixelsPerUnit() const {
  float h = ScreenArea().h;
  // 720 pixels at size 5 give 72 pixels per unit. The fallback of 1 keeps WorldSize from dividing
  // by zero.
  return orthographicSize > 0 && h > 0 ? h / (2 * orthographicSize) : 1;
}

Vec2 Camera::WorldSize() const {
  float ppu = PixelsPerUnit();
  PixelRect area = ScreenArea();
  return {area.w / ppu, area.h / ppu};
}

Affine Camera::WorldToScreen() const {
  float ppu = PixelsPerUnit();
  PixelRect area = ScreenArea();
  Vec2 cam = gameObject()->WorldPosition();
  float cx = area.x + area.w * 0.5f, cy = area.y + area.h * 0.5f;
  // The camera's position lands on the area's centre, and y is negated because the screen's y runs
  // down.
  return {ppu, 0, 0, -ppu, cx - cam.x * ppu, cy + cam.y * ppu};
}

Vec2 Camera::ScreenToWorldPoint(Vec2 screen) const {
  return WorldToScreen().Inverse().Apply(screen);
}
Vec2 Camera::WorldToScreenPoint(Vec2 world) const { return WorldToScreen().Apply(world); }

Vec2 Camera::ViewportToWorldPoint(Vec2 v) const {
  PixelRect area = ScreenArea();
  return ScreenToWorldPoint({area.x + v.x * area.w, area.y + (1 - v.y) * area.h});
}

Vec2 Camera::WorldToViewportPoint(Vec2 world) const {
  PixelRect area = ScreenArea();
  Vec2 s = WorldToScreenPoint(world);
  if (area.w <= 0 || area.h <= 0) return {0, 0};
  return {(s.x - area.x) / area.w, 1 - (s.y - area.y) / area.h};
}

Ray2D Camera::ScreenPointToRay(Vec2 screen) const { return {ScreenToWorldPoint(screen), {0, 0}}; }

// The camera tagged "MainCamera", else the first enabled one, in the scene and then in the
// objects that outlive scenes.
Camera* Engine::MainCamera() const {
  Camera* first = nullptr;
  std::function<Camera*(GameObject&)> walk = [&](GameObject& o) -> Camera* {
    for (auto& c : o.Children()) {
      if (!c->ActiveSelf() || c->PendingDestroy()) continue;
      if (auto* cam = c->Get<Camera>(); cam && cam->enabled()) {
        if (c->tag == "MainCamera") return cam;
        // Only remembered, since a tagged camera found later, even in the persistent scene, still
        // wins.
        if (!first) first = cam;
      }
      if (auto* f = walk(*c)) return f;
    }
    return nullptr;
  };
  if (auto* c = walk(scene_->Root())) return c;
  if (auto* c = walk(persistentScene_->Root())) return c;
  return first;
}

}  // namespace alefba
