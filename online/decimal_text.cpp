/*
 * Calls std::to_chars without a precision, which makes it pick the fewest digits that restore the
 * value.
 */
#include "online/decimal_text.h"

#include <charconv>

namespace alefba {

std::string ShortestDecimalText(float value) {
  char buf[64];
  auto r = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed);
  return std::string(buf, r.ptr);
}

}  // namespace alefba
