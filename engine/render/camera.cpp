#include "engine/render/camera.h"

#include "engine/core/object.h"

#include "engine/core/engine.h"

namespace alefba {

void Camera::Declare(Declarer<Camera>& d) {
  d.Field("orthographicSize", &Camera::orthographicSize)
      .Field("background", &Camera::background)
      .Field("depth", &Camera::depth)
      .Field("viewport", &Camera::viewport)
      .Field("only", &Camera::only)
      .Field("skip", &Camera::skip);
}

bool Camera::Sees(const GameObject& o) const {
  if (!only && skip.empty()) return true;
  bool inside = !only;
  for (const GameObject* a = &o; a; a = a->Parent()) {
    if (a == only) inside = true;
    for (const GameObject* s : skip)
      if (a == s) return false;
  }
  return inside;
}
ALEFBA_COMPONENT(Camera, "Camera")

float Camera::PixelsPerUnit() const {
  float h = engine().ScreenHeight() * viewport.h;
  return orthographicSize > 0 ? h / (2 * orthographicSize) : 1;
}

Vec2 Camera::WorldSize() const {
  float ppu = PixelsPerUnit();
  return {engine().ScreenWidth() * viewport.w / ppu, engine().ScreenHeight() * viewport.h / ppu};
}

Affine Camera::WorldToScreen() const {
  float ppu = PixelsPerUnit();
  float sw = float(engine().ScreenWidth()), sh = float(engine().ScreenHeight());
  Vec2 cam = gameObject()->WorldPosition();
  // Centre of the viewport in screen pixels (y down).
  float cx = (viewport.x + viewport.w * 0.5f) * sw;
  float cy = sh - (viewport.y + viewport.h * 0.5f) * sh;
  return {ppu, 0, 0, -ppu, cx - cam.x * ppu, cy + cam.y * ppu};
}

Vec2 Camera::ScreenToWorldPoint(Vec2 screen) const { return WorldToScreen().Inverse().Apply(screen); }
Vec2 Camera::WorldToScreenPoint(Vec2 world) const { return WorldToScreen().Apply(world); }

Vec2 Camera::ViewportToWorldPoint(Vec2 v) const {
  float sw = float(engine().ScreenWidth()), sh = float(engine().ScreenHeight());
  Vec2 screen{(viewport.x + v.x * viewport.w) * sw, sh - (viewport.y + v.y * viewport.h) * sh};
  return ScreenToWorldPoint(screen);
}

Vec2 Camera::WorldToViewportPoint(Vec2 world) const {
  float sw = float(engine().ScreenWidth()), sh = float(engine().ScreenHeight());
  Vec2 s = WorldToScreenPoint(world);
  return {(s.x / sw - viewport.x) / viewport.w, ((sh - s.y) / sh - viewport.y) / viewport.h};
}

Ray2D Camera::ScreenPointToRay(Vec2 screen) const { return {ScreenToWorldPoint(screen), {0, 0}}; }

}  // namespace alefba
