// The fields a kind of component (or "object", or "rect") takes in scene files, as declared,
// for content authors: `alefba --describe KIND`.
#pragma once

#include <string>

namespace alefba {

// One line per field: name, how it is written, range, whether required, unit and caveat.
// False with *error (naming the nearest kind) when there is no such kind.
bool DescribeKind(const std::string& kind, std::string& out, std::string* error);

}  // namespace alefba
