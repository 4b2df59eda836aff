// Smooths a drawn stroke into a Bézier curve whose control points are the stroke's points.
#pragma once

#include <cstddef>
#include <vector>

#include "engine/core/math.h"

namespace alefba {

class SmoothCurve {
 public:
  // Every point of the result costs O(n) in the number of control points, and there are ten
  // per control point: past this many the stroke is thinned first (evenly by index, ends kept),
  // so a long stroke cannot freeze a frame. A letter's stroke sampled every 0.1 world units
  // stays under it and keeps exactly the look of the curve through all its points.
  static constexpr size_t kMaxControlPoints = 128;
  static constexpr int kMaxSmoothness = 100;

  // `smoothness` (rounded, 1..kMaxSmoothness) points per control point, evenly in t from the
  // first point to the last. Fewer than two points, or a result of fewer than two, come back as
  // they are (no t = i / (m - 1) with m = 1).
  static std::vector<Vec2> MakeSmoothCurve(const std::vector<Vec2>& arrayToCurve, float smoothness);

  // The control points actually used: at most kMaxControlPoints of `points`, ends kept.
  static std::vector<Vec2> Thin(const std::vector<Vec2>& points, size_t limit = kMaxControlPoints);
};

}  // namespace alefba
