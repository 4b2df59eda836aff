/*
 * Turns the bytes at the front of a connection's buffer into one request, and turns raw text into
 * forms the rest of the server can use. ParseRequest walks the buffer line by line with NextLine,
 * checks the request line, then the headers, and finally whether the body has arrived. It keeps no
 * state between calls: while a request is incomplete, the caller passes the same bytes again with
 * more behind them. SplitTarget then decodes the target it found, and LoggableText makes text fit
 * for a log line.
 */
#include "server/http_request.h"

#include <cstdint>
#include <cstdio>
#include <cstring>

namespace alefba::server {
namespace {

// RFC 9110 token characters (method names, header names, connection options).
bool Tchar(unsigned char c) {
  if (c >= '0' && c <= '9') return true;
  // Setting bit 0x20 folds upper case onto lower case, and no other byte lands in a-z: '@' becomes
  // '`' and '[' becomes '{', just outside the range.
  if ((c | 0x20) >= 'a' && (c | 0x20) <= 'z') return true;
  // strchr also finds the terminating zero of its string, so without the first test a NUL byte
  // would count as a token character.
  return c != 0 && std::strchr("!#$%&'*+-.^_`|~", c) != nullptr;
}

bool Token(std::string_view s) {
  if (s.empty()) return false;
  for (char c : s)
    if (!Tchar(static_cast<unsigned char>(c))) return false;
  return true;
}

// The folding also pairs some non-letters, such as '-' with CR. Names are tokens and values free
// of control characters before they get here, so against the literals compared below only letter
// case is ignored.
bool SameText(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if ((static_cast<unsigned char>(a[i]) | 0x20) != (static_cast<unsigned char>(b[i]) | 0x20))
      return false;
  return true;
}

std::string_view Trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

ParseResult Bad(int status, const char* why) { return {ParseState::Bad, status, why}; }

// The next line from `pos` (CRLF or a bare LF ends it). 1 with the line, 0 when its end has not
// arrived, -1 for a CR inside it.
int NextLine(std::string_view bytes, size_t* pos, std::string_view* line) {
  // `pos` and `line` change only when a whole line is returned.
  size_t nl = bytes.find('\n', *pos);
  if (nl == std::string_view::npos) return 0;
  std::string_view l = bytes.substr(*pos, nl - *pos);
  if (!l.empty() && l.back() == '\r') l.remove_suffix(1);
  if (l.find('\r') != std::string_view::npos) return -1;
  *line = l;
  *pos = nl + 1;
  return 1;
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// One pass, so decoded bytes are not decoded again: "%2541" gives "%41", and "%2B" gives a real
// plus even where '+' means a space. A cut or malformed escape such as "%4" or "%zz" is copied as
// it stands.
std::string Decode(std::string_view s, bool plusIsSpace) {
  std::string out;
  out.reserve(s.size());
  for (size_t i = 0; i < s.size(); ++i) {
    char c = s[i];
    if (c == '%' && i + 2 < s.size()) {
      int hi = HexDigit(s[i + 1]), lo = HexDigit(s[i + 2]);
      if (hi >= 0 && lo >= 0) {
        out.push_back(static_cast<char>(hi * 16 + lo));
        i += 2;
        continue;
      }
    }
    out.push_back(plusIsSpace && c == '+' ? ' ' : c);
  }
  return out;
}

}  // namespace

ParseResult ParseRequest(std::string_view bytes, const HttpLimits& limits, HttpRequest* out,
                         bool* headersDone) {
  if (headersDone) *headersDone = false;
  *out = HttpRequest{};
  size_t pos = 0;
  std::string_view line;
  // Empty lines before a request are allowed (some clients end a body with an extra CRLF).
  for (;;) {
    int got = NextLine(bytes, &pos, &line);
    if (got < 0) return Bad(400, "a CR without LF");
    // Skipped empty lines count towards the limit too. The second test catches a line whose end
    // has not come, so an endless line cannot keep the answer at Incomplete.
    if (pos > limits.headerBytes || (got == 0 && bytes.size() > limits.headerBytes))
      return Bad(414, "the request line is too long");
    if (got == 0) return {};
    if (!line.empty()) break;
  }

  // METHOD SP target SP HTTP/1.x
  size_t sp1 = line.find(' ');
  // With no first space the search is skipped, because npos + 1 would wrap to 0 and start again at
  // the front.
  size_t sp2 = sp1 == std::string_view::npos ? sp1 : line.find(' ', sp1 + 1);
  if (sp2 == std::string_view::npos || line.find(' ', sp2 + 1) != std::string_view::npos)
    return Bad(400, "the request line is not METHOD TARGET VERSION");
  std::string_view method = line.substr(0, sp1), target = line.substr(sp1 + 1, sp2 - sp1 - 1),
                   version = line.substr(sp2 + 1);
  if (!Token(method) || method.size() > 32) return Bad(400, "the method is not a token");
  if (target.empty() || (target[0] != '/' && target != "*"))
    return Bad(400, "the target is not a path");
  for (char ch : target) {
    unsigned char c = static_cast<unsigned char>(ch);
    if (c <= 0x20 || c == 0x7f) return Bad(400, "the target holds a control character");
  }
  if (version.size() != 8 || version.substr(0, 5) != "HTTP/" || version[6] != '.' ||
      version[5] < '0' || version[5] > '9' || version[7] < '0' || version[7] > '9')
    return Bad(400, "the version is not HTTP/1.x");
  if (version[5] != '1') return Bad(505, "only HTTP/1.0 and HTTP/1.1 are served");
  out->method = method;
  out->target = target;
  // Any later 1.x is treated as 1.1.
  out->minorVersion = version[7] == '0' ? 0 : 1;
  bool close = false, keepAlive = false, haveLength = false;
  uint64_t length = 0;

  for (int count = 0;; ++count) {
    int got = NextLine(bytes, &pos, &line);
    if (got < 0) return Bad(400, "a CR without LF");
    if (pos > limits.headerBytes || (got == 0 && bytes.size() > limits.headerBytes))
      return Bad(431, "the headers are too large");
    if (got == 0) return {};
    if (line.empty()) break;
    // Tested after the empty line that ends the headers, so with a limit of 100 exactly 100
    // headers pass and the 101st is refused.
    if (count >= limits.headers) return Bad(431, "too many headers");
    if (line[0] == ' ' || line[0] == '\t') return Bad(400, "folded header lines are not allowed");
    size_t colon = line.find(':');
    // A space before the colon, as in "Host : x", fails here because a space is no token
    // character.
    if (colon == std::string_view::npos || !Token(line.substr(0, colon)))
      return Bad(400, "a header line is not NAME: VALUE");
    std::string_view name = line.substr(0, colon), value = Trim(line.substr(colon + 1));
    for (char ch : value) {
      unsigned char c = static_cast<unsigned char>(ch);
      if ((c < 0x20 && c != '\t') || c == 0x7f)
        return Bad(400, "a header value holds a control character");
    }
    if (SameText(name, "content-length")) {
      // Eighteen digits stay below 2^64, so the sum below cannot overflow. Signs and lists such as
      // "5, 5" fail the digit test.
      if (value.empty() || value.size() > 18) return Bad(400, "Content-Length is not a number");
      uint64_t n = 0;
      for (char c : value) {
        if (c < '0' || c > '9') return Bad(400, "Content-Length is not a number");
        n = n * 10 + uint64_t(c - '0');
      }
      // A repeated header with the same number is accepted.
      if (haveLength && n != length) return Bad(400, "two different Content-Length headers");
      haveLength = true;
      length = n;
    } else if (SameText(name, "transfer-encoding")) {
      // Bodies come with a length; refusing codings also shuts out length/coding confusion.
      return Bad(501, "Transfer-Encoding is not supported; send Content-Length");
    } else if (SameText(name, "connection")) {
      // The options add up over several Connection headers, and "close" wins over "keep-alive"
      // wherever it stands.
      while (!value.empty()) {
        size_t comma = value.find(',');
        std::string_view option = Trim(value.substr(0, comma));
        if (SameText(option, "close")) close = true;
        if (SameText(option, "keep-alive")) keepAlive = true;
        value = comma == std::string_view::npos ? std::string_view() : value.substr(comma + 1);
      }
    } else if (SameText(name, "expect")) {
      if (!SameText(value, "100-continue")) return Bad(417, "only Expect: 100-continue is known");
      out->expectContinue = out->minorVersion == 1;
    }
  }
  // Checked before the length is narrowed to size_t, and before any of the body is waited for.
  if (length > limits.bodyBytes) return Bad(413, "the body is too large");
  out->headerBytes = pos;
  out->bodyBytes = size_t(length);
  out->keepAlive = !close && (out->minorVersion == 1 || keepAlive);
  // Set before the body check, so an Incomplete result can still tell the caller that `out` is
  // filled in.
  if (headersDone) *headersDone = true;
  if (bytes.size() - pos < out->bodyBytes) return {};
  return {ParseState::Complete, 0, ""};
}

// Splits before decoding, so "%26" or "%3D" inside a value does not separate anything. "a=1&&b"
// adds a with "1" and b with an empty value; a pair without a key is dropped, and repeated keys
// are all kept.
void SplitTarget(std::string_view target, std::string* path, Query* query) {
  size_t q = target.find('?');
  *path = Decode(target.substr(0, q), false);
  if (q == std::string_view::npos) return;
  std::string_view rest = target.substr(q + 1);
  while (!rest.empty()) {
    size_t amp = rest.find('&');
    std::string_view pair = rest.substr(0, amp);
    rest = amp == std::string_view::npos ? std::string_view() : rest.substr(amp + 1);
    size_t eq = pair.find('=');
    std::string_view key = pair.substr(0, eq);
    if (key.empty()) continue;
    query->emplace(Decode(key, true), eq == std::string_view::npos
                                          ? std::string()
                                          : Decode(pair.substr(eq + 1), true));
  }
}

// The limit counts input bytes; an escaped byte takes four in the result. A character split by the
// cut is escaped byte by byte.
std::string LoggableText(std::string_view text, size_t maxBytes) {
  std::string_view t = text.substr(0, maxBytes);
  std::string out;
  auto escape = [&](unsigned char c) {
    char hex[8];
    std::snprintf(hex, sizeof hex, "\\x%02x", c);
    out += hex;
  };
  size_t i = 0;
  while (i < t.size()) {
    unsigned char c = static_cast<unsigned char>(t[i]);
    if (c < 0x80) {
      // Escaping the backslash keeps a typed "\x0a" apart from an escaped line feed.
      if (c >= 0x20 && c < 0x7f && c != '\\')
        out.push_back(char(c));
      else
        escape(c);
      ++i;
      continue;
    }
    // One whole, shortest-form scalar value, or the lead byte is escaped alone.
    int extra = (c >> 5) == 6 ? 1 : (c >> 4) == 14 ? 2 : (c >> 3) == 30 ? 3 : 0;
    // Keeps the payload bits of the lead byte; each continuation byte adds six more below.
    uint32_t cp = extra == 1 ? c & 0x1f : extra == 2 ? c & 0x0f : c & 0x07;
    bool whole = extra > 0;
    for (int k = 1; whole && k <= extra; ++k) {
      if (i + size_t(k) >= t.size()) {
        whole = false;
        break;
      }
      unsigned char n = static_cast<unsigned char>(t[i + size_t(k)]);
      if ((n & 0xC0) != 0x80) whole = false;
      cp = (cp << 6) | (n & 0x3f);
    }
    // The least code point for each count of extra bytes. C0 AF decodes to 0x2F, below 0x80, so
    // this overlong form is refused.
    static const uint32_t kLeast[] = {0, 0x80, 0x800, 0x10000};
    // Also refuses surrogates and the control characters U+0080 to U+009F: C2 85 comes out as
    // \xc2\x85.
    if (whole && (cp < kLeast[extra] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF) ||
                  (cp >= 0x80 && cp < 0xA0)))
      whole = false;
    if (!whole) {
      // Moves on by one byte only, so a good character after a broken lead survives: E2 41 gives
      // \xe2A.
      escape(c);
      ++i;
      continue;
    }
    out.append(t.substr(i, size_t(extra) + 1));
    i += size_t(extra) + 1;
  }
  if (text.size() > maxBytes) out += "...";
  return out;
}

}  // namespace alefba::server
