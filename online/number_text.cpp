/*
 * Turns a server's short text into a double, or into nullopt when the text is not entirely one
 * number. ParseDecimalText trims the text, lets IsDecimalNumber judge its form, and only then has
 * from_chars compute the value.
 */
#include "online/number_text.h"

#include <charconv>
#include <cmath>

namespace alefba {

namespace {

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Skips digits from `at`, returning how many there were.
size_t SkipDigits(std::string_view text, size_t& at) {
  const size_t start = at;
  while (at < text.size() && IsDigit(text[at])) ++at;
  // The count lets callers tell "no digits here" from digits skipped.
  return at - start;
}

// Our grammar, checked first: from_chars alone would also take "inf", "nan" and hex digits.
bool IsDecimalNumber(std::string_view text) {
  size_t at = 0;
  if (at < text.size() && (text[at] == '+' || text[at] == '-')) ++at;
  size_t digits = SkipDigits(text, at);
  if (at < text.size() && text[at] == '.') {
    ++at;
    digits += SkipDigits(text, at);
  }
  // "5." and ".5" have one digit each and pass; "." and "-" have none.
  if (digits == 0) return false;
  if (at < text.size() && (text[at] == 'e' || text[at] == 'E')) {
    ++at;
    if (at < text.size() && (text[at] == '+' || text[at] == '-')) ++at;
    if (SkipDigits(text, at) == 0) return false;
  }
  return at == text.size();
}

}  // namespace

std::optional<double> ParseDecimalText(std::string_view text) {
  while (!text.empty() && IsSpace(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsSpace(text.back())) text.remove_suffix(1);
  // Empty text fails here too, so front() below has a character to read.
  if (!IsDecimalNumber(text)) return std::nullopt;
  // from_chars takes no '+'.
  if (text.front() == '+') text.remove_prefix(1);
  double value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // Catches well-formed numbers outside the range of a double, such as "1e999".
  if (error != std::errc() || end != text.data() + text.size() || !std::isfinite(value)) {
    return std::nullopt;
  }
  return value;
}

}  // namespace alefba
