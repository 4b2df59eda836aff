#include "engine/render/render.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>

#include "engine/text/text_shaper.h"

namespace alefba {

struct Renderer::CachedText {
  SDL_Texture* texture = nullptr;
  int w = 0, h = 0;
  ~CachedText() {
    if (texture) SDL_DestroyTexture(texture);
  }
};

Renderer::Renderer(SDL_Renderer* sdl, TextShaper* text) : sdl_(sdl), text_(text) {
  SDL_SetRenderDrawBlendMode(sdl_, SDL_BLENDMODE_BLEND);
}


int Renderer::Width() const {
  int w = 0, h = 0;
  SDL_GetRendererOutputSize(sdl_, &w, &h);
  return w;
}

int Renderer::Height() const {
  int w = 0, h = 0;
  SDL_GetRendererOutputSize(sdl_, &w, &h);
  return h;
}

void Renderer::Clear(Color c) {
  SDL_SetRenderDrawColor(sdl_, c.R8(), c.G8(), c.B8(), 255);
  SDL_RenderClear(sdl_);
}

namespace {
SDL_Vertex Vertex(const Affine& m, Vec2 local, Rect r, Color tint, bool flipX) {
  Vec2 s = m.Apply(local);
  float u = r.w != 0 ? (local.x - r.x) / r.w : 0;
  float v = r.h != 0 ? 1 - (local.y - r.y) / r.h : 0;
  if (flipX) u = 1 - u;
  // SDL refuses the whole geometry when a texture coordinate strays outside 0..1, and a point
  // computed on a rect's corner can be off by a rounding error.
  return {{s.x, s.y}, {tint.R8(), tint.G8(), tint.B8(), tint.A8()}, {Clamp01(u), Clamp01(v)}};
}

// Where the ray from the rect's centre at `angle` (radians, 0 = +x, counter-clockwise) leaves it.
Vec2 EdgePoint(Rect r, float angle) {
  Vec2 c{r.x + r.w / 2, r.y + r.h / 2};
  float dx = std::cos(angle), dy = std::sin(angle);
  float tx = std::fabs(dx) > 1e-6f ? (r.w / 2) / std::fabs(dx) : 1e9f;
  float ty = std::fabs(dy) > 1e-6f ? (r.h / 2) / std::fabs(dy) : 1e9f;
  float t = std::min(tx, ty);
  return {c.x + dx * t, c.y + dy * t};
}
}  // namespace

void Renderer::CopyRect(SDL_Texture* tex, const Affine& toScreen, Rect part, Rect whole, Color tint, bool flipX) {
  // Rectangles go through SDL's copy with rotation: exact on every renderer, where the software
  // renderer's textured triangles show seams.
  Vec2 p0 = toScreen.Apply({part.x, part.y});
  Vec2 ex = toScreen.Apply({part.x + part.w, part.y}) - p0;
  Vec2 ey = toScreen.Apply({part.x, part.y + part.h}) - p0;
  float w = ex.Length(), h = ey.Length();
  if (w < 0.01f || h < 0.01f) return;
  Vec2 c = p0 + (ex + ey) * 0.5f;
  double angle = std::atan2(ex.y, ex.x) * 180.0 / 3.14159265358979;
  bool mirrored = ex.x * ey.y - ex.y * ey.x > 0;  // local y up maps to screen y up
  SDL_FRect dst{c.x - w / 2, c.y - h / 2, w, h};
  int flip = (flipX ? SDL_FLIP_HORIZONTAL : 0) | (mirrored ? SDL_FLIP_VERTICAL : 0);
  if (!tex) {
    SDL_SetRenderDrawColor(sdl_, tint.R8(), tint.G8(), tint.B8(), tint.A8());
    if (std::fabs(angle) < 0.01) {
      SDL_RenderFillRectF(sdl_, &dst);
      return;
    }
    if (!white_) {
      SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, 1, 1, 32, SDL_PIXELFORMAT_RGBA32);
      SDL_FillRect(s, nullptr, 0xFFFFFFFF);
      white_ = SDL_CreateTextureFromSurface(sdl_, s);
      SDL_SetTextureBlendMode(white_, SDL_BLENDMODE_BLEND);
      SDL_FreeSurface(s);
    }
    tex = white_;
  }
  int tw = 0, th = 0;
  SDL_QueryTexture(tex, nullptr, nullptr, &tw, &th);
  float u0 = whole.w ? (part.x - whole.x) / whole.w : 0, u1 = whole.w ? (part.x + part.w - whole.x) / whole.w : 1;
  float v0 = whole.h ? 1 - (part.y + part.h - whole.y) / whole.h : 0, v1 = whole.h ? 1 - (part.y - whole.y) / whole.h : 1;
  if (flipX) std::swap(u0, u1), u0 = 1 - u0, u1 = 1 - u1;
  SDL_Rect src{int(std::lround(u0 * tw)), int(std::lround(v0 * th)), std::max(1, int(std::lround((u1 - u0) * tw))),
               std::max(1, int(std::lround((v1 - v0) * th)))};
  SDL_SetTextureColorMod(tex, tint.R8(), tint.G8(), tint.B8());
  SDL_SetTextureAlphaMod(tex, tint.A8());
  SDL_RenderCopyExF(sdl_, tex, &src, &dst, angle, nullptr, SDL_RendererFlip(flip));
}

void Renderer::DrawImage(const Affine& toScreen, Rect local, ImageAsset* image, Color tint,
                         const FillSpec& fill, bool flipX) {
  if (tint.a <= 0) return;
  SDL_Texture* tex = image ? image->Texture(sdl_) : nullptr;
  if (image && !tex) return;
  float amount = Clamp01(fill.amount);
  std::vector<SDL_Vertex> v;
  std::vector<int> idx;
  auto quad = [&](Rect q) { CopyRect(tex, toScreen, q, local, tint, flipX); };
  switch (fill.method) {
    case FillSpec::Method::None:
      quad(local);
      break;
    case FillSpec::Method::Horizontal:
      if (amount <= 0) return;
      if (fill.origin == FillSpec::Origin::Right)
        quad({local.x + local.w * (1 - amount), local.y, local.w * amount, local.h});
      else
        quad({local.x, local.y, local.w * amount, local.h});
      break;
    case FillSpec::Method::Vertical:
      if (amount <= 0) return;
      if (fill.origin == FillSpec::Origin::Top)
        quad({local.x, local.y + local.h * (1 - amount), local.w, local.h * amount});
      else
        quad({local.x, local.y, local.w, local.h * amount});
      break;
    case FillSpec::Method::Radial360: {
      if (amount <= 0) return;
      const float pi = 3.14159265358979f;
      float start = fill.origin == FillSpec::Origin::Bottom ? -pi / 2
                    : fill.origin == FillSpec::Origin::Right ? 0
                    : fill.origin == FillSpec::Origin::Top   ? pi / 2
                                                             : pi;
      float sweep = amount * 2 * pi * (fill.clockwise ? -1 : 1);
      // Cut the sweep at the rect's corners so every slice lies on one edge.
      Vec2 c{local.x + local.w / 2, local.y + local.h / 2};
      std::vector<float> angles{0};
      for (Vec2 corner : {Vec2{local.x, local.y}, Vec2{local.x + local.w, local.y},
                          Vec2{local.x + local.w, local.y + local.h}, Vec2{local.x, local.y + local.h}}) {
        float a = std::atan2(corner.y - c.y, corner.x - c.x) - start;
        for (int k = -2; k <= 2; ++k) {
          float t = (a + k * 2 * pi) / sweep;
          if (t > 0 && t < 1) angles.push_back(t);
        }
      }
      angles.push_back(1);
      std::sort(angles.begin(), angles.end());
      int centre = int(v.size());
      v.push_back(Vertex(toScreen, c, local, tint, flipX));
      for (size_t i = 0; i < angles.size(); ++i)
        v.push_back(Vertex(toScreen, EdgePoint(local, start + sweep * angles[i]), local, tint, flipX));
      for (size_t i = 0; i + 1 < angles.size(); ++i) {
        idx.push_back(centre);
        idx.push_back(centre + 1 + int(i));
        idx.push_back(centre + 2 + int(i));
      }
      break;
    }
  }
  if (!v.empty()) SDL_RenderGeometry(sdl_, tex, v.data(), int(v.size()), idx.data(), int(idx.size()));
}

VideoTexture::~VideoTexture() {
  if (texture_) SDL_DestroyTexture(texture_);
}

bool VideoTexture::Upload(SDL_Renderer* renderer, int width, int height,
                          const std::function<void(uint8_t* pixels, int pitch)>& fill) {
  if (!renderer || width <= 0 || height <= 0) return false;
  if (!texture_ || owner_ != renderer || width_ != width || height_ != height) {
    if (texture_) SDL_DestroyTexture(texture_);
    texture_ = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_STREAMING, width, height);
    owner_ = renderer;
    width_ = width;
    height_ = height;
    filled_ = false;
    if (!texture_) return false;
    SDL_SetTextureBlendMode(texture_, SDL_BLENDMODE_BLEND);
    SDL_SetTextureScaleMode(texture_, SDL_ScaleModeLinear);
  }
  void* pixels = nullptr;
  int pitch = 0;
  if (SDL_LockTexture(texture_, nullptr, &pixels, &pitch) != 0) return false;
  fill(static_cast<uint8_t*>(pixels), pitch);
  SDL_UnlockTexture(texture_);
  filled_ = true;
  return true;
}

void Renderer::DrawVideo(const Affine& toScreen, Rect local, const VideoTexture& video, Color tint) {
  if (tint.a <= 0 || !video.ReadyFor(sdl_)) return;
  CopyRect(video.texture_, toScreen, local, local, tint, false);
}

void Renderer::DrawPolyline(const Affine& toScreen, const std::vector<Vec2>& points, float width,
                            Color color, bool loop) {
  if (points.size() < 2 || color.a <= 0) return;
  std::vector<SDL_Vertex> v;
  std::vector<int> idx;
  SDL_Color col{color.R8(), color.G8(), color.B8(), color.A8()};
  float hw = std::max(0.5f, width / 2);
  auto segment = [&](Vec2 a, Vec2 b) {
    Vec2 d = b - a;
    float len = d.Length();
    if (len < 1e-4f) return;
    Vec2 n{-d.y / len * hw, d.x / len * hw};
    Vec2 e{d.x / len * hw, d.y / len * hw};  // square caps hide the seams between segments
    int base = int(v.size());
    for (Vec2 p : {a - e + n, b + e + n, b + e - n, a - e - n}) v.push_back({{p.x, p.y}, col, {0, 0}});
    for (int i : {0, 1, 2, 0, 2, 3}) idx.push_back(base + i);
  };
  std::vector<Vec2> s;
  for (Vec2 p : points) s.push_back(toScreen.Apply(p));
  for (size_t i = 0; i + 1 < s.size(); ++i) segment(s[i], s[i + 1]);
  if (loop) segment(s.back(), s.front());
  if (!v.empty()) SDL_RenderGeometry(sdl_, nullptr, v.data(), int(v.size()), idx.data(), int(idx.size()));
}

Renderer::~Renderer() {
  textCache_.clear();
  if (white_) SDL_DestroyTexture(white_);
}

void Renderer::DrawText(const Affine& toScreen, const std::string& text, const TextStyle& style,
                        float unitsPerPixel, Color color, Vec2 pivot) {
  if (!text_ || text.empty() || color.a <= 0) return;
  // Rasterise at sizes in steps of about 6 %, scaling the bitmap the rest of the way, so a text
  // that grows and shrinks in an animation is not rasterised anew every frame.
  if (style.pixelSize > 0) {
    float step = std::pow(1.06f, std::round(std::log(style.pixelSize) / std::log(1.06f)));
    TextStyle quantised = style;
    quantised.pixelSize = step;
    quantised.maxWidth = style.maxWidth * step / style.pixelSize;
    if (std::fabs(step - style.pixelSize) > 1e-3f) {
      DrawText(toScreen, text, quantised, unitsPerPixel * style.pixelSize / step, color, pivot);
      return;
    }
  }
  std::string key = text + '\x1f' + std::to_string(int(style.pixelSize * 4)) + '\x1f' +
                    std::to_string(style.bold) + std::to_string(style.shape) +
                    std::to_string(int(style.align)) + '\x1f' + std::to_string(int(style.maxWidth));
  auto it = textCache_.find(key);
  if (it == textCache_.end()) {
    if (textCache_.size() > 512) textCache_.clear();  // texts change rarely; a full reset is fine
    TextBitmap bmp = text_->Render(text, style);
    auto cached = std::make_unique<CachedText>();
    if (bmp.width > 0 && bmp.height > 0) {
      SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, bmp.width, bmp.height, 32, SDL_PIXELFORMAT_RGBA32);
      for (int y = 0; y < bmp.height; ++y) {
        auto* row = reinterpret_cast<uint8_t*>(s->pixels) + y * s->pitch;
        for (int x = 0; x < bmp.width; ++x) {
          row[x * 4 + 0] = row[x * 4 + 1] = row[x * 4 + 2] = 255;
          row[x * 4 + 3] = bmp.alpha[size_t(y) * bmp.width + x];
        }
      }
      cached->texture = SDL_CreateTextureFromSurface(sdl_, s);
      SDL_SetTextureBlendMode(cached->texture, SDL_BLENDMODE_BLEND);
      SDL_SetTextureScaleMode(cached->texture, SDL_ScaleModeLinear);
      cached->w = bmp.width;
      cached->h = bmp.height;
      SDL_FreeSurface(s);
    }
    it = textCache_.emplace(key, std::move(cached)).first;
  }
  CachedText& ct = *it->second;
  if (!ct.texture) return;
  float w = ct.w * unitsPerPixel, h = ct.h * unitsPerPixel;
  Rect r{-pivot.x * w, -pivot.y * h, w, h};
  CopyRect(ct.texture, toScreen, r, r, color, false);
}

}  // namespace alefba
