// Readable names for parameterised cases: the case's `what`, letters and digits only.
#pragma once

#include <cctype>
#include <string>

namespace alefba::test_support {

struct NameByWhat {
  template <class Info>
  std::string operator()(const Info& info) const {
    std::string n;
    for (char c : std::string(info.param.what))
      n += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
    return n;
  }
};

}  // namespace alefba::test_support
