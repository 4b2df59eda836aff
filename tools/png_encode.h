// A PNG writer for cooked pictures that spends build time for smaller files: it keeps only the
// channels a picture uses (a palette when it has at most 256 colours, no alpha when it is
// opaque), tries several row filters and deflate settings and keeps the smallest. Lossless:
// the pixels it writes are the pixels it was given.
#pragma once

#include <cstdint>
#include <string>

namespace alefba {

// `rgba`: `h` rows of `w` pixels, 4 bytes each (R, G, B, A), `pitch` bytes apart. The PNG file's
// bytes; empty when the picture is empty or zlib fails.
std::string EncodePng(const uint8_t* rgba, int w, int h, int pitch);

}  // namespace alefba
