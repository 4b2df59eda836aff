// Outside texts printed one to a line.
#include "app/one_line.h"

#include <gtest/gtest.h>

namespace alefba {
namespace {

TEST(OneLineTest, ControlCharactersAreWrittenOutAndEverythingElseKept) {
  struct Case {
    std::string text, shown;
  };
  const Case cases[] = {
      {"plain text", "plain text"},
      {"سلام بچه‌ها",
       "سلام بچه‌ها"},  // the zero-width non-joiner is a letter's business
      {"x\n1.000 quit", "x\\n1.000 quit"},
      {"a\rb\tc\\d", "a\\rb\\tc\\\\d"},
      {std::string("nul") + '\0' + "end", "nul\\x00end"},
      {"\x1b[2J\x07\x7f", "\\x1b[2J\\x07\\x7f"},
      {"csi \xc2\x9b"
       "31m, nel \xc2\x85",
       "csi \\u009b31m, nel \\u0085"},
      {"\xc2\xa0 and a lone \xc2", "\xc2\xa0 and a lone \xc2"},
  };
  for (const Case& c : cases) EXPECT_EQ(OneLine(c.text), c.shown);
}

}  // namespace
}  // namespace alefba
