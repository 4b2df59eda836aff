// SDL_image's functions, from the library opened when first wanted (engine/core/lazy_library.h).
// The game's own pictures are PNGs decoded by libpng (engine/scenes/png_decode.h); SDL_image and
// the dozen libraries it needs (TIFF, WebP, JPEG, AVIF...) are mapped only for a downloaded
// picture, an SVG that was not cooked, or a screenshot.
#pragma once

#include <SDL_image.h>

#include <string>

namespace alefba {

struct ImageApi {
  decltype(&IMG_Load) Load = nullptr;
  decltype(&IMG_Load_RW) Load_RW = nullptr;
  decltype(&IMG_LoadTyped_RW) LoadTyped_RW = nullptr;
  decltype(&IMG_LoadSizedSVG_RW) LoadSizedSVG_RW = nullptr;
  decltype(&IMG_SavePNG_RW) SavePNG_RW = nullptr;
};

// The library, opened on the first call (any thread); nullptr when it or one of its functions
// is missing, which *error then says.
const ImageApi* Images(std::string* error = nullptr);

}  // namespace alefba
