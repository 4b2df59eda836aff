/*
 * Grows a line from the object's starting position, by at most one point per LateUpdate.
 */
#include "activities/trail.h"

#include "engine/render/line_renderer.h"

namespace alefba {

void Trail::Declare(Declarer<Trail>& d) { d.Field("minStep", &Trail::minStep); }
ALEFBA_COMPONENT(Trail, "Trail")

void Trail::Start() {
  if (auto* line = gameObject()->Get<LineRenderer>()) {
    line->worldSpace = true;
    line->SetPositions({gameObject()->WorldPosition()});
  }
}

void Trail::LateUpdate() {
  auto* line = gameObject()->Get<LineRenderer>();
  if (!line) return;
  Vec2 p = gameObject()->WorldPosition();
  // The count is tested first because an empty line has no last point. Steps below minStep add up
  // until they reach it.
  if (line->PointCount() == 0 || (p - line->Position(line->PointCount() - 1)).Length() >= minStep)
    line->AddPoint(p);
}

}  // namespace alefba
