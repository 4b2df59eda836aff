// A behaviour's own log text, bounded: whole oldest lines go first once it grows too long.
#pragma once

#include <string>

namespace alefba {

// Appends `line` and a line break to `log`, then drops everything up to and including the
// first line break while `log` is longer than `maxSize` (a line longer than the bound leaves
// only what follows its last break, possibly nothing).
void AppendBoundedLog(std::string& log, const std::string& line, size_t maxSize);

}  // namespace alefba
