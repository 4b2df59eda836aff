// Smooths a drawn stroke into a Bézier curve whose control points are the stroke's points.
#pragma once

#include <cstddef>
#include <vector>

#include "engine/core/math.h"

namespace alefba {

class SmoothCurve {
 public:
  // A Bézier curve of degree n is O(n) per evaluated point with de Casteljau's O(n^2); past this
  // many control points the stroke is thinned (evenly by index, ends kept) first, which looks
  // the same at the sampling step of a finger and keeps a long stroke from freezing a frame.
  static constexpr size_t kMaxControlPoints = 32;
  static constexpr int kMaxSmoothness = 100;

  // `smoothness` (rounded, 1..kMaxSmoothness) points per control point, evenly in t from the
  // first point to the last. Fewer than two points, or a result of fewer than two, come back as
  // they are (no t = i / (m - 1) with m = 1).
  static std::vector<Vec2> MakeSmoothCurve(const std::vector<Vec2>& arrayToCurve, float smoothness);

  // The control points actually used: at most kMaxControlPoints of `points`, ends kept.
  static std::vector<Vec2> Thin(const std::vector<Vec2>& points, size_t limit = kMaxControlPoints);
};

}  // namespace alefba
