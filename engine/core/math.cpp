/*
 * Parses "#" followed by 3, 4, 6 or 8 hex digits into float channels, leaving `out` untouched on
 * failure.
 */
#include "engine/core/math.h"

namespace alefba {

bool ParseColor(const std::string& text, Color& out) {
  if (text.empty() || text[0] != '#') return false;
  auto hex = [&](size_t i, size_t n, float& v) {
    unsigned x = 0;
    for (size_t k = 0; k < n; ++k) {
      char c = text[i + k];
      // 99 marks a non-hex character, which the range check below rejects.
      unsigned d = (c >= '0' && c <= '9')   ? c - '0'
                   : (c >= 'a' && c <= 'f') ? c - 'a' + 10
                   : (c >= 'A' && c <= 'F') ? c - 'A' + 10
                                            : 99;
      if (d > 15) return false;
      x = x * 16 + d;
    }
    // Both widths reach 1 at full scale, and "8" equals "88": 8/15 = 136/255.
    v = n == 1 ? x / 15.f : x / 255.f;
    return true;
  };
  Color c;
  size_t n = text.size() - 1;
  if (n == 3 || n == 4) {
    // Without alpha digits, c.a keeps Color's default.
    bool ok = hex(1, 1, c.r) && hex(2, 1, c.g) && hex(3, 1, c.b) && (n == 3 || hex(4, 1, c.a));
    if (!ok) return false;
  } else if (n == 6 || n == 8) {
    bool ok = hex(1, 2, c.r) && hex(3, 2, c.g) && hex(5, 2, c.b) && (n == 6 || hex(7, 2, c.a));
    if (!ok) return false;
  } else {
    return false;
  }
  out = c;
  return true;
}

}  // namespace alefba
