/*
 * Joins a base, a path and key-value pairs into one request address, encoding keys and values so
 * that a '&' or '=' inside them stays data. Base and path are copied unencoded, so callers must
 * pass them as valid address text.
 */
#include "online/web_address.h"

namespace alefba {

namespace {

bool IsUnreserved(unsigned char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
         c == '.' || c == '_' || c == '~';
}

}  // namespace

std::string PercentEncode(std::string_view utf8) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string encoded;
  encoded.reserve(utf8.size() * 3);
  for (char ch : utf8) {
    // Taken as unsigned so that the byte 0xD8 gives the indexes 13 and 8 and becomes "%D8"; a
    // negative char would index outside kHex.
    const auto c = static_cast<unsigned char>(ch);
    if (IsUnreserved(c)) {
      encoded += ch;
    } else {
      encoded += '%';
      encoded += kHex[c >> 4];
      encoded += kHex[c & 0x0F];
    }
  }
  return encoded;
}

std::string BuildAddress(std::string_view base, std::string_view path,
                         const std::vector<QueryPair>& query) {
  std::string address(base);
  // "host//" and "/x" give "host/x"; with an empty path the base keeps its trailing slashes.
  if (!path.empty()) {
    while (!address.empty() && address.back() == '/') address.pop_back();
    while (!path.empty() && path.front() == '/') path.remove_prefix(1);
    address += '/';
    address += path;
  }
  if (query.empty()) return address;
  char separator = address.find('?') == std::string::npos ? '?' : '&';
  for (const QueryPair& pair : query) {
    address += separator;
    address += PercentEncode(pair.key);
    address += '=';
    address += PercentEncode(pair.value);
    separator = '&';
  }
  return address;
}

}  // namespace alefba
