// A downloaded picture, decoded as the image fetch does.
#include <cstdint>
#include <string>

#include "engine/scenes/assets.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  std::string why;
  alefba::ImageRef image = alefba::AssetLibrary::ImageFromBytes(bytes, &why);
  if (!image && why.empty()) __builtin_trap();
  return 0;
}
