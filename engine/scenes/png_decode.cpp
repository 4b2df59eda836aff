#include "engine/scenes/png_decode.h"

#include <SDL.h>
#include <png.h>

#include <cstring>

namespace alefba {

SDL_Surface* DecodePng(const std::filesystem::path& file, uint32_t opaqueFormat, bool* opaque) {
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, file.string().c_str())) {
    SDL_SetError("%s", image.message);
    return nullptr;
  }
  // A picture larger than any texture is refused before its pixels are asked for.
  if (image.width == 0 || image.height == 0 || image.width > 16384 || image.height > 16384) {
    png_image_free(&image);
    SDL_SetError("a PNG of %ux%u pixels is larger than any picture the game draws", image.width,
                 image.height);
    return nullptr;
  }
  bool solid = (image.format & PNG_FORMAT_FLAG_ALPHA) == 0;
  // ARGB8888 words in memory: B, G, R, A bytes on a little-endian machine. Opaque pictures get
  // 0xFF alpha.
#if SDL_BYTEORDER == SDL_BIG_ENDIAN
  image.format = PNG_FORMAT_ARGB;
#else
  image.format = PNG_FORMAT_BGRA;
#endif
  uint32_t format = solid && opaqueFormat == SDL_PIXELFORMAT_RGB888 ? SDL_PIXELFORMAT_RGB888
                                                                    : SDL_PIXELFORMAT_ARGB8888;
  SDL_Surface* s =
      SDL_CreateRGBSurfaceWithFormat(0, int(image.width), int(image.height), 32, format);
  if (!s) {
    png_image_free(&image);
    return nullptr;
  }
  if (!png_image_finish_read(&image, nullptr, s->pixels, s->pitch, nullptr)) {
    SDL_SetError("%s", image.message);
    SDL_FreeSurface(s);
    return nullptr;
  }
  if (opaque) *opaque = solid;
  return s;
}

}  // namespace alefba
