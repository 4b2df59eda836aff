// The hand blend of the software renderer draws what SDL's own blend draws, within rounding:
// each case is drawn both ways onto the same screen and compared pixel by pixel.
#include "engine/render/blit.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "engine/render/render.h"
#include "engine/scenes/assets.h"
#include "tests/support/param_name.h"

namespace alefba {
namespace {

struct BlitCase {
  const char* what;
  int w, h;
  uint32_t screenFormat;  // RGB888 (a window's) or ARGB8888
  bool opaqueSource;      // an XRGB picture
  bool blend;
  uint8_t r, g, b, a;  // tint and opacity
};

// A picture with every kind of pixel: clear, opaque and partly covering, in varied colours.
std::vector<uint32_t> Picture(int w, int h) {
  std::vector<uint32_t> px(size_t(w) * size_t(h));
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      uint32_t i = uint32_t(y * w + x);
      uint32_t a = (i % 5 == 0) ? 0 : (i % 5 == 1) ? 255 : (37 * i) & 0xFF;
      px[i] =
          a << 24 | ((53 * i) & 0xFF) << 16 | ((97 * i + 11) & 0xFF) << 8 | ((29 * i + 200) & 0xFF);
    }
  return px;
}

SDL_Surface* Screen(const BlitCase& c) {
  SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, c.w + 6, c.h + 4, 32, c.screenFormat);
  auto* px = static_cast<uint32_t*>(s->pixels);
  for (int i = 0; i < s->w * s->h; ++i)
    px[i] =
        uint32_t(i * 2654435761u) | (c.screenFormat == SDL_PIXELFORMAT_RGB888 ? 0xFF000000u : 0);
  return s;
}

class BlitMatchesSdl : public ::testing::TestWithParam<BlitCase> {};

TEST_P(BlitMatchesSdl, WithinRounding) {
  const BlitCase& c = GetParam();
  std::vector<uint32_t> picture = Picture(c.w, c.h);
  uint32_t format = c.opaqueSource ? SDL_PIXELFORMAT_RGB888 : SDL_PIXELFORMAT_ARGB8888;

  SDL_Surface* bySdl = Screen(c);
  SDL_Renderer* sdl = SDL_CreateSoftwareRenderer(bySdl);
  SDL_Texture* t = SDL_CreateTexture(sdl, format, SDL_TEXTUREACCESS_STATIC, c.w, c.h);
  SDL_UpdateTexture(t, nullptr, picture.data(), c.w * 4);
  SDL_SetTextureBlendMode(t, c.blend ? SDL_BLENDMODE_BLEND : SDL_BLENDMODE_NONE);
  SDL_SetTextureColorMod(t, c.r, c.g, c.b);
  SDL_SetTextureAlphaMod(t, c.a);
  SDL_Rect at{3, 2, c.w, c.h};
  SDL_RenderCopy(sdl, t, nullptr, &at);
  SDL_RenderPresent(sdl);
  SDL_DestroyTexture(t);
  ReleaseRendererTextures(sdl);
  SDL_DestroyRenderer(sdl);

  SDL_Surface* byHand = Screen(c);
  BlitPixels p;
  p.src = picture.data();
  p.srcPitch = c.w;
  p.dstPitch = byHand->pitch / 4;
  p.dst = static_cast<uint32_t*>(byHand->pixels) + 2 * p.dstPitch + 3;
  p.w = c.w, p.h = c.h;
  p.r = c.r, p.g = c.g, p.b = c.b, p.a = c.a;
  p.blend = c.blend;
  p.srcOpaque = c.opaqueSource;
  p.dstAlpha = c.screenFormat == SDL_PIXELFORMAT_ARGB8888;
  Blit(p);

  int worst = 0, where = -1;
  const auto* a = static_cast<const uint32_t*>(bySdl->pixels);
  const auto* b = static_cast<const uint32_t*>(byHand->pixels);
  bool alpha = c.screenFormat == SDL_PIXELFORMAT_ARGB8888;
  for (int i = 0; i < bySdl->w * bySdl->h; ++i)
    for (int shift = 0; shift < (alpha ? 32 : 24); shift += 8) {
      int d = std::abs(int((a[i] >> shift) & 0xFF) - int((b[i] >> shift) & 0xFF));
      if (d > worst) worst = d, where = i;
    }
  // SDL divides its blend by 256 where this divides by 255: a few levels apart at most.
  EXPECT_LE(worst, 4) << "at pixel " << where << ": SDL " << std::hex << a[where] << ", by hand "
                      << b[where];
  SDL_FreeSurface(bySdl);
  SDL_FreeSurface(byHand);
}

constexpr uint32_t kXrgb = SDL_PIXELFORMAT_RGB888, kArgb = SDL_PIXELFORMAT_ARGB8888;
INSTANTIATE_TEST_SUITE_P(
    Cases, BlitMatchesSdl,
    ::testing::Values(
        BlitCase{"plain picture", 37, 9, kXrgb, false, true, 255, 255, 255, 255},
        BlitCase{"one pixel", 1, 1, kXrgb, false, true, 255, 255, 255, 255},
        BlitCase{"three wide, all tail", 3, 5, kXrgb, false, true, 255, 255, 255, 255},
        BlitCase{"faded", 21, 7, kXrgb, false, true, 255, 255, 255, 120},
        BlitCase{"tinted text colour", 19, 6, kXrgb, false, true, 40, 90, 200, 255},
        BlitCase{"tinted and faded", 23, 4, kXrgb, false, true, 250, 10, 128, 77},
        BlitCase{"opaque picture", 33, 5, kXrgb, true, false, 255, 255, 255, 255},
        BlitCase{"opaque picture faded", 17, 5, kXrgb, true, true, 255, 255, 255, 90},
        BlitCase{"opaque picture tinted", 17, 5, kXrgb, true, false, 200, 100, 50, 255},
        BlitCase{"no blend replaces", 18, 3, kXrgb, false, false, 255, 255, 255, 255},
        BlitCase{"screen with alpha", 29, 6, kArgb, false, true, 255, 255, 255, 255},
        BlitCase{"screen with alpha faded", 29, 6, kArgb, false, true, 255, 255, 255, 140}),
    test_support::NameByWhat());

// The renderer hands plain copies to the hand blend only on a screen it knows; the picture
// it draws is the same either way.
TEST(OwnCopies, DrawTheSameAsSdl) {
  std::vector<SDL_Surface*> screens;
  for (bool known : {false, true}) {
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, 64, 48, 32, SDL_PIXELFORMAT_RGB888);
    SDL_Renderer* sdl = SDL_CreateSoftwareRenderer(s);
    {
      Renderer r(sdl, nullptr, SDL_PIXELFORMAT_RGB888, known ? s : nullptr);
      std::vector<uint32_t> px = Picture(20, 12);
      SDL_Surface* src =
          SDL_CreateRGBSurfaceWithFormatFrom(px.data(), 20, 12, 32, 80, SDL_PIXELFORMAT_ARGB8888);
      SDL_Surface* rgba = SDL_ConvertSurfaceFormat(src, SDL_PIXELFORMAT_RGBA32, 0);
      ImageAsset image;
      image.surface = rgba;
      image.width = 20, image.height = 12;
      for (int frame = 0; frame < 4; ++frame) {  // the later frames draw only what changed
        r.BeginFrame();
        r.Clear({0.2f, 0.4f, 0.6f, 1});
        // y is up in the renderer's local space: a flip maps it to screen rows.
        Affine at{1, 0, 0, -1, 10.f + float(frame), 30};
        r.DrawImage(at, {0, 0, 20, 12}, &image, {1, 1, 1, 1});
        r.DrawImage(at, {8, -6, 20, 12}, &image, {0.5f, 1, 0.25f, 0.6f});
        r.DrawImage(at, {-4, 2, 10, 10}, nullptr, {1, 0, 0, 0.5f});
        r.DrawImage(at, {28, -14, 20, 12}, &image, {1, 1, 1, 0.8f}, {}, /*flipX=*/true);
        // Turned: drawn by SDL at first, then from a kept turn.
        const float c = 0.94f, s = 0.342f;
        r.DrawImage(Affine{c, s, s, -c, 44, 14}, {-10, -6, 20, 12}, &image, {1, 1, 1, 1});
        r.EndFrame();
      }
      SDL_FreeSurface(src);
    }
    ReleaseRendererTextures(sdl);
    SDL_DestroyRenderer(sdl);
    screens.push_back(s);
  }
  int worst = 0;
  const auto* a = static_cast<const uint32_t*>(screens[0]->pixels);
  const auto* b = static_cast<const uint32_t*>(screens[1]->pixels);
  for (int i = 0; i < 64 * 48; ++i)
    for (int shift = 0; shift < 24; shift += 8)
      worst = std::max(worst, std::abs(int((a[i] >> shift) & 0xFF) - int((b[i] >> shift) & 0xFF)));
  EXPECT_LE(worst, 4);
  for (SDL_Surface* s : screens) SDL_FreeSurface(s);
}

}  // namespace
}  // namespace alefba
