/*
 * Copies or blends a rectangle of 32-bit pixels onto another, with optional tint and mirroring.
 * Blit decides once whether a tint applies and passes each line to Row, which picks a plain copy,
 * a four-pixel SSE2 loop or a single-pixel loop that also finishes what the vector loop leaves
 * over. Both blending loops round alike, so a pixel's colour does not depend on which one handled
 * it.
 */
#include "engine/render/blit.h"

#include <SDL.h>

#include <algorithm>
#include <cstring>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace alefba {

namespace {

// Rounded division by 255 for products of two bytes: 200 * 100 = 20000 gives 78.
inline uint32_t Div255(uint32_t x) {
  x += 128;
  return (x + (x >> 8)) >> 8;
}

// One pixel, as the vector loop does four.
inline uint32_t Pixel(uint32_t s, uint32_t d, const BlitPixels& p, bool tinted) {
  // Blue is the lowest byte and alpha the highest. An opaque source's alpha byte is ignored.
  uint32_t sb = s & 0xFF, sg = (s >> 8) & 0xFF, sr = (s >> 16) & 0xFF,
           sa = p.srcOpaque ? 255 : s >> 24;
  if (tinted)
    sb = Div255(sb * p.b), sg = Div255(sg * p.g), sr = Div255(sr * p.r), sa = Div255(sa * p.a);
  if (!p.blend) return (p.dstAlpha ? sa : 255) << 24 | sr << 16 | sg << 8 | sb;
  uint32_t inv = 255 - sa;
  uint32_t db = d & 0xFF, dg = (d >> 8) & 0xFF, dr = (d >> 16) & 0xFF, da = d >> 24;
  // Source 200 at alpha 128 over 100 gives (25600 + 12700) / 255, rounded to 150.
  uint32_t ob = Div255(sb * sa + db * inv), og = Div255(sg * sa + dg * inv),
           orr = Div255(sr * sa + dr * inv);
  uint32_t oa = p.dstAlpha ? Div255(255 * sa + da * inv) : 255;
  return oa << 24 | orr << 16 | og << 8 | ob;
}

#if defined(__SSE2__)
inline __m128i Div255x8(__m128i x) {
  // The largest sum is 65025 + 128 + 254 = 65407, which still fits an unsigned 16-bit lane.
  x = _mm_add_epi16(x, _mm_set1_epi16(128));
  return _mm_srli_epi16(_mm_add_epi16(x, _mm_srli_epi16(x, 8)), 8);
}

// Two pixels widened to 16-bit lanes (b g r a b g r a) blended over two of the screen.
inline __m128i Blend2(__m128i s, __m128i d, __m128i mod, __m128i alphaLane, __m128i rgbLanes,
                      const BlitPixels& p, bool tinted) {
  if (tinted) s = Div255x8(_mm_mullo_epi16(s, mod));
  if (p.srcOpaque) s = _mm_or_si128(_mm_and_si128(s, rgbLanes), _mm_and_si128(mod, alphaLane));
  // 0xFF picks lane 3, the alpha, for all four lanes of each pixel.
  __m128i a = _mm_shufflehi_epi16(_mm_shufflelo_epi16(s, 0xFF), 0xFF);
  __m128i inv = _mm_sub_epi16(_mm_set1_epi16(255), a);
  // The source's own alpha lane is weighed by 255, so a kept alpha composes as "over".
  __m128i wa =
      _mm_or_si128(_mm_and_si128(a, rgbLanes), _mm_and_si128(_mm_set1_epi16(255), alphaLane));
  return Div255x8(_mm_add_epi16(_mm_mullo_epi16(s, wa), _mm_mullo_epi16(d, inv)));
}
#endif

void Row(const uint32_t* src, uint32_t* dst, int w, const BlitPixels& p, bool tinted) {
  if (p.flipX) {
    // Mirrored rows are turned round first (rows are short; the turn is cheap next to a blend).
    thread_local std::vector<uint32_t> turned;
    turned.assign(src, src + w);
    std::reverse(turned.begin(), turned.end());
    BlitPixels plain = p;
    // Clearing the flag ends the recursion after one level.
    plain.flipX = false;
    return Row(turned.data(), dst, w, plain, tinted);
  }
  int x = 0;
  const uint32_t alphaOut = p.dstAlpha ? 0 : 0xFF000000u;
  if (!p.blend && !tinted) {
    // If neither holds, alpha must be forced to 255, which the pixel loop does.
    if (p.srcOpaque || p.dstAlpha) {
      std::memcpy(dst, src, size_t(w) * 4);
      if (p.srcOpaque || !p.dstAlpha)
        for (int i = 0; i < w; ++i) dst[i] |= 0xFF000000u;
      return;
    }
  }
#if defined(__SSE2__)
  if (p.blend) {
    const __m128i zero = _mm_setzero_si128();
    const __m128i amask = _mm_set1_epi32(int(0xFF000000u));
    const __m128i mod = _mm_set_epi16(p.a, p.r, p.g, p.b, p.a, p.r, p.g, p.b);
    const __m128i alphaLane = _mm_set_epi16(-1, 0, 0, 0, -1, 0, 0, 0);
    const __m128i rgbLanes = _mm_set_epi16(0, -1, -1, -1, 0, -1, -1, -1);
    const __m128i setAlpha = _mm_set1_epi32(int(alphaOut));
    for (; x + 4 <= w; x += 4) {
      __m128i s = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + x));
      // These shortcuts trust the source's alpha, so a tint or an ignored alpha rules them out. A
      // group of mixed pixels goes on to the full blend.
      if (!tinted && !p.srcOpaque) {
        __m128i alpha = _mm_and_si128(s, amask);
        int none = _mm_movemask_epi8(_mm_cmpeq_epi32(alpha, zero));
        if (none == 0xFFFF) continue;  // four clear pixels
        int full = _mm_movemask_epi8(_mm_cmpeq_epi32(alpha, amask));
        if (full == 0xFFFF) {
          _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + x), _mm_or_si128(s, setAlpha));
          continue;
        }
      }
      __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(dst + x));
      __m128i lo = Blend2(_mm_unpacklo_epi8(s, zero), _mm_unpacklo_epi8(d, zero), mod, alphaLane,
                          rgbLanes, p, tinted);
      __m128i hi = Blend2(_mm_unpackhi_epi8(s, zero), _mm_unpackhi_epi8(d, zero), mod, alphaLane,
                          rgbLanes, p, tinted);
      _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + x),
                       _mm_or_si128(_mm_packus_epi16(lo, hi), setAlpha));
    }
  }
#endif
  // A width of 10 leaves two pixels here after SSE2 blending; without it, x starts at 0.
  for (; x < w; ++x) {
    uint32_t s = src[x];
    if (p.blend && !tinted && !p.srcOpaque) {
      if ((s >> 24) == 0) continue;
      if ((s >> 24) == 255) {
        dst[x] = s | alphaOut;
        continue;
      }
    }
    dst[x] = Pixel(s, dst[x], p, tinted);
  }
}

}  // namespace

int TextureAccess(SDL_Renderer* renderer) {
  SDL_RendererInfo info;
  bool software =
      renderer && SDL_GetRendererInfo(renderer, &info) == 0 && (info.flags & SDL_RENDERER_SOFTWARE);
  return software ? SDL_TEXTUREACCESS_STREAMING : SDL_TEXTUREACCESS_STATIC;
}

void Blit(const BlitPixels& p) {
  // Blending at zero alpha changes nothing, but a plain copy with it still writes pixels.
  if (p.w <= 0 || p.h <= 0 || (p.blend && p.a == 0)) return;
  bool tinted = p.r != 255 || p.g != 255 || p.b != 255 || p.a != 255;
  // Pitches count pixels, not bytes.
  for (int y = 0; y < p.h; ++y)
    Row(p.src + size_t(y) * size_t(p.srcPitch), p.dst + size_t(y) * size_t(p.dstPitch), p.w, p,
        tinted);
}

}  // namespace alefba
