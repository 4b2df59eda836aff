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
// `pair[k]` is ratio(k - 1) * ratio(k), ratio(k) = (n - k) / k taking one binomial coefficient
// to the next; the even and the odd terms run as two chains, so neither waits on the other.
Vec2 BezierLowerHalf(double t, const std::vector<double>& pair, const std::vector<double>& xs,
                     const std::vector<double>& ys) {
  size_t n = xs.size();  // 2 or more
  double s = t / (1 - t), s2 = s * s;
  double even = std::pow(1 - t, double(n - 1));
  double odd = even * s * double(n - 1);
  double xe = even * xs[0], ye = even * ys[0], xo = odd * xs[1], yo = odd * ys[1];
  size_t k = 2;
  for (; k + 1 < n; k += 2) {
    even *= s2 * pair[k];
    odd *= s2 * pair[k + 1];
    xe += even * xs[k];
    ye += even * ys[k];
    xo += odd * xs[k + 1];
    yo += odd * ys[k + 1];
  }
  if (k < n) {
    even *= s2 * pair[k];
    xe += even * xs[k];
    ye += even * ys[k];
  }
  return {float(xe + xo), float(ye + yo)};
}

}  // namespace

std::vector<Vec2> SmoothCurve::MakeSmoothCurve(const std::vector<Vec2>& arrayToCurve,
                                               float smoothness) {
  std::vector<Vec2> control = Thin(arrayToCurve);
  size_t n = control.size();
  int perPoint = std::isfinite(smoothness)
                     ? int(std::lround(std::clamp(smoothness, 0.f, float(kMaxSmoothness))))
                     : 1;
  size_t m = n * size_t(perPoint);
  if (n < 2 || m < 2) return control;
  std::vector<Vec2> out;
  out.reserve(m);
  std::vector<double> pair(n + 1, 0.0);
  for (size_t k = 2; k < n; ++k)
    pair[k] = double(n - k + 1) / double(k - 1) * (double(n - k) / double(k));
  std::vector<double> xs(n), ys(n), rxs(n), rys(n);
  for (size_t k = 0; k < n; ++k) {
    xs[k] = control[k].x, ys[k] = control[k].y;
    rxs[n - 1 - k] = control[k].x, rys[n - 1 - k] = control[k].y;
  }
  for (size_t i = 0; i < m; ++i) {
    double t = double(i) / double(m - 1);
    // The curve read from its other end past the middle: B(t) over the points reversed at 1 - t.
    out.push_back(t <= 0.5 ? BezierLowerHalf(t, pair, xs, ys)
                           : BezierLowerHalf(1 - t, pair, rxs, rys));
  }
  out.front() = control.front();
  out.back() = control.back();
  return out;
}

}  // namespace alefba
