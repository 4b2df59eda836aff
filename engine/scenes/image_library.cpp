/*
 * Binds the SDL_image functions once per process and gives every later call the same table or the
 * same error text.
 */
#include "engine/scenes/image_library.h"

#include "engine/core/lazy_library.h"

namespace alefba {

const ImageApi* Images(std::string* error) {
  static LazyLibrary library({"libSDL2_image-2.0.so.0"});
  static std::string missing;
  // A function-local static is initialised once even when threads race, and `missing` comes before
  // it because the lambda writes it.
  static const ImageApi* api = []() -> const ImageApi* {
    static ImageApi m;
    bool ok = Bind(library, "IMG_Load", &m.Load) && Bind(library, "IMG_Load_RW", &m.Load_RW) &&
              Bind(library, "IMG_LoadTyped_RW", &m.LoadTyped_RW) &&
              Bind(library, "IMG_LoadSizedSVG_RW", &m.LoadSizedSVG_RW) &&
              Bind(library, "IMG_SavePNG_RW", &m.SavePNG_RW);
    if (ok) return &m;
    missing = library.Missing("SDL_image");
    return nullptr;
  }();
  if (!api && error) *error = missing;
  return api;
}

}  // namespace alefba
