#include "engine/render/render.h"

#include <SDL.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>

#include "engine/render/blit.h"
#include "engine/render/frame_budget.h"
#include "engine/render/safe_geometry.h"
#include "engine/text/text_shaper.h"

namespace alefba {

namespace {
std::atomic<uint64_t> nextSerial{1ull << 62};  // apart from the pictures' serials
}  // namespace

struct Renderer::CachedText {
  SDL_Texture* texture = nullptr;
  std::vector<uint32_t> pixels;  // made before there was a screen, until it becomes a texture
  int w = 0, h = 0;
  uint64_t serial = nextSerial++;
  int64_t last = 0;  // the frame that last drew it
  ~CachedText() {
    if (texture) SDL_DestroyTexture(texture);
  }
};

// Where a draw takes its pixels: a texture of a known size, or none (a solid colour).
struct Renderer::Source {
  ImageAsset* image = nullptr;  // resampled to the drawn size when set
  SDL_Texture* texture = nullptr;
  int w = 0, h = 0;
  uint64_t serial = 0;
  bool opaque = false;
  SDL_Rect trim{0, 0, -1, -1};  // the part not fully transparent; w < 0 when unknown
};

// One draw of a frame, as SDL will be asked for it, with the screen pixels it covers.
struct Renderer::Command {
  enum class Kind : uint8_t { Fill, Copy, CopyEx, Geometry } kind = Kind::Fill;
  uint8_t r = 255, g = 255, b = 255, a = 255;
  bool blend = true;
  int flip = 0;
  SDL_Texture* texture = nullptr;  // only run in the frame that gathered it
  uint64_t serial = 0;
  SDL_Rect src{0, 0, 0, 0};
  SDL_FRect dst{0, 0, 0, 0};
  double angle = 0;
  uint32_t firstVertex = 0, vertices = 0, firstIndex = 0, indices = 0;
  SDL_Rect clip{0, 0, 0, 0};
  SDL_Rect bounds{0, 0, 0, 0};
  Turned* turned = nullptr;  // software: the kept turn of this draw
};

struct Renderer::Gathered {
  std::vector<Command> commands;
  std::vector<SDL_Vertex> vertices;
  std::vector<int> indices;
  int w = 0, h = 0;
  void Reset(int width, int height) {
    commands.clear();
    vertices.clear();
    indices.clear();
    w = width;
    h = height;
  }
};

namespace {
bool SameRect(const SDL_Rect& a, const SDL_Rect& b) {
  return a.x == b.x && a.y == b.y && a.w == b.w && a.h == b.h;
}

SDL_Rect Intersect(const SDL_Rect& a, const SDL_Rect& b) {
  int x0 = std::max(a.x, b.x), y0 = std::max(a.y, b.y);
  int x1 = std::min(a.x + a.w, b.x + b.w), y1 = std::min(a.y + a.h, b.y + b.h);
  return {x0, y0, std::max(0, x1 - x0), std::max(0, y1 - y0)};
}

SDL_Rect Union(const SDL_Rect& a, const SDL_Rect& b) {
  if (a.w <= 0 || a.h <= 0) return b;
  if (b.w <= 0 || b.h <= 0) return a;
  int x0 = std::min(a.x, b.x), y0 = std::min(a.y, b.y);
  int x1 = std::max(a.x + a.w, b.x + b.w), y1 = std::max(a.y + a.h, b.y + b.h);
  return {x0, y0, x1 - x0, y1 - y0};
}

long Area(const SDL_Rect& r) { return long(std::max(0, r.w)) * std::max(0, r.h); }

// The whole pixels a float box touches.
SDL_Rect Cover(float x0, float y0, float x1, float y1) {
  int ix0 = int(std::floor(x0)), iy0 = int(std::floor(y0));
  return {ix0, iy0, int(std::ceil(x1)) - ix0, int(std::ceil(y1)) - iy0};
}
}  // namespace

struct Renderer::Turned {
  SDL_Texture* texture = nullptr;
  int w = 0, h = 0;
  int64_t last = 0;     // the frame that last gathered it
  bool steady = false;  // gathered in two frames running
  ~Turned() {
    if (texture) SDL_DestroyTexture(texture);
  }
};

Renderer::Renderer(SDL_Renderer* sdl, TextShaper* text, uint32_t screenFormat, SDL_Surface* screen)
    : Renderer(text, 0, 0) {
  Attach(sdl, screenFormat, screen);
}

Renderer::Renderer(TextShaper* text, int width, int height)
    : sdl_(nullptr),
      text_(text),
      frame_(std::make_unique<Gathered>()),
      last_(std::make_unique<Gathered>()),
      aheadW_(width),
      aheadH_(height) {
  // Most screens: X11 and Wayland at 24 bits. A guess that misses costs a conversion.
  screenFormat_ = SDL_PIXELFORMAT_RGB888;
}

void Renderer::Attach(SDL_Renderer* sdl, uint32_t screenFormat, SDL_Surface* screen) {
  sdl_ = sdl;
  screen_ = screen;
  valid_ = false;
  SDL_SetRenderDrawBlendMode(sdl_, SDL_BLENDMODE_BLEND);
  SDL_RendererInfo info;
  if (SDL_GetRendererInfo(sdl_, &info) == 0)
    keepsPixels_ = (info.flags & SDL_RENDERER_SOFTWARE) != 0;
  screenFormat_ = screenFormat;
  if (SDL_Window* window = SDL_RenderGetWindow(sdl_); window && !screenFormat_) {
    SDL_Surface* surface = keepsPixels_ ? SDL_GetWindowSurface(window) : nullptr;
    screenFormat_ = surface ? surface->format->format : SDL_GetWindowPixelFormat(window);
  }
  // Formats with alpha or of other sizes gain nothing over the pictures' own.
  if (SDL_ISPIXELFORMAT_ALPHA(screenFormat_) || SDL_BYTESPERPIXEL(screenFormat_) != 4)
    screenFormat_ = 0;
}

int Renderer::Width() const {
  int w = aheadW_, h = aheadH_;
  if (sdl_) SDL_GetRendererOutputSize(sdl_, &w, &h);
  return w;
}

int Renderer::Height() const {
  int w = aheadW_, h = aheadH_;
  if (sdl_) SDL_GetRendererOutputSize(sdl_, &w, &h);
  return h;
}

SDL_Texture* Renderer::White() {
  if (!white_ && sdl_) {
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, 1, 1, 32, SDL_PIXELFORMAT_ARGB8888);
    SDL_FillRect(s, nullptr, 0xFFFFFFFF);
    white_ = SDL_CreateTextureFromSurface(sdl_, s);
    SDL_SetTextureBlendMode(white_, SDL_BLENDMODE_BLEND);
    SDL_FreeSurface(s);
  }
  return white_;
}

void Renderer::SetClip(const Rect* r) {
  clipOn_ = r != nullptr;
  if (r) {
    clip_[0] = int(std::lround(r->x));
    clip_[1] = int(std::lround(r->y));
    clip_[2] = int(std::lround(r->w));
    clip_[3] = int(std::lround(r->h));
  }
  if (!gathering_ && sdl_) {
    SDL_Rect c{clip_[0], clip_[1], clip_[2], clip_[3]};
    SDL_RenderSetClipRect(sdl_, clipOn_ ? &c : nullptr);
  }
}

void Renderer::Clear(Color c) {
  if (!gathering_) {
    if (!sdl_) return;
    SDL_SetRenderDrawColor(sdl_, c.R8(), c.G8(), c.B8(), 255);
    SDL_RenderClear(sdl_);
    return;
  }
  Command cmd;
  cmd.kind = Command::Kind::Fill;
  cmd.r = c.R8(), cmd.g = c.G8(), cmd.b = c.B8(), cmd.a = 255;
  cmd.blend = false;
  cmd.dst = {0, 0, float(outW_), float(outH_)};
  cmd.bounds = {0, 0, outW_, outH_};
  bool wasClipped = clipOn_;
  clipOn_ = false;  // a clear covers the whole screen
  Add(cmd);
  clipOn_ = wasClipped;
}

// Making textures and texts may take this much of a frame the window loop shows; the rest
// waits for the next frame (a scene change), which keeps every frame short.
constexpr double kMakingBudgetSeconds = 0.012;

void Renderer::BeginFrame() {
  // A window's frames, its first too, hand their pictures to the preparer threads: the first
  // is then drawn again once they are ready (WaitForPreparedPictures), sooner than one thread
  // making them one after another.
  frame_budget::Start(skipUnchanged_ ? kMakingBudgetSeconds : 0);
  gathering_ = true;
  ++frameCount_;
  outW_ = aheadW_, outH_ = aheadH_;
  if (sdl_) SDL_GetRendererOutputSize(sdl_, &outW_, &outH_);
  frame_->Reset(outW_, outH_);
  clipOn_ = false;
  stats_ = {};
}

SDL_Rect Renderer::CurrentClip() {
  if (!gathering_ && sdl_) SDL_GetRendererOutputSize(sdl_, &outW_, &outH_);
  SDL_Rect screen{0, 0, outW_, outH_};
  return clipOn_ ? Intersect(SDL_Rect{clip_[0], clip_[1], clip_[2], clip_[3]}, screen) : screen;
}

// Culls what is off screen or clipped away, and keeps the rest for EndFrame.
void Renderer::Add(Command& c) {
  if (!gathering_ && !sdl_) return;
  c.clip = CurrentClip();
  c.bounds = Intersect(c.bounds, c.clip);
  if (c.bounds.w <= 0 || c.bounds.h <= 0) {
    ++stats_.culled;
    return;
  }
  if (!gathering_) {
    Run(c, *frame_, nullptr);
    frame_->vertices.clear();
    frame_->indices.clear();
    return;
  }
  frame_->commands.push_back(c);
}

void Renderer::Run(const Command& c, const Gathered& g, const SDL_Rect* area) {
  SDL_Rect clip = area ? Intersect(c.clip, *area) : c.clip;
  if (clip.w <= 0 || clip.h <= 0) return;
  SDL_RenderSetClipRect(sdl_, &clip);
  ++stats_.drawn;
  switch (c.kind) {
    case Command::Kind::Fill:
      SDL_SetRenderDrawBlendMode(sdl_, c.blend ? SDL_BLENDMODE_BLEND : SDL_BLENDMODE_NONE);
      SDL_SetRenderDrawColor(sdl_, c.r, c.g, c.b, c.a);
      SDL_RenderFillRectF(sdl_, &c.dst);
      SDL_SetRenderDrawBlendMode(sdl_, SDL_BLENDMODE_BLEND);
      break;
    case Command::Kind::Copy:
    case Command::Kind::CopyEx:
      SDL_SetTextureBlendMode(c.texture, c.blend ? SDL_BLENDMODE_BLEND : SDL_BLENDMODE_NONE);
      SDL_SetTextureColorMod(c.texture, c.r, c.g, c.b);
      SDL_SetTextureAlphaMod(c.texture, c.a);
      if (c.angle == 0 && (c.flip == 0 || c.flip == SDL_FLIP_HORIZONTAL) && OwnCopy(c, clip)) break;
      if (c.kind == Command::Kind::Copy && c.flip == 0) {
        SDL_RenderCopyF(sdl_, c.texture, &c.src, &c.dst);
      } else {
        SDL_Rect box;
        if (SDL_Texture* t = keepsPixels_ && c.angle != 0 ? TurnedCopy(c, &box) : nullptr) {
          Command turned = c;
          turned.kind = Command::Kind::Copy;
          turned.texture = t;
          turned.flip = 0;
          turned.angle = 0;
          turned.blend = true;
          turned.src = {0, 0, box.w, box.h};
          turned.dst = {float(box.x), float(box.y), float(box.w), float(box.h)};
          if (OwnCopy(turned, clip)) break;
          SDL_RenderSetClipRect(sdl_, &clip);
          SDL_SetTextureColorMod(t, c.r, c.g, c.b);
          SDL_SetTextureAlphaMod(t, c.a);
          SDL_RenderCopy(sdl_, t, nullptr, &box);
        } else {
          SDL_RenderCopyExF(sdl_, c.texture, &c.src, &c.dst, c.angle, nullptr,
                            SDL_RendererFlip(c.flip));
        }
      }
      break;
    case Command::Kind::Geometry:
      SDL_RenderGeometry(sdl_, c.texture, g.vertices.data() + c.firstVertex, int(c.vertices),
                         g.indices.data() + c.firstIndex, int(c.indices));
      break;
  }
}

SDL_Surface* Renderer::ScreenSurface() {
  if (!keepsPixels_) return nullptr;
  if (SDL_Window* window = SDL_RenderGetWindow(sdl_)) return SDL_GetWindowSurface(window);
  return screen_;
}

// An unscaled copy onto the software renderer's screen, blended by hand; false when it is not
// one (SDL draws it).
bool Renderer::OwnCopy(const Command& c, const SDL_Rect& clip) {
  if (!keepsPixels_ || c.dst.w != float(c.src.w) || c.dst.h != float(c.src.h) ||
      c.dst.x != std::floor(c.dst.x) || c.dst.y != std::floor(c.dst.y) || SDL_GetRenderTarget(sdl_))
    return false;
  SDL_Surface* screen = ScreenSurface();
  if (!screen || SDL_MUSTLOCK(screen) || screen->w != outW_ || screen->h != outH_) return false;
  uint32_t screenFormat = screen->format->format;
  if (screenFormat != SDL_PIXELFORMAT_RGB888 && screenFormat != SDL_PIXELFORMAT_ARGB8888)
    return false;
  Uint32 format = 0;
  int access = 0, tw = 0, th = 0;
  if (SDL_QueryTexture(c.texture, &format, &access, &tw, &th) != 0 ||
      access != SDL_TEXTUREACCESS_STREAMING ||
      (format != SDL_PIXELFORMAT_ARGB8888 && format != SDL_PIXELFORMAT_RGB888))
    return false;
  if (c.src.x < 0 || c.src.y < 0 || c.src.x + c.src.w > tw || c.src.y + c.src.h > th) return false;
  void* pixels = nullptr;
  int pitch = 0;
  if (SDL_LockTexture(c.texture, nullptr, &pixels, &pitch) != 0) return false;
  SDL_RenderFlush(sdl_);  // what SDL was asked to draw before lands first
  const SDL_Rect at{int(c.dst.x), int(c.dst.y), c.src.w, c.src.h};
  const SDL_Rect to = Intersect(Intersect(at, clip), SDL_Rect{0, 0, screen->w, screen->h});
  if (to.w > 0 && to.h > 0) {
    BlitPixels b;
    b.srcPitch = pitch / 4;
    // Mirrored, the columns kept are those at the other end of the source.
    b.flipX = c.flip == SDL_FLIP_HORIZONTAL;
    int skipX = b.flipX ? (at.x + at.w) - (to.x + to.w) : to.x - at.x;
    b.src = static_cast<const uint32_t*>(pixels) +
            size_t(c.src.y + to.y - at.y) * size_t(b.srcPitch) + size_t(c.src.x + skipX);
    b.dstPitch = screen->pitch / 4;
    b.dst =
        static_cast<uint32_t*>(screen->pixels) + size_t(to.y) * size_t(b.dstPitch) + size_t(to.x);
    b.w = to.w, b.h = to.h;
    b.r = c.r, b.g = c.g, b.b = c.b, b.a = c.a;
    b.blend = c.blend;
    b.srcOpaque = format == SDL_PIXELFORMAT_RGB888;
    b.dstAlpha = screenFormat == SDL_PIXELFORMAT_ARGB8888;
    Blit(b);
  }
  SDL_UnlockTexture(c.texture);
  return true;
}

bool Renderer::EndFrame() {
  gathering_ = false;
  if (!sdl_) {  // a frame ahead of its screen: what it asked for is being made
    frame_budget::Start(0);
    lastDrew_ = false;
    return false;
  }
  if (frame_budget::AnyDeferred()) {
    // Not whole: nothing is drawn, the screen keeps the last frame, and the next frame is
    // drawn whole once everything in it is made.
    frame_budget::Start(0);
    stats_.commands = int(frame_->commands.size());
    valid_ = false;
    lastDrew_ = false;
    return false;
  }
  frame_budget::Start(0);
  Gathered& now = *frame_;
  Gathered& before = *last_;
  stats_.commands = int(now.commands.size());
  auto same = [&](const Command& a, const Command& b) {
    if (a.kind != b.kind || a.r != b.r || a.g != b.g || a.b != b.b || a.a != b.a ||
        a.blend != b.blend || a.flip != b.flip || a.serial != b.serial || a.angle != b.angle ||
        !SameRect(a.src, b.src) || !SameRect(a.clip, b.clip) || !SameRect(a.bounds, b.bounds) ||
        a.dst.x != b.dst.x || a.dst.y != b.dst.y || a.dst.w != b.dst.w || a.dst.h != b.dst.h ||
        a.vertices != b.vertices || a.indices != b.indices)
      return false;
    if (a.kind != Command::Kind::Geometry) return true;
    return std::memcmp(now.vertices.data() + a.firstVertex, before.vertices.data() + b.firstVertex,
                       sizeof(SDL_Vertex) * a.vertices) == 0 &&
           std::memcmp(now.indices.data() + a.firstIndex, before.indices.data() + b.firstIndex,
                       sizeof(int) * a.indices) == 0;
  };
  // What changed: a run of commands in the middle (those before and after it are the same as
  // the frame before), or, when the count holds, the commands that differ in place.
  std::vector<SDL_Rect> changed;
  bool whole = !valid_ || now.w != before.w || now.h != before.h;
  if (!whole) {
    size_t n = now.commands.size(), m = before.commands.size();
    if (n == m) {
      for (size_t i = 0; i < n; ++i)
        if (!same(now.commands[i], before.commands[i])) {
          changed.push_back(now.commands[i].bounds);
          changed.push_back(before.commands[i].bounds);
        }
    } else {
      size_t head = 0;
      while (head < n && head < m && same(now.commands[head], before.commands[head])) ++head;
      size_t tail = 0;
      while (tail < n - head && tail < m - head &&
             same(now.commands[n - 1 - tail], before.commands[m - 1 - tail]))
        ++tail;
      for (size_t i = head; i < n - tail; ++i) changed.push_back(now.commands[i].bounds);
      for (size_t i = head; i < m - tail; ++i) changed.push_back(before.commands[i].bounds);
    }
  }
  // Renderers whose screen does not keep its pixels draw whole frames; and until the loop skips
  // presenting unchanged frames, every frame.
  if (!keepsPixels_ && !changed.empty()) whole = true;
  if (!keepsPixels_ && !skipUnchanged_) whole = true;

  std::vector<SDL_Rect> areas;
  const SDL_Rect screen{0, 0, now.w, now.h};
  if (whole) {
    areas.push_back(screen);
  } else {
    // Each changed box is drawn again on its own, from the bottom up, so boxes may overlap;
    // a box inside another, or mostly over it, joins it.
    for (const SDL_Rect& r : changed) {
      SDL_Rect box = Intersect(r, screen);
      if (box.w <= 0 || box.h <= 0) continue;
      for (bool merged = true; merged;) {
        merged = false;
        for (size_t i = 0; i < areas.size(); ++i) {
          long common = Area(Intersect(areas[i], box));
          if (common * 2 > std::min(Area(areas[i]), Area(box))) {
            box = Union(areas[i], box);
            areas.erase(areas.begin() + long(i));
            merged = true;
            break;
          }
        }
      }
      areas.push_back(box);
    }
    long total = 0;
    for (const SDL_Rect& a : areas) total += Area(a);
    if (total * 10 > Area(screen) * 7) areas.assign(1, screen);
  }
  for (const SDL_Rect& area : areas) {
    stats_.dirtyPixels += Area(area);
    // What lies under an opaque copy that covers the whole area is not drawn.
    size_t from = 0;
    for (size_t i = now.commands.size(); i-- > 0;) {
      const Command& c = now.commands[i];
      if (!c.blend && c.kind != Command::Kind::Geometry && c.kind != Command::Kind::CopyEx &&
          Area(Intersect(Intersect(c.bounds, c.clip), area)) == Area(area)) {
        from = i;
        break;
      }
    }
    for (size_t i = from; i < now.commands.size(); ++i)
      if (const Command& c = now.commands[i]; Area(Intersect(c.bounds, area)) > 0)
        Run(c, now, whole ? nullptr : &area);
  }
  SDL_RenderSetClipRect(sdl_, nullptr);
  // Turns unused for a while go; a sway comes back to its angles within a few seconds. When
  // many are kept (scene after scene of swaying buttons), those not drawn lately go at once.
  if (frameCount_ % 60 == 0) {
    size_t bytes = 0;
    for (const auto& [key, t] : turned_) bytes += size_t(t->w) * size_t(t->h) * 4;
    constexpr size_t kKeptTurnBytes = 16u << 20;
    int64_t unused = bytes > kKeptTurnBytes ? 30 : 600;
    for (auto it = turned_.begin(); it != turned_.end();)
      it = it->second->last < frameCount_ - unused ? turned_.erase(it) : std::next(it);
    // Texts of scenes left behind go too (a lesson's texts once the menu is back).
    for (auto it = textCache_.begin(); it != textCache_.end();)
      it = it->second->last < frameCount_ - 600 ? textCache_.erase(it) : std::next(it);
  }
  valid_ = true;
  lastDrew_ = !areas.empty();
  drawnAreas_ = areas;
  std::swap(frame_, last_);
  return lastDrew_;
}

Renderer::Turned* Renderer::Turn(const Command& c) {
  char key[160];
  std::snprintf(key, sizeof key, "%llu %d %d %d %d %.3f %.3f %.4f %d", (unsigned long long)c.serial,
                c.src.x, c.src.y, c.src.w, c.src.h, c.dst.w, c.dst.h, c.angle, c.flip);
  auto [at, fresh] = turned_.try_emplace(key);
  if (fresh) at->second = std::make_unique<Turned>();
  Turned& t = *at->second;
  if (t.last != frameCount_) t.steady = !fresh && t.last == frameCount_ - 1;
  t.last = frameCount_;
  // A window's frame makes the turns it shows within its making time, held or not: SDL turning
  // a picture where it is drawn costs more than making the turn, and dozens of swaying parts
  // stepping together held frames for 50 to 200 ms. Past the making time the frame waits, as
  // for pictures, and the next one makes the rest.
  if (!t.texture && frame_budget::Limited() && c.texture) {
    if (frame_budget::Spent())
      frame_budget::Deferred();
    else
      MakeTurn(c, t);  // one SDL cannot make is turned where drawn
  }
  return &t;
}

bool Renderer::MakeTurn(const Command& c, Turned& t) {
  double r = c.angle * 3.14159265358979 / 180;
  double cw = std::fabs(std::cos(r)), sw = std::fabs(std::sin(r));
  // Even sizes, so that the turn's middle falls on the same whole pixel as the draw's.
  t.w = (int(std::ceil(c.dst.w * cw + c.dst.h * sw)) + 3) / 2 * 2;
  t.h = (int(std::ceil(c.dst.w * sw + c.dst.h * cw)) + 3) / 2 * 2;
  t.texture = SDL_CreateTexture(sdl_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET, t.w, t.h);
  if (!t.texture) return false;
  SDL_Texture* before = SDL_GetRenderTarget(sdl_);
  SDL_SetRenderTarget(sdl_, t.texture);
  SDL_SetRenderDrawBlendMode(sdl_, SDL_BLENDMODE_NONE);
  SDL_SetRenderDrawColor(sdl_, 0, 0, 0, 0);
  SDL_RenderClear(sdl_);
  SDL_SetRenderDrawBlendMode(sdl_, SDL_BLENDMODE_BLEND);
  SDL_BlendMode mode;
  SDL_GetTextureBlendMode(c.texture, &mode);
  SDL_SetTextureBlendMode(c.texture, SDL_BLENDMODE_NONE);
  SDL_SetTextureColorMod(c.texture, 255, 255, 255);
  SDL_SetTextureAlphaMod(c.texture, 255);
  SDL_FRect at{(t.w - c.dst.w) / 2, (t.h - c.dst.h) / 2, c.dst.w, c.dst.h};
  SDL_RenderCopyExF(sdl_, c.texture, &c.src, &at, c.angle, nullptr, SDL_RendererFlip(c.flip));
  // Kept as a streaming texture, which copies read by hand (Blit).
  std::vector<uint32_t> pixels(size_t(t.w) * size_t(t.h));
  if (SDL_RenderReadPixels(sdl_, nullptr, SDL_PIXELFORMAT_ARGB8888, pixels.data(), t.w * 4) == 0)
    if (SDL_Texture* kept = SDL_CreateTexture(sdl_, SDL_PIXELFORMAT_ARGB8888,
                                              SDL_TEXTUREACCESS_STREAMING, t.w, t.h)) {
      SDL_UpdateTexture(kept, nullptr, pixels.data(), t.w * 4);
      SDL_DestroyTexture(t.texture);
      t.texture = kept;
    }
  SDL_SetRenderTarget(sdl_, before);
  SDL_SetTextureBlendMode(c.texture, mode);
  SDL_SetTextureBlendMode(t.texture, SDL_BLENDMODE_BLEND);
  return true;
}

SDL_Texture* Renderer::TurnedCopy(const Command& c, SDL_Rect* box) {
  if (!c.turned) return nullptr;
  Turned& t = *c.turned;
  if (!t.texture) {
    if (!t.steady) return nullptr;  // turning now and then (an animation): turned where drawn
    if (frame_budget::Spent() || !MakeTurn(c, t)) return nullptr;
  }
  float cx = c.dst.x + c.dst.w / 2, cy = c.dst.y + c.dst.h / 2;
  *box = {int(std::lround(cx - t.w / 2.f)), int(std::lround(cy - t.h / 2.f)), t.w, t.h};
  return t.texture;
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

void Renderer::CopyRect(const Source& from, const Affine& toScreen, Rect part, Rect whole,
                        Color tint, bool flipX, const Rect* uv, bool ownSize) {
  // Rectangles go through SDL's copies, exact on every renderer, where the software renderer's
  // textured triangles show seams. Unturned ones take the plain copy, snapped to whole pixels,
  // from a texture of the size drawn: the software renderer's fastest path.
  Vec2 p0 = toScreen.Apply({part.x, part.y});
  Vec2 ex = toScreen.Apply({part.x + part.w, part.y}) - p0;
  Vec2 ey = toScreen.Apply({part.x, part.y + part.h}) - p0;
  float w = ex.Length(), h = ey.Length();
  if (w < 0.01f || h < 0.01f) return;
  Vec2 c = p0 + (ex + ey) * 0.5f;
  double angle = std::atan2(ex.y, ex.x) * 180.0 / 3.14159265358979;
  bool mirrored = ex.x * ey.y - ex.y * ey.x > 0;  // local y up maps to screen y up
  int flip = (flipX ? SDL_FLIP_HORIZONTAL : 0) | (mirrored ? SDL_FLIP_VERTICAL : 0);
  bool turned = std::fabs(angle) >= 0.01;
  Command cmd;
  cmd.r = tint.R8(), cmd.g = tint.G8(), cmd.b = tint.B8(), cmd.a = tint.A8();
  if (!turned) {
    // Axis-aligned: whole pixels, so what is drawn is what the bounds say.
    float x0 = std::round(c.x - w / 2), y0 = std::round(c.y - h / 2);
    float x1 = std::round(c.x + w / 2), y1 = std::round(c.y + h / 2);
    if (x1 <= x0 || y1 <= y0) return;
    cmd.dst = {x0, y0, x1 - x0, y1 - y0};
    cmd.bounds = {int(x0), int(y0), int(x1 - x0), int(y1 - y0)};
  } else {
    if (keepsPixels_) {
      // In software a turned picture is turned once per angle and kept (TurnedCopy): angles
      // step so that the corners move by at most half a pixel, and the centre sits on a whole
      // pixel, so a slow sway reuses its turns and holds still between steps. Steps are powers
      // of two of a degree, cut towards zero: a coarse step's edge is also a fine one's, so the
      // parts of one swaying thing (badge, number, lock) step in the same frames and its area
      // is drawn again once per step, not once per part.
      w = std::round(w * 8) / 8, h = std::round(h * 8) / 8;  // float noise of the turn
      double fine = 0.5 / std::max(1.0, 0.5 * std::sqrt(double(w) * w + double(h) * h)) * 180.0 /
                    3.14159265358979;
      double step = std::exp2(std::floor(std::log2(fine)));
      angle = std::trunc(angle / step) * step;
      c = {std::round(c.x), std::round(c.y)};
    }
    cmd.dst = {c.x - w / 2, c.y - h / 2, w, h};
    double r = angle * 3.14159265358979 / 180;
    float cs = float(std::fabs(std::cos(r))), sn = float(std::fabs(std::sin(r)));
    float hw = (w * cs + h * sn) / 2, hh = (w * sn + h * cs) / 2;
    cmd.bounds = Cover(c.x - hw - 2, c.y - hh - 2, c.x + hw + 2, c.y + hh + 2);
  }
  cmd.angle = turned ? angle : 0;
  if (!from.texture && !from.image) {
    if (!turned) {
      cmd.kind = Command::Kind::Fill;
      cmd.blend = cmd.a < 255;
      Add(cmd);
      return;
    }
    cmd.texture = White();
    cmd.serial = 1;
    cmd.kind = Command::Kind::CopyEx;
    cmd.flip = flip;
    cmd.src = {0, 0, 1, 1};
    if (keepsPixels_ && gathering_) cmd.turned = Turn(cmd);
    Add(cmd);
    return;
  }
  // The part of the texture shown, as 0..1 of it.
  float u0 = whole.w ? (part.x - whole.x) / whole.w : 0,
        u1 = whole.w ? (part.x + part.w - whole.x) / whole.w : 1;
  float v0 = whole.h ? 1 - (part.y + part.h - whole.y) / whole.h : 0,
        v1 = whole.h ? 1 - (part.y - whole.y) / whole.h : 1;
  if (flipX) std::swap(u0, u1), u0 = 1 - u0, u1 = 1 - u1;
  if (uv) u0 = uv->x, u1 = uv->x + uv->w, v0 = uv->y, v1 = uv->y + uv->h;
  Source tex = from;
  if (from.image) {
    // The texture whose part shown is the size drawn; culled draws make none.
    if (Area(Intersect(cmd.bounds, CurrentClip())) <= 0) {
      ++stats_.culled;
      return;
    }
    float du = std::max(1e-4f, u1 - u0), dv = std::max(1e-4f, v1 - v0);
    int fullW = int(std::lround(cmd.dst.w / du)), fullH = int(std::lround(cmd.dst.h / dv));
    if (turned) fullW = int(std::lround(w / du)), fullH = int(std::lround(h / dv));
    if (!sdl_) {
      from.image->Prepare(ownSize ? from.image->width : fullW, ownSize ? from.image->height : fullH,
                          screenFormat_);
      return;
    }
    ImageAsset::Drawn d =
        ownSize ? from.image->OwnSizeTexture(sdl_, frameCount_, screenFormat_)
                : from.image->TextureFor(sdl_, fullW, fullH, frameCount_, screenFormat_);
    if (!d.texture) return;
    tex.texture = d.texture;
    tex.w = d.w;
    tex.h = d.h;
    tex.serial = d.serial;
    tex.opaque = d.opaque;
    tex.trim = {d.trimX, d.trimY, d.trimW, d.trimH};
  }
  cmd.texture = tex.texture;
  cmd.serial = tex.serial;
  // Cuts rounded edge by edge, so neighbouring parts (nine-slice) share their seams.
  int sx0 = int(std::lround(u0 * tex.w)), sx1 = int(std::lround(u1 * tex.w));
  int sy0 = int(std::lround(v0 * tex.h)), sy1 = int(std::lround(v1 * tex.h));
  cmd.src = {sx0, sy0, std::max(1, sx1 - sx0), std::max(1, sy1 - sy0)};
  cmd.blend = !(tex.opaque && cmd.a == 255);
  cmd.flip = flip;
  cmd.kind = !turned && flip == 0 ? Command::Kind::Copy : Command::Kind::CopyEx;
  if (keepsPixels_ && gathering_ && cmd.angle != 0) cmd.turned = Turn(cmd);
  if (cmd.kind == Command::Kind::Copy && tex.trim.w >= 0) {
    // Fully transparent margins are left out: less to blend, less to draw again.
    SDL_Rect kept = Intersect(cmd.src, tex.trim);
    if (kept.w <= 0 || kept.h <= 0) return;
    if (!SameRect(kept, cmd.src)) {
      float kx = cmd.dst.w / float(cmd.src.w), ky = cmd.dst.h / float(cmd.src.h);
      float x0 = cmd.dst.x + float(kept.x - cmd.src.x) * kx,
            y0 = cmd.dst.y + float(kept.y - cmd.src.y) * ky;
      // Edge by edge on whole pixels: a copy rounds its place and its size apart, and an edge
      // shared with the next slice of a panel then moved by a pixel and let the back show.
      float x1 = std::round(x0 + float(kept.w) * kx), y1 = std::round(y0 + float(kept.h) * ky);
      x0 = std::round(x0), y0 = std::round(y0);
      if (x1 <= x0 || y1 <= y0) return;
      cmd.dst = {x0, y0, x1 - x0, y1 - y0};
      cmd.src = kept;
      cmd.bounds = Intersect(
          cmd.bounds, Cover(cmd.dst.x, cmd.dst.y, cmd.dst.x + cmd.dst.w, cmd.dst.y + cmd.dst.h));
    }
  }
  Add(cmd);
}

void Renderer::Geometry(const Source& src, const std::vector<SDL_Vertex>& v,
                        const std::vector<int>& idx) {
  if (v.empty() || idx.empty() || (!gathering_ && !sdl_)) return;
  int texels = 0;
  if (int tw = 0, th = 0;
      src.texture && SDL_QueryTexture(src.texture, nullptr, nullptr, &tw, &th) == 0)
    texels = std::max(tw, th);
  Command cmd;
  cmd.kind = Command::Kind::Geometry;
  cmd.texture = src.texture;
  cmd.serial = src.serial;
  cmd.firstVertex = uint32_t(frame_->vertices.size());
  cmd.firstIndex = uint32_t(frame_->indices.size());
  // Cut here, not by SDL: its software rasteriser reads outside a texture for large triangles,
  // and GL draws the same pieces so both renderers show the same pixels.
  SafeGeometry(v, idx, CurrentClip(), texels, frame_->vertices, frame_->indices);
  cmd.vertices = uint32_t(frame_->vertices.size()) - cmd.firstVertex;
  cmd.indices = uint32_t(frame_->indices.size()) - cmd.firstIndex;
  if (cmd.indices == 0) {
    frame_->vertices.resize(cmd.firstVertex);
    frame_->indices.resize(cmd.firstIndex);
    ++stats_.culled;
    return;
  }
  float x0 = 1e30f, y0 = 1e30f, x1 = -1e30f, y1 = -1e30f;
  for (size_t i = cmd.firstVertex; i < frame_->vertices.size(); ++i) {
    const SDL_FPoint& p = frame_->vertices[i].position;
    x0 = std::min(x0, p.x), y0 = std::min(y0, p.y);
    x1 = std::max(x1, p.x), y1 = std::max(y1, p.y);
  }
  cmd.bounds = Cover(x0 - 1, y0 - 1, x1 + 1, y1 + 1);
  size_t before = frame_->commands.size();
  Add(cmd);
  if (gathering_ && frame_->commands.size() == before) {  // culled: its vertices go too
    frame_->vertices.resize(cmd.firstVertex);
    frame_->indices.resize(cmd.firstIndex);
  }
}

void Renderer::DrawImage(const Affine& toScreen, Rect local, ImageAsset* image, Color tint,
                         const FillSpec& fill, bool flipX) {
  if (tint.a <= 0) return;
  Source src;
  src.image = image;
  float amount = Clamp01(fill.amount);
  std::vector<SDL_Vertex> v;
  std::vector<int> idx;
  auto quad = [&](Rect q) { CopyRect(src, toScreen, q, local, tint, flipX); };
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
      float start = fill.origin == FillSpec::Origin::Bottom  ? -pi / 2
                    : fill.origin == FillSpec::Origin::Right ? 0
                    : fill.origin == FillSpec::Origin::Top   ? pi / 2
                                                             : pi;
      float sweep = amount * 2 * pi * (fill.clockwise ? -1 : 1);
      // Cut the sweep at the rect's corners so every slice lies on one edge.
      Vec2 c{local.x + local.w / 2, local.y + local.h / 2};
      std::vector<float> angles{0};
      for (Vec2 corner :
           {Vec2{local.x, local.y}, Vec2{local.x + local.w, local.y},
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
        v.push_back(
            Vertex(toScreen, EdgePoint(local, start + sweep * angles[i]), local, tint, flipX));
      // A whole turn ends on the very point it started from: a rounding error apart, the first
      // and last slices would overlap by a pixel along that edge.
      if (amount >= 1) v.back() = v[size_t(centre) + 1];
      for (size_t i = 0; i + 1 < angles.size(); ++i) {
        idx.push_back(centre);
        idx.push_back(centre + 1 + int(i));
        idx.push_back(centre + 2 + int(i));
      }
      break;
    }
  }
  if (v.empty()) return;
  Source geo;
  if (image) {
    Vec2 p0 = toScreen.Apply({local.x, local.y});
    int w = int(std::lround((toScreen.Apply({local.x + local.w, local.y}) - p0).Length()));
    int h = int(std::lround((toScreen.Apply({local.x, local.y + local.h}) - p0).Length()));
    if (!sdl_) {
      image->Prepare(w, h);
      return;
    }
    ImageAsset::Drawn d = image->TextureFor(sdl_, w, h, frameCount_);
    if (!d.texture) return;
    geo.texture = d.texture;
    geo.serial = d.serial;
    SDL_SetTextureBlendMode(d.texture, SDL_BLENDMODE_BLEND);
  }
  Geometry(geo, v, idx);
}

VideoTexture::~VideoTexture() {
  if (texture_) SDL_DestroyTexture(texture_);
}

bool VideoTexture::Upload(SDL_Renderer* renderer, int width, int height,
                          const std::function<void(uint8_t* pixels, int pitch)>& fill) {
  if (!renderer || width <= 0 || height <= 0) return false;
  if (!texture_ || owner_ != renderer || width_ != width || height_ != height) {
    if (texture_) SDL_DestroyTexture(texture_);
    texture_ = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_STREAMING,
                                 width, height);
    owner_ = renderer;
    width_ = width;
    height_ = height;
    filled_ = false;
    if (!texture_) return false;
    SDL_SetTextureBlendMode(texture_, SDL_BLENDMODE_BLEND);
    SDL_SetTextureColorMod(texture_, 255, 255, 255);
    SDL_SetTextureScaleMode(texture_, SDL_ScaleModeLinear);
  }
  void* pixels = nullptr;
  int pitch = 0;
  if (SDL_LockTexture(texture_, nullptr, &pixels, &pitch) != 0) return false;
  fill(static_cast<uint8_t*>(pixels), pitch);
  SDL_UnlockTexture(texture_);
  filled_ = true;
  version_ = nextSerial++;
  return true;
}

void Renderer::DrawImagePart(const Affine& toScreen, Rect local, ImageAsset* image, Rect uv,
                             Color tint, bool flipX, bool ownSize) {
  if (tint.a <= 0) return;
  Source src;
  src.image = image;
  if (!image) {
    CopyRect(src, toScreen, local, local, tint, false);
    return;
  }
  CopyRect(src, toScreen, local, local, tint, flipX, &uv, ownSize);
}

void Renderer::DrawVideo(const Affine& toScreen, Rect local, const VideoTexture& video,
                         Color tint) {
  if (tint.a <= 0 || !video.ReadyFor(sdl_)) return;
  Source src;
  src.texture = video.texture_;
  src.w = video.width_;
  src.h = video.height_;
  src.serial = video.version_;
  CopyRect(src, toScreen, local, local, tint, false);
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
    for (Vec2 p : {a - e + n, b + e + n, b + e - n, a - e - n})
      v.push_back({{p.x, p.y}, col, {0, 0}});
    for (int i : {0, 1, 2, 0, 2, 3}) idx.push_back(base + i);
  };
  std::vector<Vec2> s;
  for (Vec2 p : points) s.push_back(toScreen.Apply(p));
  for (size_t i = 0; i + 1 < s.size(); ++i) segment(s[i], s[i + 1]);
  if (loop) segment(s.back(), s.front());
  Geometry(Source{}, v, idx);
}

Renderer::~Renderer() {
  textCache_.clear();
  if (white_) SDL_DestroyTexture(white_);
}

void Renderer::DrawText(const Affine& toScreen, const std::string& text, const TextStyle& style,
                        float unitsPerPixel, Color color, Vec2 pivot) {
  if (!text_ || text.empty() || color.a <= 0) return;
  // A text that holds its size is rasterised at exactly that size, so it is drawn by a plain
  // copy. One whose size changed in the last few frames (an animation) is rasterised at sizes
  // in steps of about 6 % and its bitmap scaled the rest of the way, so it is not rasterised
  // anew every frame.
  std::string family = text + '\x1f' + std::to_string(style.bold) + std::to_string(style.shape) +
                       std::to_string(int(style.align));
  bool steady = true;
  if (gathering_ && style.pixelSize > 0) {
    if (textSizes_.size() > 1024) textSizes_.clear();
    auto [at, fresh] = textSizes_.try_emplace(family);
    TextSize& seen = at->second;
    if (fresh || std::fabs(seen.size - style.pixelSize) > 1e-3f || frameCount_ > seen.last + 1) {
      // A change between one frame and the next; the same text twice in a frame is no change.
      if (!fresh && frameCount_ == seen.last + 1) seen.since = frameCount_;
      seen.size = style.pixelSize;
    }
    seen.last = frameCount_;
    steady = frameCount_ - seen.since >= 6;
  }
  TextStyle use = style;
  float rasterSize = style.pixelSize;
  if (style.pixelSize > 0 && !steady)
    rasterSize = std::pow(1.06f, std::round(std::log(style.pixelSize) / std::log(1.06f)));
  // Past the largest size the shaper rasterises, the bitmap is scaled the rest of the way: drawn
  // at the shaper's size it came out smaller than the text (a letter's ghost under its strokes).
  rasterSize = std::min(rasterSize, kMaxTextPixelSize);
  if (style.pixelSize > 0 && rasterSize != style.pixelSize) {
    use.pixelSize = rasterSize;
    use.maxWidth = style.maxWidth * rasterSize / style.pixelSize;
    unitsPerPixel *= style.pixelSize / rasterSize;
  }
  std::string key = text + '\x1f' + std::to_string(std::lround(use.pixelSize * 4)) + '\x1f' +
                    std::to_string(use.bold) + std::to_string(use.shape) +
                    std::to_string(int(use.align)) + '\x1f' +
                    std::to_string(std::lround(use.maxWidth));
  auto it = textCache_.find(key);
  if (it == textCache_.end() && frame_budget::Spent()) {
    frame_budget::Deferred();
    return;
  }
  if (it == textCache_.end()) {
    if (textCache_.size() > 512) textCache_.clear();  // texts change rarely; a full reset is fine
    TextBitmap bmp = text_->Render(text, use);
    auto cached = std::make_unique<CachedText>();
    if (bmp.width > 0 && bmp.height > 0) {
      // White with the glyphs' coverage as alpha, in the software renderer's own format.
      cached->pixels.resize(size_t(bmp.width) * size_t(bmp.height));
      for (size_t i = 0; i < cached->pixels.size(); ++i)
        cached->pixels[i] = uint32_t(bmp.alpha[i]) << 24 | 0xFFFFFFu;
      cached->w = bmp.width;
      cached->h = bmp.height;
    }
    it = textCache_.emplace(key, std::move(cached)).first;
  }
  CachedText& ct = *it->second;
  ct.last = frameCount_;
  if (!ct.texture && !ct.pixels.empty() && sdl_) {
    ct.texture = SDL_CreateTexture(sdl_, SDL_PIXELFORMAT_ARGB8888, TextureAccess(sdl_), ct.w, ct.h);
    if (ct.texture) {
      SDL_UpdateTexture(ct.texture, nullptr, ct.pixels.data(), ct.w * 4);
      SDL_SetTextureBlendMode(ct.texture, SDL_BLENDMODE_BLEND);
      SDL_SetTextureScaleMode(ct.texture, SDL_ScaleModeLinear);
    }
    ct.pixels = {};
  }
  if (!ct.texture) return;
  float w = ct.w * unitsPerPixel, h = ct.h * unitsPerPixel;
  Rect r{-pivot.x * w, -pivot.y * h, w, h};
  Source src;
  src.texture = ct.texture;
  src.w = ct.w;
  src.h = ct.h;
  src.serial = ct.serial;
  CopyRect(src, toScreen, r, r, color, false);
}

}  // namespace alefba
