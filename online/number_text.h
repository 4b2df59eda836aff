// Reading a server's plain-text answer that stands for a number (a version, a clip length, a flag).
#pragma once

#include <optional>
#include <string_view>

namespace alefba {

// The whole text must be one decimal number: optional sign, digits with an optional '.' and
// fraction (at least one digit in all: "5." and ".5" are fine), an optional exponent, with
// spaces, tabs, CR and LF allowed around it. Anything else, hex, "inf", "nan" and numbers too
// large or too small for a double included, gives nullopt. Independent of the locale.
std::optional<double> ParseDecimalText(std::string_view text);

}  // namespace alefba
