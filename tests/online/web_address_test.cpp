/*
 * Checks how request addresses are put together. PercentEncode turns one piece of text into a form
 * that cannot be mistaken for address syntax. BuildAddress joins a base and a path, then adds key
 * and value pairs in the order given, with keys and values encoded in the same way. The base and
 * the path are taken as they are, so a query already in the path keeps its meaning.
 */
#include "online/web_address.h"

#include <gtest/gtest.h>

namespace alefba {
namespace {

// A space becomes %20 and not a plus sign, and a real plus becomes %2B, so the two stay distinct.
// The lone byte FF shows that the input need not be valid UTF-8.
TEST(PercentEncodeTest, KeepsOnlyUnreservedBytes) {
  struct Case {
    const char* text;
    const char* encoded;
  };
  const Case cases[] = {
      {"", ""},
      {"AZaz09-._~", "AZaz09-._~"},
      {"a b", "a%20b"},
      {"a&b=c?d", "a%26b%3Dc%3Fd"},
      {"1+1", "1%2B1"},
      {"100%", "100%25"},
      {"/#[]@!$'()*,;:", "%2F%23%5B%5D%40%21%24%27%28%29%2A%2C%3B%3A"},
      {"\t\r\n", "%09%0D%0A"},
      // UTF-8 goes byte by byte, upper-case hex: "علی" and a zero-width non-joiner.
      {"علی", "%D8%B9%D9%84%DB%8C"},
      {"\xE2\x80\x8C", "%E2%80%8C"},
      {"\xFF", "%FF"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(PercentEncode(c.text), c.encoded) << c.text;
  }
  // Kept out of the table because a const char* would end at the null byte. The explicit length of
  // 3 carries it through.
  EXPECT_EQ(PercentEncode(std::string_view("a\0b", 3)), "a%00b");
}

// Slashes on both sides of the join collapse into one, and a missing one is added. An empty path
// adds nothing, and an empty pair list adds no question mark.
TEST(BuildAddressTest, JoinsBaseAndPathWithOneSlash) {
  struct Case {
    const char* base;
    const char* path;
    const char* address;
  };
  const Case cases[] = {
      {"https://acc.example", "/api/scores", "https://acc.example/api/scores"},
      {"https://acc.example/", "/api/scores", "https://acc.example/api/scores"},
      {"https://acc.example/", "api/scores", "https://acc.example/api/scores"},
      {"https://acc.example", "api/scores", "https://acc.example/api/scores"},
      {"https://acc.example/v2//", "//api", "https://acc.example/v2/api"},
      {"https://acc.example/page", "", "https://acc.example/page"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(BuildAddress(c.base, c.path, {}), c.address) << c.base << " + " << c.path;
  }
}

// Pairs are not sorted, so b stays before a. An empty value still sends its key, as in "result=",
// and even an empty key keeps its equals sign.
TEST(BuildAddressTest, QueryKeepsOrderEncodesEverythingAndSendsEmptyValues) {
  EXPECT_EQ(BuildAddress("http://s", "/service/addresult.php",
                         {{"clientid", "x&y=z"}, {"result", ""}, {"phone", "+98 912"}}),
            "http://s/service/addresult.php?clientid=x%26y%3Dz&result=&phone=%2B98%20912");
  EXPECT_EQ(BuildAddress("http://s", "/p", {{"b", "2"}, {"a", "1"}}), "http://s/p?b=2&a=1");
  // A key is encoded too, so it cannot smuggle a second pair.
  EXPECT_EQ(BuildAddress("http://s", "/p", {{"k&evil=1", "v"}}), "http://s/p?k%26evil%3D1=v");
  EXPECT_EQ(BuildAddress("http://s", "/p", {{"", ""}}), "http://s/p?=");
}

TEST(BuildAddressTest, PathWithAQueryGetsMorePairsAfterAnAmpersand) {
  EXPECT_EQ(BuildAddress("http://s", "/text.php?lang=fa", {{"v", "1"}}),
            "http://s/text.php?lang=fa&v=1");
}

}  // namespace
}  // namespace alefba
