// Hand-written JSON strings are what nlohmann::json's dump() writes, byte for byte: the game's
// answers were that library's output before and must not change.
#include "server/json_text.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <nlohmann/json.hpp>
#include <random>

namespace alefba::server {
namespace {

using namespace std::string_literals;

// An indent of -1 keeps the dump on one line and false leaves non-ASCII text unescaped. The
// replace handler writes U+FFFD for malformed UTF-8, where the default strict handler would throw
// and end the test.
std::string Dumped(const std::string& s) {
  return nlohmann::json(s).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}
// The result is appended to what `out` holds, so each call starts from a fresh string.
std::string Ours(const std::string& s) {
  std::string out;
  AppendJsonString(out, s);
  return out;
}

TEST(JsonText, EscapesAndReplacesAsTheLibraryDoes) {
  // The s suffix matters for the entry that begins with \0: as a plain literal it would stop at
  // that byte and become an empty string.
  const std::string cases[] = {
      "",
      "plain ascii",
      "quote \" backslash \\ slash /",
      "\b\f\n\r\t",
      "\x01\x1f\x7f"s,
      "\0 nul"s,
      "علی رضا",
      "emoji \xf0\x9f\x98\x80",
      "lone continuation \x80",
      "cut lead \xd8",
      "cut three \xe2\x82",
      "overlong \xc0\xaf \xe0\x80\xaf",
      "surrogate \xed\xa0\x80",
      "beyond U+10FFFF \xf4\x90\x80\x80 \xf5\x80",
      "\xff\xfe",
      "lead then ascii \xc3(",
      "lead then lead \xe2\xd8\xb9",
  };
  for (const std::string& s : cases) EXPECT_EQ(Ours(s), Dumped(s)) << s;
}

TEST(JsonText, RandomBytesMatchTheLibrary) {
  // Bytes picked to hit every decoder state: ASCII, escapes, leads, continuations, invalid.
  const unsigned char alphabet[] = {'a',  '"',  '\\', '\n', 0x01, 0x7f, 0x80, 0x9f, 0xa0,
                                    0xbf, 0xc0, 0xc2, 0xd8, 0xdf, 0xe0, 0xe2, 0xed, 0xef,
                                    0xf0, 0xf4, 0xf5, 0xff, 0xb9, 0x84, 0x00, ' '};
  // A fixed seed gives the same 50000 strings on every run, so a mismatch can be reproduced.
  std::mt19937 rng(11);
  for (int i = 0; i < 50000; ++i) {
    // Lengths run from 0 to 11, so sequences are often cut off by the end of the string.
    std::string s(rng() % 12, '\0');
    for (char& c : s) c = char(alphabet[rng() % sizeof alphabet]);
    ASSERT_EQ(Ours(s), Dumped(s)) << testing::PrintToString(s);
  }
}

TEST(JsonText, IntegersAsTheLibraryWritesThem) {
  // INT64_MIN has no positive counterpart in 64 bits, so a writer that simply negates negative
  // numbers fails here.
  for (int64_t n :
       {int64_t(0), int64_t(7), int64_t(-1), int64_t(999999999), INT64_MAX, INT64_MIN}) {
    std::string out;
    AppendJsonInt(out, n);
    EXPECT_EQ(out, nlohmann::json(n).dump());
  }
}

}  // namespace
}  // namespace alefba::server
