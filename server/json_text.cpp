/*
 * Appends strings and integers as JSON text to the end of a caller's buffer, leaving what already
 * stands there alone. A string is first scanned for bytes that need care and, if there are none,
 * copied in one go. Otherwise each byte goes through a table-driven UTF-8 state machine, which
 * decides whether to escape, copy or replace. Integers skip all this and are turned into digits in
 * a local array.
 */
#include "server/json_text.h"

namespace alefba::server {
namespace {

// Bjoern Hoehrmann's UTF-8 decoder, the one nlohmann::json's writer uses: the same bytes are
// taken as invalid, and an invalid byte is replaced in the same way.
constexpr uint8_t kAccept = 0, kReject = 1;
// Two tables in one: entries 0 to 255 give a class for each byte value, and the other 144 are 9
// rows of 16, one row per state, holding the next state for each class.
constexpr uint8_t kUtf8[400] = {
    0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,
    0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,
    0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,
    0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,
    0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,
    0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,
    0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   1,   1,   1,   1,   1,
    1,   1,   1,   1,   1,   1,   1,   1,   1,   1,   1,   9,   9,   9,   9,   9,   9,   9,   9,
    9,   9,   9,   9,   9,   9,   9,   9,   7,   7,   7,   7,   7,   7,   7,   7,   7,   7,   7,
    7,   7,   7,   7,   7,   7,   7,   7,   7,   7,   7,   7,   7,   7,   7,   7,   7,   7,   7,
    7,   7,   8,   8,   2,   2,   2,   2,   2,   2,   2,   2,   2,   2,   2,   2,   2,   2,   2,
    2,   2,   2,   2,   2,   2,   2,   2,   2,   2,   2,   2,   2,   2,   2,   0xA, 0x3, 0x3, 0x3,
    0x3, 0x3, 0x3, 0x3, 0x3, 0x3, 0x3, 0x3, 0x3, 0x4, 0x3, 0x3, 0xB, 0x6, 0x6, 0x6, 0x5, 0x8, 0x8,
    0x8, 0x8, 0x8, 0x8, 0x8, 0x8, 0x8, 0x8, 0x8, 0x0, 0x1, 0x2, 0x3, 0x5, 0x8, 0x7, 0x1, 0x1, 0x1,
    0x4, 0x6, 0x1, 0x1, 0x1, 0x1, 1,   1,   1,   1,   1,   1,   1,   1,   1,   1,   1,   1,   1,
    1,   1,   1,   1,   0,   1,   1,   1,   1,   1,   0,   1,   0,   1,   1,   1,   1,   1,   1,
    1,   2,   1,   1,   1,   1,   1,   2,   1,   2,   1,   1,   1,   1,   1,   1,   1,   1,   1,
    1,   1,   1,   1,   2,   1,   1,   1,   1,   1,   1,   1,   1,   1,   2,   1,   1,   1,   1,
    1,   1,   1,   2,   1,   1,   1,   1,   1,   1,   1,   1,   1,   1,   1,   1,   1,   3,   1,
    3,   1,   1,   1,   1,   1,   1,   1,   3,   1,   1,   1,   1,   1,   3,   1,   3,   1,   1,
    1,   1,   1,   1,   1,   3,   1,   1,   1,   1,   1,   1,   1,   1,   1,   1,   1,   1,   1,
    1};

// Feeds one byte to the decoder and returns the next state. The class doubles as the shift that
// strips the length bits from a first byte; later bytes add six bits each. C3 A9 gives 3, then (3
// << 6) | 0x29 = 0xE9. The codepoint is complete only when the result is kAccept.
uint8_t Step(uint8_t state, uint32_t& codepoint, uint8_t byte) {
  uint8_t type = kUtf8[byte];
  codepoint = state != kAccept ? (byte & 0x3fu) | (codepoint << 6u) : (0xffu >> type) & byte;
  return kUtf8[256u + state * 16u + type];
}

const char kHex[] = "0123456789abcdef";

}  // namespace

void AppendJsonString(std::string& out, std::string_view s) {
  out.push_back('"');
  // Most texts need no care at all.
  bool plain = true;
  // The cast to unsigned matters: where char is signed, bytes from 0x80 up would be negative and
  // pass for control characters. 0x7F counts as plain and is written as it is.
  for (char ch : s) {
    unsigned char c = static_cast<unsigned char>(ch);
    if (c < 0x20 || c == '"' || c == '\\' || c >= 0x80) {
      plain = false;
      break;
    }
  }
  if (plain) {
    out.append(s);
    out.push_back('"');
    return;
  }
  uint8_t state = kAccept;
  uint32_t codepoint = 0;
  size_t lastAccept = out.size();  // where the output stood after the last whole character
  size_t pending = 0;              // bytes of an unfinished character copied since
  for (size_t i = 0; i < s.size(); ++i) {
    uint8_t byte = static_cast<uint8_t>(s[i]);
    state = Step(state, codepoint, byte);
    if (state == kAccept) {
      switch (codepoint) {
        case 0x08:
          out += "\\b";
          break;
        case 0x09:
          out += "\\t";
          break;
        case 0x0A:
          out += "\\n";
          break;
        case 0x0C:
          out += "\\f";
          break;
        case 0x0D:
          out += "\\r";
          break;
        case 0x22:
          out += "\\\"";
          break;
        case 0x5C:
          out += "\\\\";
          break;
        default:
          if (codepoint <= 0x1f) {
            out += "\\u00";
            out.push_back(kHex[codepoint >> 4]);
            out.push_back(kHex[codepoint & 15]);
          } else {
            // Only the last byte of the character is pushed here; any earlier ones were copied
            // while the state was unfinished.
            out.push_back(char(byte));
          }
      }
      lastAccept = out.size();
      pending = 0;
    } else if (state == kReject) {
      // The byte may start a character of its own: it is read again, unless it was the first.
      if (pending > 0) --i;
      // Takes back the bytes of the broken character, so one replacement stands for them all. For
      // E2 82 41, the first two are copied, 41 is rejected, the output is cut back and U+FFFD
      // written, and then 41 is read again as "A". Since pending is then 0, a byte is read at most
      // twice and the loop ends.
      out.resize(lastAccept);
      out += "\xEF\xBF\xBD";
      lastAccept = out.size();
      pending = 0;
      state = kAccept;
    } else {
      out.push_back(char(byte));
      ++pending;
    }
  }
  // The text ended in the middle of a character: its copied bytes give way to one U+FFFD.
  if (state != kAccept) {
    out.resize(lastAccept);
    out += "\xEF\xBF\xBD";
  }
  out.push_back('"');
}

void AppendJsonInt(std::string& out, int64_t n) {
  char digits[24];
  int len = 0;
  // The magnitude is taken in unsigned arithmetic because the lowest int64_t has no positive
  // counterpart and negating it as signed would overflow.
  uint64_t u = n < 0 ? uint64_t(0) - uint64_t(n) : uint64_t(n);
  // Digits come out lowest first and are pushed in reverse below. The body runs at least once, so
  // 0 gives "0"; the longest magnitude has 19 digits, well inside the array.
  do {
    digits[len++] = char('0' + u % 10);
    u /= 10;
  } while (u);
  if (n < 0) out.push_back('-');
  while (len) out.push_back(digits[--len]);
}

}  // namespace alefba::server
