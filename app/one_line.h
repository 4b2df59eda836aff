// Texts from outside (server answers, settings, scene files) printed to a terminal or a log.
#pragma once

#include <string>
#include <string_view>

namespace alefba {

// `text` with every control character written out, so it stays on one line and cannot steer the
// terminal: \\ for a backslash, \n \r \t, \xHH for the other C0 bytes and DEL, and \u0080 to
// \u009f for the C1 controls of UTF-8. Everything else, Persian letters included, is kept.
std::string OneLine(std::string_view text);

}  // namespace alefba
