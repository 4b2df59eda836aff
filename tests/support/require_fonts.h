// Tests that need fonts skip where a font is missing, except when ALEFBA_REQUIRE_FONTS=1 (CI sets
// it): there a missing font fails, so shaping is never left untested unnoticed.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

namespace alefba::test_support {

inline bool FontsRequired() {
  const char* v = std::getenv("ALEFBA_REQUIRE_FONTS");
  return v && std::strcmp(v, "1") == 0;
}

}  // namespace alefba::test_support

#define ALEFBA_SKIP_WITHOUT_FONTS(why)                                          \
  do {                                                                          \
    if (::alefba::test_support::FontsRequired())                                \
      GTEST_FAIL() << why << " (a font is missing and ALEFBA_REQUIRE_FONTS=1)"; \
    else                                                                        \
      GTEST_SKIP() << why;                                                      \
  } while (0)
