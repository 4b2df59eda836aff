/*
 * Checks and parses JSON text with nlohmann, and converts single values to C++ types.
 * WithTopObject turns text away for its size, NUL bytes or nesting before the parser builds
 * anything, then lends the parsed tree to a callback. The Read overloads return false and leave
 * their output untouched when a value does not fit, which is how callers keep their defaults.
 */
#include "platform/json_record.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <limits>
#include <nlohmann/json.hpp>

namespace alefba::json_detail {

namespace {

// Integers from an integer token, or from a float token with no fraction (2.0), within range.
template <typename Int>
bool ReadInteger(const Json& value, Int& out) {
  // nlohmann counts unsigned numbers as integers too, so this test comes first; the signed read
  // below would wrap a value above the long long range.
  if (value.is_number_unsigned()) {
    const auto n = value.get<unsigned long long>();
    if (n > static_cast<unsigned long long>(std::numeric_limits<Int>::max())) return false;
    out = static_cast<Int>(n);
    return true;
  }
  if (value.is_number_integer()) {
    const auto n = value.get<long long>();
    if (n < std::numeric_limits<Int>::min() || n > std::numeric_limits<Int>::max()) return false;
    out = static_cast<Int>(n);
    return true;
  }
  if (value.is_number_float()) {
    const double d = value.get<double>();
    // The bounds are powers of two, so exact as doubles; max()+1 is the first value too large.
    const double low = static_cast<double>(std::numeric_limits<Int>::min());
    const double high = -low;
    // Tested before the cast, which is undefined for a value out of range. For a 32-bit int,
    // 2147483647.0 passes, while 2147483648.0 and 2.5 do not.
    if (!std::isfinite(d) || d != std::trunc(d) || d < low || d >= high) return false;
    out = static_cast<Int>(d);
    return true;
  }
  return false;
}

}  // namespace

bool Read(const Json& value, std::string& out) {
  if (!value.is_string()) return false;
  out = value.get<std::string>();
  return true;
}

bool Read(const Json& value, int& out) { return ReadInteger(value, out); }
bool Read(const Json& value, long long& out) { return ReadInteger(value, out); }

bool Read(const Json& value, double& out) {
  if (!value.is_number()) return false;
  const double d = value.get<double>();
  if (!std::isfinite(d)) return false;
  out = d;
  return true;
}

// Goes by way of double, so that a number such as 1e39, finite there but too large for a float, is
// refused instead of becoming infinity.
bool Read(const Json& value, float& out) {
  double d = 0;
  // Halfway between the largest float and the next power of two is where rounding reaches inf.
  if (!Read(value, d) || std::fabs(d) >= 0x1.ffffffp+127) return false;
  out = static_cast<float>(d);
  return true;
}

bool Read(const Json& value, bool& out) {
  if (!value.is_boolean()) return false;
  out = value.get<bool>();
  return true;
}

bool IsObject(const Json& value) { return value.is_object(); }

// The pointer leads into `object` and lasts only as long as that does. A key whose value is null
// is still found.
const Json* Member(const Json& object, std::string_view key) {
  if (!object.is_object()) return nullptr;
  const auto found = object.find(key);
  return found == object.end() ? nullptr : &*found;
}

// An empty array gives true with no calls, so a vector read from it ends up empty instead of
// keeping its default.
bool ForEachElement(const Json& value, const std::function<void(const Json&)>& each) {
  if (!value.is_array()) return false;
  for (const Json& element : value) each(element);
  return true;
}

namespace {

std::atomic<size_t> parses{0};
thread_local size_t parsesHere = 0;

}  // namespace

size_t NestingDepth(std::string_view text, size_t limit) {
  size_t depth = 0, deepest = 0;
  bool inString = false;
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (inString) {
      // Skips the escaped character, so an escaped quote does not end the string.
      if (c == '\\')
        ++i;
      else if (c == '"')
        inString = false;
    } else if (c == '"') {
      inString = true;
    } else if (c == '[' || c == '{') {
      deepest = std::max(deepest, ++depth);
      if (deepest > limit) return deepest;
    } else if ((c == ']' || c == '}') && depth > 0) {
      // The depth test keeps an unmatched closer from wrapping the unsigned count; the mismatch
      // itself is left for the parser to report.
      --depth;
    }
  }
  return deepest;
}

size_t ParseCount() { return parses.load(); }
size_t ParseCountOnThisThread() { return parsesHere; }

bool WithTopObject(std::string_view text, std::string* error,
                   const std::function<void(const Json&)>& use) {
  auto fail = [error](std::string why) {
    if (error != nullptr) *error = std::move(why);
    return false;
  };
  if (text.find_first_not_of(" \t\r\n") == std::string_view::npos) return fail("empty text");
  if (text.size() > kMaxJsonTextBytes)
    return fail("the text is " + std::to_string(text.size()) + " bytes, more than the " +
                std::to_string(kMaxJsonTextBytes) + " a JSON answer may hold");
  // The parser takes a NUL for the end of the text, which would let garbage after it through.
  if (const size_t nul = text.find('\0'); nul != std::string_view::npos)
    return fail("invalid JSON: a NUL byte at offset " + std::to_string(nul));
  if (NestingDepth(text, kMaxJsonDepth) > kMaxJsonDepth)
    return fail("invalid JSON: nested deeper than " + std::to_string(kMaxJsonDepth) + " levels");
  // Counted before the parse, so malformed text counts as well, but text refused above does not.
  ++parses;
  ++parsesHere;
  Json parsed;
  try {
    parsed = Json::parse(text);
  } catch (const Json::exception& e) {
    return fail(std::string("invalid JSON: ") + e.what());
  }
  if (!parsed.is_object()) return fail(std::string("not a JSON object but ") + parsed.type_name());
  // Outside the try, so an exception from `use` reaches the caller unchanged. The tree dies on
  // return, so `use` must keep no pointers into it.
  use(parsed);
  return true;
}

}  // namespace alefba::json_detail
