#include "activities/writing/smooth_curve.h"

#include <algorithm>
#include <cmath>

namespace alefba {

std::vector<Vec2> SmoothCurve::Thin(const std::vector<Vec2>& points, size_t limit) {
  size_t n = points.size();
  if (limit < 2) limit = 2;
  if (n <= limit) return points;
  std::vector<Vec2> out;
  out.reserve(limit);
  for (size_t j = 0; j < limit; ++j) {
    // Even by index: the points of a finger's stroke are sampled about evenly along it.
    size_t i = (j * (n - 1) + (limit - 1) / 2) / (limit - 1);
    out.push_back(points[std::min(i, n - 1)]);
  }
  return out;
}

std::vector<Vec2> SmoothCurve::MakeSmoothCurve(const std::vector<Vec2>& arrayToCurve, float smoothness) {
  std::vector<Vec2> control = Thin(arrayToCurve);
  size_t n = control.size();
  int perPoint = std::isfinite(smoothness) ? int(std::lround(std::clamp(smoothness, 0.f, float(kMaxSmoothness)))) : 1;
  size_t m = n * size_t(perPoint);
  if (n < 2 || m < 2) return control;
  std::vector<Vec2> out;
  out.reserve(m);
  std::vector<Vec2> work(n);
  for (size_t i = 0; i < m; ++i) {
    float t = float(double(i) / double(m - 1));
    std::copy(control.begin(), control.end(), work.begin());
    for (size_t level = n - 1; level > 0; --level)
      for (size_t k = 0; k < level; ++k) work[k] = work[k] * (1 - t) + work[k + 1] * t;
    out.push_back(work[0]);
  }
  // t = 1 lands on the last point exactly, whatever the rounding on the way.
  out.back() = control.back();
  return out;
}

}  // namespace alefba
