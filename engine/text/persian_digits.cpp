/*
 * Maps UTF-8 text byte by byte through a digit table.
 */
#include "engine/text/persian_digits.h"

namespace alefba {

std::string PersianDigits(const std::string& latin) {
  static const char* const kDigits[10] = {"۰", "۱", "۲", "۳", "۴", "۵", "۶", "۷", "۸", "۹"};
  std::string out;
  // Multi-byte UTF-8 characters contain no ASCII bytes, so they pass through intact.
  for (char c : latin) out += (c >= '0' && c <= '9') ? kDigits[c - '0'] : std::string(1, c);
  return out;
}

}  // namespace alefba
