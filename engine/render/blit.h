// The software renderer's common draw, done by hand: a picture copied unscaled onto the screen
// with straight alpha, a colour tint and an opacity (SDL's own blend is several times slower).
#pragma once

#include <cstdint>

struct SDL_Renderer;

namespace alefba {

// How textures for `renderer` are made: streaming for the software renderer, so that Blit can
// read them where they are; static for the others.
int TextureAccess(SDL_Renderer* renderer);

struct BlitPixels {
  const uint32_t* src;  // ARGB8888 (alpha ignored when `srcOpaque`), straight alpha
  int srcPitch;         // in pixels
  uint32_t* dst;        // XRGB8888 or ARGB8888
  int dstPitch;         // in pixels
  int w, h;
  uint8_t r = 255, g = 255, b = 255, a = 255;  // tint and opacity, as SDL's colour and alpha mods
  bool blend = true;                           // false: the (tinted) source replaces what is there
  bool srcOpaque = false;                      // the source's alpha byte means nothing (XRGB)
  bool dstAlpha = false;  // the screen keeps alpha (ARGB8888): it is composed too
  bool flipX = false;     // mirrored left to right: `src` is the row's first pixel still
};

// Draws as SDL's BLEND (or NONE) mode does: dst = src * a + dst * (1 - a), within rounding.
void Blit(const BlitPixels& p);

}  // namespace alefba
