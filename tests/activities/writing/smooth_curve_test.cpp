// Smoothing a written stroke: the Bézier curve of its points, with a bounded number of them.
#include "activities/writing/smooth_curve.h"

#include <gtest/gtest.h>

#include <cmath>

#include "tests/support/param_name.h"

namespace alefba {
namespace {
using test_support::NameByWhat;

// The curve through every point, straight from its definition (de Casteljau), for comparison.
Vec2 FullBezier(std::vector<Vec2> p, float t) {
  // Each pass blends neighbouring points at t and leaves one point fewer: three points become two,
  // then one, which lies on the curve. Working in place is fine because p[k + 1] is read before
  // the rising k overwrites it. The list must not be empty, as size() - 1 would wrap around.
  for (size_t level = p.size() - 1; level > 0; --level)
    for (size_t k = 0; k < level; ++k) p[k] = p[k] * (1 - t) + p[k + 1] * t;
  return p[0];
}

// Both ends of the arc are included, hence the division by n - 1, which needs n to be at least 2.
// Arc(500, 3, 180) runs from (3, 0) to about (-3, 0).
std::vector<Vec2> Arc(size_t n, float radius, float degrees) {
  std::vector<Vec2> out;
  for (size_t i = 0; i < n; ++i) {
    float a = degrees * 3.14159265f / 180.f * float(i) / float(n - 1);
    out.push_back({radius * std::cos(a), radius * std::sin(a)});
  }
  return out;
}

// Two points at smoothness 10 give 2 * 10 = 20 samples. With both ends included there are 19 gaps,
// so each step is 0.1 in x and 0.2 in y.
TEST(SmoothCurve, TwoPointsGiveTwentyEvenlySpacedOnTheSegment) {
  std::vector<Vec2> out = SmoothCurve::MakeSmoothCurve({{0, 0}, {1.9f, 3.8f}}, 10);
  ASSERT_EQ(out.size(), 20u);
  for (size_t i = 0; i < out.size(); ++i) {
    float t = float(i) / 19.f;
    EXPECT_NEAR(out[i].x, 1.9f * t, 1e-5f) << i;
    EXPECT_NEAR(out[i].y, 3.8f * t, 1e-5f) << i;
  }
}

struct Degenerate {
  const char* what;
  std::vector<Vec2> points;
  float smoothness;
  size_t size;
};
class FewPoints : public ::testing::TestWithParam<Degenerate> {};

TEST_P(FewPoints, ComeBackFiniteWithoutDividingByZero) {
  std::vector<Vec2> out = SmoothCurve::MakeSmoothCurve(GetParam().points, GetParam().smoothness);
  ASSERT_EQ(out.size(), GetParam().size);
  for (Vec2 p : out) EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.y));
  // An empty result has no front or back to compare. Otherwise the ends have to equal the input
  // exactly, without a tolerance.
  if (!out.empty()) {
    EXPECT_EQ(out.front(), GetParam().points.front());
    EXPECT_EQ(out.back(), GetParam().points.back());
  }
}

// A single point comes back as one point at either smoothness. Smoothness 0 or NaN still returns
// the two given points, and 1.6 rounds to 2, so three points give 3 * 2 = 6.
INSTANTIATE_TEST_SUITE_P(
    Cases, FewPoints,
    ::testing::Values(Degenerate{"none", {}, 10, 0}, Degenerate{"one_point", {{2, 3}}, 10, 1},
                      Degenerate{"one_point_smoothness_one", {{2, 3}}, 1, 1},
                      Degenerate{"two_points_smoothness_zero", {{0, 0}, {1, 1}}, 0, 2},
                      Degenerate{"two_points_smoothness_nan", {{0, 0}, {1, 1}}, std::nanf(""), 2},
                      Degenerate{"two_equal_points", {{1, 1}, {1, 1}}, 10, 20},
                      Degenerate{"smoothness_rounds_to_two", {{0, 0}, {1, 0}, {2, 0}}, 1.6f, 6}),
    NameByWhat());

// The size of the result follows from the bound on control points and not from the 500 given,
// which would make 5000. Thinning has to keep the first and last points exactly, or the drawn line
// would pull back from where the finger began and ended.
TEST(SmoothCurve, ALongStrokeIsThinnedFirstAndKeepsItsEnds) {
  std::vector<Vec2> stroke = Arc(500, 3, 180);
  std::vector<Vec2> out = SmoothCurve::MakeSmoothCurve(stroke, 10);
  EXPECT_EQ(out.size(), SmoothCurve::kMaxControlPoints * 10);
  EXPECT_EQ(out.front(), stroke.front());
  EXPECT_EQ(out.back(), stroke.back());
  std::vector<Vec2> thin = SmoothCurve::Thin(stroke);
  ASSERT_EQ(thin.size(), SmoothCurve::kMaxControlPoints);
  EXPECT_EQ(thin.front(), stroke.front());
  EXPECT_EQ(thin.back(), stroke.back());
}

struct LookCase {
  const char* what;
  size_t points;
  float degrees;
};
class SameLook : public ::testing::TestWithParam<LookCase> {};

// A finger's stroke of a letter (up to a few hundred points): the thinned curve lies within a
// hair of the curve through every point.
TEST_P(SameLook, AsTheCurveThroughEveryPoint) {
  std::vector<Vec2> stroke = Arc(GetParam().points, 3, GetParam().degrees);
  std::vector<Vec2> out = SmoothCurve::MakeSmoothCurve(stroke, 10);
  float worst = 0;
  for (size_t i = 0; i < out.size(); ++i) {
    // Both curves are taken at the same t, which is stricter than comparing shapes: a point that
    // lies on the full curve but further along it still counts as a deviation. The allowed 0.12 is
    // less than half of the line's width.
    Vec2 full = FullBezier(stroke, float(i) / float(out.size() - 1));
    worst = std::max(worst, (out[i] - full).Length());
  }
  // 3 world units of radius; a line is 0.3 wide.
  EXPECT_LT(worst, 0.12f);
}

INSTANTIATE_TEST_SUITE_P(Cases, SameLook,
                         ::testing::Values(LookCase{"short_arc", 20, 120},
                                           LookCase{"half_circle", 80, 180},
                                           LookCase{"long_loop", 200, 330}),
                         NameByWhat());

}  // namespace
}  // namespace alefba
