// What a letter to write is made of: its strokes (TracingPart) and the numbered points
// (TracingPoint) a stroke passes, on colliders tagged "TracingPoint".
#pragma once

#include <vector>

#include "engine/core/behaviour.h"

namespace alefba {

class TracingPart : public Behaviour {
 public:
  static void Declare(Declarer<TracingPart>& d);
  std::vector<int> order;  // tracing-point indexes the stroke passes, in order
  bool succeded = false;   // the stroke has been written
  int priority = 1;        // strokes are written in rising priority; 1 is always allowed
  // Where the stroke's ink starts and ends, in this object's frame; empty: at its first and
  // last points. A stroke that starts where the one before it ends is written on in one motion.
  std::vector<Vec2> ends;
  std::string CheckFields() const override;
};

class TracingPoint : public Behaviour {
 public:
  static void Declare(Declarer<TracingPoint>& d);
  int index = 0;              // from 1; 0 begins nothing
  bool single_touch = false;  // only tapped, never traced through (a dot)
};

}  // namespace alefba
