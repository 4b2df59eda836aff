// The install writes the content's JSON files without their layout: the data must read the
// same, whatever the strings hold, and a broken file stops the install naming it.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>

#include "tests/support/run_game.h"

namespace alefba {
namespace {

namespace fs = std::filesystem;
using test_support::RunCommand;

// Gives each test a temporary directory of its own, which holds both the input and what the tool
// writes.
class CompactJson : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/alefba-compact-XXXXXX";
    dir = mkdtemp(tmpl);
  }
  void TearDown() override { fs::remove_all(dir); }
  // Writes `text` as the input, runs the tool that lies beside the game binary and returns its
  // exit code and output. The file names hold a space, so the paths need their quotes. Nothing
  // here creates "out", so the tool has to. If it writes no file, the stream does not open and
  // `*out` ends up empty.
  test_support::Outcome Compact(const std::string& text, std::string* out) {
    std::ofstream(dir / "in file.json", std::ios::binary) << text;
    auto tool = fs::path(ALEFBA_BINARY).parent_path() / "alefba_compact_json";
    auto r = RunCommand("'" + tool.string() + "' '" + (dir / "in file.json").string() + "' '" +
                        (dir / "out/in file.json").string() + "'");
    std::ifstream in(dir / "out/in file.json", std::ios::binary);
    *out = std::string{std::istreambuf_iterator<char>(in), {}};
    return r;
  }
  fs::path dir;
};

TEST_F(CompactJson, KeepsEveryStringAndValueAndDropsOnlyTheLayout) {
  // Spaces, escaped quotes and backslashes inside strings; Persian text; key order.
  const std::string text =
      "{\n  \"z first\": \"a  b\\t\\\" c\",\n  \"back\": \"ends in \\\\\",\n"
      "  \"after\" : [ 1 , 2.50 ,\r\n -3e2, true, null ],\n"
      "  \"fa\": \"\xd8\xb3\xd9\x84\xd8\xa7\xd9\x85 "
      "\xd8\xa8\xda\x86\xd9\x87\xe2\x80\x8c\xd9\x87\xd8\xa7\",\n"
      "  \"a\": {\"nested\" :\t{ }}\n}\n";
  std::string out;
  auto r = Compact(text, &out);
  ASSERT_EQ(r.code, 0) << r.out;
  // ordered_json compares members in their order, so sorted keys would fail here.
  EXPECT_EQ(nlohmann::ordered_json::parse(out), nlohmann::ordered_json::parse(text));
  // The exact bytes show what parsed values cannot: 2.50 and -3e2 keep their spelling, where
  // parsing and dumping would give 2.5 and -300.0.
  EXPECT_EQ(out,
            "{\"z first\":\"a  b\\t\\\" c\",\"back\":\"ends in \\\\\",\"after\":[1,2.50,-3e2,true,"
            "null],\"fa\":\"\xd8\xb3\xd9\x84\xd8\xa7\xd9\x85 \xd8\xa8\xda\x86\xd9\x87\xe2\x80\x8c"
            "\xd9\x87\xd8\xa7\",\"a\":{\"nested\":{}}}");
  EXPECT_EQ(fs::status(dir / "out/in file.json").permissions() & fs::perms::others_read,
            fs::perms::others_read);
}

TEST_F(CompactJson, ABrokenFileStopsTheInstallNamingIt) {
  std::string out;
  auto r = Compact("{\"objects\": [", &out);
  EXPECT_NE(r.code, 0);
  EXPECT_NE(r.out.find("in file.json"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("not valid JSON"), std::string::npos) << r.out;
  // A failed run leaves no output behind, not even a partial file.
  EXPECT_FALSE(fs::exists(dir / "out/in file.json"));
}

}  // namespace
}  // namespace alefba
