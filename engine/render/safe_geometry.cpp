#include "engine/render/safe_geometry.h"

#include <algorithm>
#include <cmath>

namespace alefba {

namespace {
struct Point {
  float x, y, r, g, b, a, u, v;
};

Point From(const SDL_Vertex& p) {
  return {p.position.x,     p.position.y,     float(p.color.r), float(p.color.g),
          float(p.color.b), float(p.color.a), p.tex_coord.x,    p.tex_coord.y};
}

Uint8 Channel(float c) { return Uint8(std::clamp(std::lround(c), 0l, 255l)); }

SDL_Vertex To(const Point& p) {
  // A cut's texture coordinate may stray past 0..1 by a rounding error, and SDL then refuses
  // the whole geometry.
  return {{p.x, p.y},
          {Channel(p.r), Channel(p.g), Channel(p.b), Channel(p.a)},
          {std::clamp(p.u, 0.f, 1.f), std::clamp(p.v, 0.f, 1.f)}};
}

// Where edge p-q crosses x = at (or y = at). Taken from the same end whichever way round the
// edge comes, so the two triangles beside an edge cut it at the very same point.
Point Cut(Point p, Point q, bool alongX, float at) {
  if (q.x < p.x || (q.x == p.x && q.y < p.y)) std::swap(p, q);
  float from = alongX ? p.x : p.y, to = alongX ? q.x : q.y;
  float t = (at - from) / (to - from);
  auto mix = [t](float a, float b) { return a + (b - a) * t; };
  Point c{mix(p.x, q.x), mix(p.y, q.y), mix(p.r, q.r), mix(p.g, q.g),
          mix(p.b, q.b), mix(p.a, q.a), mix(p.u, q.u), mix(p.v, q.v)};
  (alongX ? c.x : c.y) = at;
  return c;
}

// The part of convex polygon `in` on the kept side of x = at (or y = at).
void KeepSide(const std::vector<Point>& in, bool alongX, float at, bool above,
              std::vector<Point>& out) {
  out.clear();
  for (size_t i = 0, n = in.size(); i < n; ++i) {
    const Point& p = in[i];
    const Point& q = in[(i + 1) % n];
    float cp = alongX ? p.x : p.y, cq = alongX ? q.x : q.y;
    bool pIn = above ? cp >= at : cp <= at, qIn = above ? cq >= at : cq <= at;
    if (pIn) out.push_back(p);
    if (pIn != qIn) out.push_back(Cut(p, q, alongX, at));
  }
}

void KeepBox(std::vector<Point>& poly, float x0, float y0, float x1, float y1,
             std::vector<Point>& scratch) {
  KeepSide(poly, true, x0, true, scratch);
  KeepSide(scratch, true, x1, false, poly);
  KeepSide(poly, false, y0, true, scratch);
  KeepSide(scratch, false, y1, false, poly);
}

void Fan(const std::vector<Point>& poly, std::vector<SDL_Vertex>& outV, std::vector<int>& outIdx,
         int base) {
  if (poly.size() < 3) return;
  int first = int(outV.size()) - base;
  for (const Point& p : poly) outV.push_back(To(p));
  for (size_t i = 1; i + 1 < poly.size(); ++i) {
    const Point &a = poly[0], &b = poly[i], &c = poly[i + 1];
    if (std::fabs((b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x)) < 1e-6f) continue;
    outIdx.push_back(first);
    outIdx.push_back(first + int(i));
    outIdx.push_back(first + int(i) + 1);
  }
}

// Half the rasteriser's range, for the few pixels its rounding of corners may add.
constexpr double kSafeProduct = double(1 << 30);
}  // namespace

int SafeCellSide(int texels) {
  int side = 1024;
  // The rasteriser's area is 8 times a triangle's in pixels, and a triangle in a cell of side s
  // has at most s * s / 2 of them.
  while (side > 1 && 4.0 * side * side * std::max(texels, 1) > kSafeProduct) side /= 2;
  return side;
}

void SafeGeometry(const std::vector<SDL_Vertex>& v, const std::vector<int>& idx, SDL_Rect clip,
                  int texels, std::vector<SDL_Vertex>& outV, std::vector<int>& outIdx) {
  if (clip.w <= 0 || clip.h <= 0) return;
  const float x0 = float(clip.x), y0 = float(clip.y);
  const float x1 = float(clip.x + clip.w), y1 = float(clip.y + clip.h);
  std::vector<std::vector<Point>> pieces;
  std::vector<Point> scratch;
  bool tooBig = false;
  for (size_t i = 0; i + 2 < idx.size(); i += 3) {
    std::vector<Point> poly;
    for (size_t k = 0; k < 3; ++k) {
      int at = idx[i + k];
      if (at < 0 || size_t(at) >= v.size()) break;
      poly.push_back(From(v[size_t(at)]));
    }
    if (poly.size() != 3 || !std::all_of(poly.begin(), poly.end(), [](const Point& p) {
          return std::isfinite(p.x) && std::isfinite(p.y);
        }))
      continue;
    KeepBox(poly, x0, y0, x1, y1, scratch);
    if (poly.size() < 3) continue;
    if (texels > 0) {
      auto [lx, hx] = std::minmax_element(poly.begin(), poly.end(),
                                          [](const Point& a, const Point& b) { return a.x < b.x; });
      auto [ly, hy] = std::minmax_element(poly.begin(), poly.end(),
                                          [](const Point& a, const Point& b) { return a.y < b.y; });
      // Corners are rounded to whole pixels, which may widen the box by one each way.
      double box = (double(hx->x - lx->x) + 1) * (double(hy->y - ly->y) + 1);
      tooBig |= 8.0 * box * texels > kSafeProduct;
    }
    pieces.push_back(std::move(poly));
  }
  const int base = int(outV.size());
  if (!tooBig) {
    for (const auto& poly : pieces) Fan(poly, outV, outIdx, base);
    return;
  }
  // One grid for the whole call, on whole pixels: pieces that meet share their corners.
  const float side = float(SafeCellSide(texels));
  std::vector<Point> column, cell;
  for (const auto& poly : pieces) {
    float lx = poly[0].x, hx = lx, ly = poly[0].y, hy = ly;
    for (const Point& p : poly) {
      lx = std::min(lx, p.x), hx = std::max(hx, p.x);
      ly = std::min(ly, p.y), hy = std::max(hy, p.y);
    }
    for (float cx = std::floor(lx / side) * side; cx < hx; cx += side) {
      column = poly;
      KeepSide(column, true, cx, true, scratch);
      KeepSide(scratch, true, cx + side, false, column);
      if (column.size() < 3) continue;
      for (float cy = std::floor(ly / side) * side; cy < hy; cy += side) {
        KeepSide(column, false, cy, true, scratch);
        KeepSide(scratch, false, cy + side, false, cell);
        Fan(cell, outV, outIdx, base);
      }
    }
  }
}

}  // namespace alefba
