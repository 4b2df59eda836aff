#include "activities/line_draw.h"

#include <cmath>

#include "engine/render/camera.h"
#include "engine/render/line_renderer.h"

namespace alefba {

void LineDraw::Declare(Declarer<LineDraw>& d) {
  d.Field("startWidth", &LineDraw::startWidth)
      .Field("endWidth", &LineDraw::endWidth)
      .Field("threshold", &LineDraw::threshold);
}
ALEFBA_COMPONENT(LineDraw, "LineDraw")

void LineDraw::Awake() {
  thisCamera = engine().MainCamera();
  lineRenderer = gameObject()->Get<LineRenderer>();
}

void LineDraw::Update() {
  if (!thisCamera) thisCamera = engine().MainCamera();
  if (!thisCamera || !lineRenderer) return;
  Vec2 p = thisCamera->ScreenToWorldPoint(engine().GetInput().PointerPosition());
  // lastPos starts at the largest float, where the distance overflows to infinity.
  double dx = double(p.x) - lastPos.x, dy = double(p.y) - lastPos.y;
  double dist = std::sqrt(dx * dx + dy * dy);
  if (!(dist > threshold)) return;
  lastPos = p;
  linePoints.push_back(p);
  // One width: the engine's line renderer has no taper, so the start width serves the line.
  lineRenderer->worldSpace = true;
  lineRenderer->SetWidth(startWidth);
  lineRenderer->SetPointCount(linePoints.size());
  for (size_t i = size_t(lineCount); i < linePoints.size(); ++i)
    lineRenderer->SetPosition(i, linePoints[i]);
  lineCount = int(linePoints.size());
}

}  // namespace alefba
