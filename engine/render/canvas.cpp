/*
 * Fits a canvas to the stage by height alone: Scale comes from the heights, and Size lets the
 * width in units follow the stage's shape.
 */
#include "engine/render/canvas.h"

#include "engine/core/engine.h"
#include "engine/core/scene.h"

namespace alefba {

void Canvas::Declare(Declarer<Canvas>& d) {
  d.Field("referenceSize", &Canvas::referenceSize).Field("sortOrder", &Canvas::sortOrder);
}
ALEFBA_COMPONENT(Canvas, "Canvas")

PixelRect Canvas::ScreenArea() const {
  if (!scene()) return {0, 0, referenceSize.x, referenceSize.y};
  return StageOf(engine().ScreenWidth(), engine().ScreenHeight());
}

float Canvas::Scale() const { return referenceSize.y > 0 ? ScreenArea().h / referenceSize.y : 1.f; }

Vec2 Canvas::Size() const { return {ScreenArea().w / Scale(), referenceSize.y}; }

Affine Canvas::ToScreen() const {
  float s = Scale();
  PixelRect area = ScreenArea();
  // Canvas y 0 falls on the area's bottom edge and grows upwards.
  return {s, 0, 0, -s, area.x, area.y + area.h};
}

}  // namespace alefba
