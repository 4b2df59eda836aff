/*
 * Keeps a list of points and draws them as one polyline, in the object's space or the world's.
 */
#include "engine/render/line_renderer.h"

namespace alefba {

void LineRenderer::Declare(Declarer<LineRenderer>& d) {
  d.Field("points", &LineRenderer::points)
      .Field("worldSpace", &LineRenderer::worldSpace)
      .Field("width", &LineRenderer::width)
      .Field("color", &LineRenderer::color)
      .Field("loop", &LineRenderer::loop)
      .Op("Clear", &LineRenderer::Clear)
      .Op("SetWidth", &LineRenderer::SetWidth)
      .Op("SetAlpha", &LineRenderer::SetAlpha);
}
ALEFBA_COMPONENT(LineRenderer, "LineRenderer")

void LineRenderer::SetPointCount(size_t n) {
  Vec2 fill = points.empty() ? Vec2{} : points.back();
  points.resize(n, fill);
}

void LineRenderer::SetPosition(size_t i, Vec2 p) {
  if (i < points.size()) points[i] = p;
}

void LineRenderer::Draw(RenderContext& ctx) {
  // Written as a negation, the width test also turns away NaN.
  if (points.size() < 2 || !(width > 0) || color.a <= 0) return;
  // The matrix moves only the points. The width is scaled apart: 0.1 units at 72 pixels per unit
  // is 7.2 pixels.
  Affine toScreen = worldSpace ? ctx.layerToScreen : ctx.ObjectToScreen(*gameObject());
  ctx.renderer.DrawPolyline(toScreen, points, width * ctx.pixelsPerUnit, color, loop);
}

}  // namespace alefba
