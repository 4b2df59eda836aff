#include "engine/text/glyph_cut.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <mutex>

namespace alefba {

float GlyphMask::Coverage(Vec2 em) const {
  if (bitmap.width == 0) return 0;
  float fx = em.x * pixelsPerEm + bitmap.width / 2.f - 0.5f;
  float fy = bitmap.height / 2.f - em.y * pixelsPerEm - 0.5f;
  int x0 = int(std::floor(fx)), y0 = int(std::floor(fy));
  float tx = fx - x0, ty = fy - y0;
  auto at = [&](int x, int y) -> float {
    if (x < 0 || y < 0 || x >= bitmap.width || y >= bitmap.height) return 0;
    return bitmap.alpha[size_t(y) * bitmap.width + x] / 255.f;
  };
  float top = at(x0, y0) * (1 - tx) + at(x0 + 1, y0) * tx;
  float bottom = at(x0, y0 + 1) * (1 - tx) + at(x0 + 1, y0 + 1) * tx;
  return top * (1 - ty) + bottom * ty;
}

Rect GlyphMask::Bounds() const {
  float w = bitmap.width / pixelsPerEm, h = bitmap.height / pixelsPerEm;
  return {-w / 2, -h / 2, w, h};
}

namespace {
std::mutex maskMutex;
std::map<std::pair<std::string, int>, std::shared_ptr<const GlyphMask>> maskCache;
}  // namespace

void ClearGlyphMasks() {
  std::lock_guard lock(maskMutex);
  maskCache.clear();
}

std::shared_ptr<const GlyphMask> GetGlyphMask(TextShaper& shaper, const std::string& glyph,
                                              float pixelsPerEm) {
  auto& mutex = maskMutex;
  auto& cache = maskCache;
  int px = int(std::lround(std::clamp(std::isfinite(pixelsPerEm) ? pixelsPerEm : 8.f, 8.f, 512.f)));
  std::lock_guard lock(mutex);
  auto key = std::make_pair(glyph, px);
  if (auto it = cache.find(key); it != cache.end()) return it->second;
  auto mask = std::make_shared<GlyphMask>();
  TextStyle style;
  style.pixelSize = float(px);
  mask->bitmap = shaper.Render(glyph, style);
  mask->pixelsPerEm = float(px);
  {
    const TextBitmap& b = mask->bitmap;
    int x0 = b.width, x1 = -1, y0 = b.height, y1 = -1;
    for (int y = 0; y < b.height; ++y)
      for (int x = 0; x < b.width; ++x)
        if (b.alpha[size_t(y) * b.width + x])
          x0 = std::min(x0, x), x1 = std::max(x1, x), y0 = std::min(y0, y), y1 = std::max(y1, y);
    float k = 1.f / px;
    mask->ink = x1 < 0 ? Rect{}
                       : Rect{(x0 - 1 - b.width / 2.f) * k, (b.height / 2.f - y1 - 2) * k,
                              (x1 - x0 + 3) * k, (y1 - y0 + 3) * k};
  }
  if (cache.size() > 64) cache.clear();  // a lesson uses a handful; a reset is cheap
  cache[key] = mask;
  return mask;
}

bool InsidePolygon(Vec2 p, const std::vector<Vec2>& poly) {
  bool inside = false;
  for (size_t i = 0, j = poly.size() - 1; i < poly.size(); j = i++) {
    const Vec2 a = poly[i], b = poly[j];
    if ((a.y > p.y) != (b.y > p.y) && p.x < (b.x - a.x) * (p.y - a.y) / (b.y - a.y) + a.x)
      inside = !inside;
  }
  return inside;
}

void GlyphSprite::Declare(Declarer<GlyphSprite>& d) {
  d.Inherit<Sprite>()
      .Field("glyph", &GlyphSprite::glyph)
      .Field("em", &GlyphSprite::em)
      .Field("letter", &GlyphSprite::letter)
      .Field("region", &GlyphSprite::region)
      .Field("exclude", &GlyphSprite::exclude);
}
ALEFBA_COMPONENT(GlyphSprite, "GlyphSprite")

std::string GlyphSprite::CheckFields() const {
  if (glyph.empty()) return "field \"glyph\" is empty; give the letter's text, e.g. \"ب\"";
  if (!std::isfinite(em) || em <= 0) return "field \"em\" must be a positive number of world units";
  if (region.size() < 3) return "field \"region\" needs a polygon of at least 3 [x, y] points";
  for (Vec2 p : region)
    if (!std::isfinite(p.x) || !std::isfinite(p.y))
      return "field \"region\" holds a point that is not a number";
  if (!std::isfinite(size.x) || !std::isfinite(size.y) || size.x <= 0 || size.y <= 0)
    return "field \"size\" must be a positive [width, height] in world units";
  return "";
}

void GlyphSprite::Cut(TextShaper& shaper, float pixelsPerUnit) {
  cutScale_ = pixelsPerUnit;
  float pxPerEm = std::min(512.f, em * pixelsPerUnit);
  auto mask = GetGlyphMask(shaper, glyph, pxPerEm);
  // The picture's own resolution follows the mask's, so a clamped mask is not blown up twice.
  float ppu = mask->pixelsPerEm / em;
  int w = std::clamp(int(std::ceil(size.x * ppu)), 1, 2048),
      h = std::clamp(int(std::ceil(size.y * ppu)), 1, 2048);
  SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_RGBA32);
  if (!s) return;
  // Picture pixel -> sprite local -> world -> letter frame (em).
  Affine toLetter =
      (letter ? letter->WorldMatrix() : Affine{}).Inverse() * gameObject()->WorldMatrix();
  Rect r{-size.x / 2, -size.y / 2, size.x, size.y};
  float inv = 1.f / em;
  std::memset(s->pixels, 0, size_t(s->pitch) * h);
  // Row by row: the row is a line in the letter frame; where it crosses the region's edges
  // bounds the runs inside (even-odd), so only those pixels sample the glyph.
  std::vector<float> cuts;
  // Runs are widened by a pixel or two and taken at three heights around the row, so two
  // regions that share an edge leave no seam between their pieces; each pixel is sampled once.
  Rect ink = mask->ink;
  std::vector<std::pair<int, int>> runs;
  for (int y = 0; y < h; ++y) {
    auto* row = static_cast<uint8_t*>(s->pixels) + size_t(y) * s->pitch;
    Vec2 c0 = toLetter.Apply({r.x + 0.5f * r.w / w, r.y + r.h - (y + 0.5f) * r.h / h}) * inv;
    Vec2 c1 = toLetter.Apply({r.x + (w - 0.5f) * r.w / w, r.y + r.h - (y + 0.5f) * r.h / h}) * inv;
    Vec2 d = c1 - c0;  // pixel x from 0 to w - 1
    // The part of the row over the ink's box (Liang-Barsky), in pixels.
    // The step per pixel uses the row's whole span: `hi` narrows as each axis clips it.
    const float span = float(std::max(1, w - 1));
    float lo = 0, hi = span;
    bool over = true;
    for (int axis = 0; axis < 2 && over; ++axis) {
      float p0 = axis ? c0.y : c0.x, dp = (axis ? d.y : d.x) / span;
      float a = axis ? ink.y : ink.x, b = a + (axis ? ink.h : ink.w);
      if (std::fabs(dp) < 1e-12f) {
        over = p0 >= a && p0 <= b;
      } else {
        float t0 = (a - p0) / dp, t1 = (b - p0) / dp;
        if (t0 > t1) std::swap(t0, t1);
        lo = std::max(lo, t0), hi = std::min(hi, t1);
        over = lo <= hi;
      }
    }
    if (!over) continue;
    runs.clear();
    for (float sub : {-1.2f, 0.f, 1.2f}) {
      Vec2 p0 =
          toLetter.Apply({r.x + 0.5f * r.w / w, r.y + r.h - (y + 0.5f + sub) * r.h / h}) * inv;
      cuts.clear();
      for (size_t i = 0, j = region.size() - 1; i < region.size(); j = i++) {
        Vec2 a = region[j], b = region[i], e = b - a;
        float den = d.x * e.y - d.y * e.x;
        if (std::fabs(den) < 1e-12f) continue;
        Vec2 ap = a - p0;
        float t = (ap.x * e.y - ap.y * e.x) / den;  // along the row
        float u = (ap.x * d.y - ap.y * d.x) / den;  // along the edge
        if (u >= 0 && u < 1) cuts.push_back(t * (w - 1));
      }
      std::sort(cuts.begin(), cuts.end());
      for (size_t k = 0; k + 1 < cuts.size(); k += 2) {
        int x0 = std::max(int(std::ceil(lo)), int(std::ceil(cuts[k] - 1.5f)));
        int x1 = std::min(int(std::floor(hi)), int(std::floor(cuts[k + 1] + 1.5f)));
        if (x0 <= x1) runs.push_back({x0, x1});
      }
    }
    std::sort(runs.begin(), runs.end());
    int next = 0;  // first pixel not yet sampled in this row
    for (auto [x0, x1] : runs) {
      for (int x = std::max(x0, next); x <= x1 && x < w; ++x) {
        Vec2 p = c0 + d * (w > 1 ? float(x) / (w - 1) : 0.f);
        bool other = false;
        for (auto& poly : exclude) other = other || InsidePolygon(p, poly);
        if (other) continue;
        float a = mask->Coverage(p);
        if (a <= 0) continue;
        row[x * 4 + 0] = row[x * 4 + 1] = row[x * 4 + 2] = 255;
        row[x * 4 + 3] = uint8_t(std::lround(a * 255));
      }
      next = std::max(next, x1 + 1);
    }
  }
  auto img = std::make_shared<ImageAsset>();
  img->name = "glyph:" + glyph;
  img->surface = s;
  img->width = w;
  img->height = h;
  image = img;
}

void GlyphSprite::Draw(RenderContext& ctx) {
  Affine m = ctx.ObjectToScreen(*gameObject());
  float scale = std::sqrt(std::fabs(m.a * m.d - m.b * m.c));
  // Cut again only when the seen size changes by more than a tenth (a resized window).
  if (ctx.renderer.Text() && scale > 0 &&
      (!image || std::fabs(scale - cutScale_) > 0.1f * cutScale_))
    Cut(*ctx.renderer.Text(), scale);
  Sprite::Draw(ctx);
}

}  // namespace alefba
