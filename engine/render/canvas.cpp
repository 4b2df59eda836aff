#include "engine/render/canvas.h"

#include "engine/core/engine.h"
#include "engine/core/scene.h"

namespace alefba {

void Canvas::Declare(Declarer<Canvas>& d) {
  d.Field("referenceSize", &Canvas::referenceSize).Field("sortOrder", &Canvas::sortOrder);
}
ALEFBA_COMPONENT(Canvas, "Canvas")

float Canvas::Scale() const {
  int h = scene() ? engine().ScreenHeight() : int(referenceSize.y);
  return referenceSize.y > 0 ? h / referenceSize.y : 1.f;
}

Vec2 Canvas::Size() const {
  int w = scene() ? engine().ScreenWidth() : int(referenceSize.x);
  return {w / Scale(), referenceSize.y};
}

Affine Canvas::ToScreen() const {
  float s = Scale();
  int h = scene() ? engine().ScreenHeight() : int(referenceSize.y);
  return {s, 0, 0, -s, 0, float(h)};
}

}  // namespace alefba
