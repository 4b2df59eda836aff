// A downloaded picture, checked and decoded as the image fetch does.
#include <SDL.h>

#include <cstdint>
#include <string>

#include "online/web_requests.h"

// SDL keeps one error buffer per thread, made at its first error: made here, before the inputs,
// so it is not taken for a leak of the first input that fails.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
  SDL_SetError("ready");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  std::string why;
  alefba::ImageRef image = alefba::DecodeWebPicture(bytes, &why);
  if (image &&
      (image->width > alefba::kMaxWebPictureSide || image->height > alefba::kMaxWebPictureSide))
    __builtin_trap();
  if (!image && why.empty()) __builtin_trap();
  return 0;
}
