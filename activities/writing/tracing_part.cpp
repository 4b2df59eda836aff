/*
 * Exposes the strokes and numbered points of a letter to scene files and checks a stroke's fields.
 */
#include "activities/writing/tracing_part.h"

namespace alefba {

void TracingPart::Declare(Declarer<TracingPart>& d) {
  d.Field("order", &TracingPart::order)
      .Range(1, 10000)
      .Doc("tracing-point indexes the stroke passes, in order (from 1)")
      .Field("succeded", &TracingPart::succeded)
      .Field("priority", &TracingPart::priority)
      .Range(1, 1000)
      .Doc("strokes are written in rising priority; 1 is always allowed")
      .Field("ends", &TracingPart::ends)
      .Range(-1000, 1000)
      .Doc(
          "[start, end] of the stroke's ink, world units in this object's frame; none: its first "
          "and last points");
}
ALEFBA_COMPONENT(TracingPart, "TracingPart")

std::string TracingPart::CheckFields() const {
  // Matching and start tests read the first entry of `order` without testing for one, so a stroke
  // needs at least one point. `ends` is used only as a pair.
  if (order.empty())
    return "\"order\" is empty: list the tracing-point indexes the stroke passes, e.g. [1, 2, 3]";
  if (!ends.empty() && ends.size() != 2)
    return "\"ends\" holds the ink's start and end, [[x, y], [x, y]], or nothing";
  return "";
}

void TracingPoint::Declare(Declarer<TracingPoint>& d) {
  // Index 0 cannot begin a stroke because WritingHandler uses 0 for "no point passed yet" and
  // ignores a press on the point it passed last.
  d.Field("index", &TracingPoint::index)
      .Range(0, 10000)
      .Doc("from 1; a point with index 0 begins nothing")
      .Field("single_touch", &TracingPoint::single_touch)
      .Doc("a dot: only tapped, never traced through");
}
ALEFBA_COMPONENT(TracingPoint, "TracingPoint")

}  // namespace alefba
