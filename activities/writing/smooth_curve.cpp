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

namespace {

// The Bézier point at t <= 0.5 from its Bernstein form, O(n): the same point de Casteljau's
// repeated interpolation gives, without its O(n^2). With t <= 0.5 the ratio t / (1 - t) stays
// at most 1 and (1 - t)^(n-1) at least 2^-(n-1), so nothing overflows or underflows.
template <class At>
Vec2 BezierLowerHalf(size_t n, double t, At at) {
  double s = t / (1 - t);
  double b = std::pow(1 - t, double(n - 1));
  double x = b * at(0).x, y = b * at(0).y;
  for (size_t k = 1; k < n; ++k) {
    b *= s * double(n - k) / double(k);
    x += b * at(k).x;
    y += b * at(k).y;
  }
  return {float(x), float(y)};
}

}  // namespace

std::vector<Vec2> SmoothCurve::MakeSmoothCurve(const std::vector<Vec2>& arrayToCurve, float smoothness) {
  std::vector<Vec2> control = Thin(arrayToCurve);
  size_t n = control.size();
  int perPoint = std::isfinite(smoothness) ? int(std::lround(std::clamp(smoothness, 0.f, float(kMaxSmoothness)))) : 1;
  size_t m = n * size_t(perPoint);
  if (n < 2 || m < 2) return control;
  std::vector<Vec2> out;
  out.reserve(m);
  auto forward = [&](size_t k) { return control[k]; };
  auto backward = [&](size_t k) { return control[n - 1 - k]; };
  for (size_t i = 0; i < m; ++i) {
    double t = double(i) / double(m - 1);
    // The curve read from its other end past the middle: B(t) over the points reversed at 1 - t.
    out.push_back(t <= 0.5 ? BezierLowerHalf(n, t, forward) : BezierLowerHalf(n, 1 - t, backward));
  }
  out.front() = control.front();
  out.back() = control.back();
  return out;
}

}  // namespace alefba
