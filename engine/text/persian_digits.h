// Numbers a child sees are written in Persian digits.
#pragma once

#include <string>

namespace alefba {

// `latin` with every 0-9 turned into its Persian digit (۰-۹); the rest as it is.
std::string PersianDigits(const std::string& latin);

}  // namespace alefba
