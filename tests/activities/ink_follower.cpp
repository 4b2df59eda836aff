#include "tests/activities/ink_follower.h"

#include <algorithm>
#include <cmath>

namespace alefba::test_support {

namespace {
Vec2 Norm(Vec2 v) {
  float l = v.Length();
  return l > 0 ? v * (1 / l) : Vec2{};
}
float Dot(Vec2 a, Vec2 b) { return a.x * b.x + a.y * b.y; }
Vec2 Perp(Vec2 v) { return {-v.y, v.x}; }
}  // namespace

InkField::InkField(std::shared_ptr<const GlyphMask> mask, const std::vector<Vec2>& region,
                   const std::vector<std::vector<Vec2>>& exclude)
    : mask_(std::move(mask)) {
  const TextBitmap& b = mask_->bitmap;
  w_ = b.width;
  h_ = b.height;
  const float inf = 1e9f;
  depth_.assign(size_t(w_) * h_, 0);
  const float ppem = mask_->pixelsPerEm;
  for (int y = 0; y < h_; ++y)
    for (int x = 0; x < w_; ++x) {
      Vec2 em{(x + 0.5f - w_ / 2.f) / ppem, (h_ / 2.f - y - 0.5f) / ppem};
      bool ink = b.alpha[size_t(y) * w_ + x] >= 128;
      bool own = ink && InsidePolygon(em, region);
      for (auto& e : exclude) own = own && !InsidePolygon(em, e);
      depth_[size_t(y) * w_ + x] = ink ? inf : 0;
      own_.push_back(own);
    }
  // Two passes of a chamfer distance: near enough to the true distance for finding a middle.
  const float diag = 1.41421356f;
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
  for (int y = h_ - 1; y >= 0; --y)
    for (int x = w_ - 1; x >= 0; --x) {
      float& d = depth_[size_t(y) * w_ + x];
      if (d == 0) continue;
      d = std::min({d, at(x + 1, y) + 1, at(x, y + 1) + 1, at(x + 1, y + 1) + diag,
                    at(x - 1, y + 1) + diag});
    }
}

bool InkField::Cell(Vec2 em, int& x, int& y) const {
  const float ppem = mask_->pixelsPerEm;
  x = int(std::floor(em.x * ppem + w_ / 2.f));
  y = int(std::floor(h_ / 2.f - em.y * ppem));
  return x >= 0 && y >= 0 && x < w_ && y < h_;
}

bool InkField::Ink(Vec2 em) const {
  int x, y;
  return Cell(em, x, y) && own_[size_t(y) * w_ + x];
}

float InkField::Depth(Vec2 em) const {
  int x, y;
  if (!Cell(em, x, y)) return 0;
  return depth_[size_t(y) * w_ + x] / mask_->pixelsPerEm;
}

Vec2 InkField::Centre(Vec2 em, Vec2 normal, float reach) const {
  const float px = 1 / mask_->pixelsPerEm, step = px / 4;
  normal = Norm(normal);
  float best = -1;
  for (float t = -reach; t <= reach; t += step) best = std::max(best, Depth(em + normal * t));
  if (best <= 0) return em;
  // The middle of the deepest stretch nearest `em` (a ridge can be two pixels flat).
  float sum = 0, nearest = 1e9f;
  int n = 0;
  for (float t = -reach; t <= reach; t += step)
    if (Depth(em + normal * t) >= best - px / 2)
      nearest = std::fabs(t) < std::fabs(nearest) ? t : nearest;
  for (float t = nearest; t <= reach && Depth(em + normal * t) >= best - px / 2; t += step)
    sum += t, ++n;
  for (float t = nearest - step; t >= -reach && Depth(em + normal * t) >= best - px / 2; t -= step)
    sum += t, ++n;
  return em + normal * (n ? sum / float(n) : nearest);
}

float InkField::OffCentre(Vec2 em, Vec2 normal) const {
  if (!Ink(em)) return 1;
  const float step = 0.25f / mask_->pixelsPerEm;
  normal = Norm(normal);
  float lo = 0, hi = 0;
  while (lo > -0.5f && Ink(em + normal * (lo - step))) lo -= step;
  while (hi < 0.5f && Ink(em + normal * (hi + step))) hi += step;
  return std::fabs((lo + hi) / 2);
}

std::vector<Vec2> FollowInk(const InkField& field, Vec2 start, Vec2 heading) {
  const float px = 1 / field.PixelsPerEm();
  // The stroke's half width: the deepest ink near the ring. The finger starts on the ring.
  Vec2 c = start;
  float half = 0;
  for (float dx = -0.08f; dx <= 0.08f; dx += px)
    for (float dy = -0.08f; dy <= 0.08f; dy += px)
      if (field.Ink(start + Vec2{dx, dy})) half = std::max(half, field.Depth(start + Vec2{dx, dy}));
  std::vector<Vec2> way;
  if (half <= 0) return way;
  const float stride = std::max(2 * px, half * 0.6f);
  float h = stride;
  way.push_back(c);
  heading = Norm(heading);
  for (int i = 0; i < 4000; ++i) {
    Vec2 bestDir{};
    float bestScore = -1e9f;
    // The first step may turn further: the ring may sit where the ink bends.
    float cone = way.size() == 1 ? 0.f : 0.35f;
    for (int k = 0; k < 72; ++k) {
      float a = float(k) * 5 * 3.14159265f / 180;
      Vec2 dir{std::cos(a), std::sin(a)};
      if (heading.Length() > 0 && Dot(dir, heading) < cone) continue;
      Vec2 q = c + dir * h;
      float depth = field.Depth(q);
      if (depth <= px || !field.Ink(q)) continue;
      bool seen = false;
      for (size_t j = 0; j + 2 < way.size() && !seen; ++j) seen = (q - way[j]).Length() < 1.5f * h;
      if (seen) continue;
      float score = depth - (heading.Length() > 0 ? 0.5f * h * (1 - Dot(dir, heading)) : 0);
      if (score > bestScore) bestScore = score, bestDir = dir;
    }
    if (bestScore <= -1e9f) {
      // Shorter steps into a tapering end, down to a couple of pixels.
      if (h > 2 * px && way.size() > 1) {
        h /= 2;
        continue;
      }
      break;
    }
    Vec2 q = field.Centre(c + bestDir * h, Perp(bestDir), half * 1.5f);
    if (!field.Ink(q)) q = c + bestDir * h;
    // Keep to a smooth way: no more than half a step sideways at a time.
    Vec2 side = q - (c + bestDir * h);
    if (side.Length() > h / 2) q = c + bestDir * h + Norm(side) * (h / 2);
    if ((q - c).Length() < px / 2) break;
    Vec2 moved = Norm(q - c);
    heading = heading.Length() > 0 ? Norm(heading + moved) : moved;
    c = q;
    way.push_back(c);
  }
  return way;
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
