/*
 * Turns a glyph's bitmap into a distance field once, at construction, and answers from it how deep
 * in the ink a point lies and how far from a stroke's middle. The queries take em and go through
 * Cell to reach the pixels. The polyline helpers below stand apart from the field and work in
 * whatever units their way has.
 */
#include "tests/activities/ink_follower.h"

#include <algorithm>
#include <cmath>

namespace alefba::test_support {

namespace {
// A zero vector stays zero instead of dividing by zero, so a repeated point in a way gets no
// sideways push.
Vec2 Norm(Vec2 v) {
  float l = v.Length();
  return l > 0 ? v * (1 / l) : Vec2{};
}
float Dot(Vec2 a, Vec2 b) { return a.x * b.x + a.y * b.y; }
Vec2 Perp(Vec2 v) { return {-v.y, v.x}; }
}  // namespace

InkField::InkField(std::shared_ptr<const GlyphMask> mask) : mask_(std::move(mask)) {
  const TextBitmap& b = mask_->bitmap;
  w_ = b.width;
  h_ = b.height;
  const float inf = 1e9f;
  depth_.assign(size_t(w_) * h_, 0);
  // Pixels at least half covered count as ink; the rest are the zeros from which distances grow.
  for (size_t i = 0; i < depth_.size(); ++i) depth_[i] = b.alpha[i] >= 128 ? inf : 0;
  // Two passes of a chamfer distance: near enough to the true distance for finding a middle.
  const float diag = 1.41421356f;
  // Beyond the bitmap counts as no ink.
  auto at = [&](int x, int y) -> float {
    return x < 0 || y < 0 || x >= w_ || y >= h_ ? 0.f : depth_[size_t(y) * w_ + x];
  };
  for (int y = 0; y < h_; ++y)
    for (int x = 0; x < w_; ++x) {
      float& d = depth_[size_t(y) * w_ + x];
      if (d == 0) continue;
      d = std::min({d, at(x - 1, y) + 1, at(x, y - 1) + 1, at(x - 1, y - 1) + diag,
                    at(x + 1, y - 1) + diag});
    }
  // Brings in distances from the right and below, which the first pass could not know. Across a
  // long upright bar five pixels wide the result is 1, 2, 3, 2, 1.
  for (int y = h_ - 1; y >= 0; --y)
    for (int x = w_ - 1; x >= 0; --x) {
      float& d = depth_[size_t(y) * w_ + x];
      if (d == 0) continue;
      d = std::min({d, at(x + 1, y) + 1, at(x, y + 1) + 1, at(x + 1, y + 1) + diag,
                    at(x - 1, y + 1) + diag});
    }
}

// Em (0, 0) is the bitmap's centre, with y up while rows run down. Floor, unlike a bare cast,
// keeps -0.5 from landing in pixel 0.
bool InkField::Cell(Vec2 em, int& x, int& y) const {
  const float ppem = mask_->pixelsPerEm;
  x = int(std::floor(em.x * ppem + w_ / 2.f));
  y = int(std::floor(h_ / 2.f - em.y * ppem));
  return x >= 0 && y >= 0 && x < w_ && y < h_;
}

float InkField::Depth(Vec2 em) const {
  int x, y;
  if (!Cell(em, x, y)) return 0;
  return depth_[size_t(y) * w_ + x] / mask_->pixelsPerEm;
}

float InkField::OffCentre(Vec2 em, Vec2 normal, float widest) const {
  if (Depth(em) <= 0) return -1;
  const float step = 0.25f / mask_->pixelsPerEm;
  normal = Norm(normal);
  float lo = 0, hi = 0;
  while (lo > -widest && Depth(em + normal * (lo - step)) > 0) lo -= step;
  while (hi < widest && Depth(em + normal * (hi + step)) > 0) hi += step;
  // Ink from -0.02 to 0.06 along the normal has its middle at 0.02, the value returned.
  if (hi - lo >= widest) return -1;
  return std::fabs((lo + hi) / 2);
}

float WayLength(const std::vector<Vec2>& way) {
  float s = 0;
  for (size_t i = 1; i < way.size(); ++i) s += (way[i] - way[i - 1]).Length();
  return s;
}

float DistanceToWay(Vec2 p, const std::vector<Vec2>& way) {
  if (way.empty()) return 1e9f;
  float best = (p - way[0]).Length();
  for (size_t i = 1; i < way.size(); ++i) {
    Vec2 a = way[i - 1], d = way[i] - a;
    float dd = Dot(d, d);
    // Clamped so that a point past a segment's end is measured to that end.
    float t = dd > 0 ? std::clamp(Dot(p - a, d) / dd, 0.f, 1.f) : 0;
    best = std::min(best, (a + d * t - p).Length());
  }
  return best;
}

std::vector<Vec2> Wobbled(const std::vector<Vec2>& way, float step, float amplitude, float period,
                          float shortBy) {
  std::vector<Vec2> out;
  float total = WayLength(way), end = total - shortBy;
  if (way.size() < 2 || end <= 0) return way.empty() ? out : std::vector<Vec2>{way[0]};
  size_t seg = 1;
  float segStart = 0;
  for (float s = 0;; s += step) {
    // The last point falls exactly on the end: step 0.1 and end 0.25 give 0, 0.1, 0.2, 0.25.
    // `step` must be positive or the loop never finishes.
    s = std::min(s, end);
    while (seg + 1 < way.size() && segStart + (way[seg] - way[seg - 1]).Length() < s)
      segStart += (way[seg] - way[seg - 1]).Length(), ++seg;
    Vec2 a = way[seg - 1], b = way[seg];
    float len = (b - a).Length();
    float t = len > 0 ? std::clamp((s - segStart) / len, 0.f, 1.f) : 0;
    Vec2 p = a + (b - a) * t;
    Vec2 n = Perp(Norm(b - a));
    out.push_back(p + n * (amplitude * std::sin(2 * 3.14159265f * s / period)));
    if (s >= end) break;
  }
  return out;
}

}  // namespace alefba::test_support
