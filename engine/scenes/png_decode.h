// PNG files decoded straight into the layout textures take, with no pass of conversion after.
#pragma once

#include <cstdint>
#include <filesystem>

struct SDL_Surface;

namespace alefba {

// The pixels of a PNG file as ARGB8888, or, when the file has no transparency and `opaqueFormat`
// is SDL_PIXELFORMAT_RGB888, as RGB888 (the same bytes, every alpha byte 0xFF). `*opaque` tells
// whether the file has no transparency. Null when it cannot be read, with SDL_GetError saying why.
SDL_Surface* DecodePng(const std::filesystem::path& file, uint32_t opaqueFormat, bool* opaque);

}  // namespace alefba
