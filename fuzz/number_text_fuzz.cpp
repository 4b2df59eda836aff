// A text answer that stands for a number (the clip time, a version, a gift flag).
#include <cmath>
#include <cstdint>
#include <string_view>

#include "online/number_text.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const std::optional<double> value = alefba::ParseDecimalText(text);
  if (value && !std::isfinite(*value)) __builtin_trap();
  return 0;
}
