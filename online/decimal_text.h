// Writing a float the way a person wrote it: the shortest decimal text that reads back as it.
#pragma once

#include <string>

namespace alefba {

// "2.1" for 2.1f, "3" for 3.0f (never an exponent).
std::string ShortestDecimalText(float value);

}  // namespace alefba
