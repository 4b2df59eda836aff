// The narration as espeak-ng reads it: the letters' names all sound apart, a pair that sounds
// alike is refused naming both files, and the lines espeak-ng misread are given spellings it
// reads right (the phonemes are those of Debian 12's espeak-ng, which the build speaks with).
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "tests/support/run_game.h"

namespace alefba {
namespace {

const std::string kNarration = std::string(ALEFBA_SOURCE_DIR) + "/scripts/make_narration";

struct TempDir {
  explicit TempDir(const std::string& name)
      : path(std::filesystem::temp_directory_path() / (name + "-" + std::to_string(getpid()))) {
    std::filesystem::create_directories(path);
  }
  ~TempDir() { std::filesystem::remove_all(path); }
  std::filesystem::path path;
};

// What the narration gives espeak-ng, by clip name.
std::map<std::string, std::string> NarratedTexts() {
  auto r = test_support::RunCommand(kNarration + " --texts");
  std::map<std::string, std::string> out;
  if (r.code != 0) return out;
  std::istringstream in(r.out);
  for (std::string line; std::getline(in, line);)
    if (size_t tab = line.find('\t'); tab != std::string::npos)
      out[line.substr(0, tab)] = line.substr(tab + 1);
  return out;
}

// espeak-ng's phonemes for `text`, spaces and line breaks made single spaces.
std::string Phonemes(const std::string& text, const std::filesystem::path& dir) {
  std::ofstream(dir / "text.txt") << text;
  auto r =
      test_support::RunCommand("espeak-ng -v fa -q -x -f '" + (dir / "text.txt").string() + "'");
  std::string out;
  for (char c : r.out) {
    if (c == '\n' || c == ' ') {
      if (!out.empty() && out.back() != ' ') out += ' ';
    } else {
      out += c;
    }
  }
  while (!out.empty() && out.back() == ' ') out.pop_back();
  return out;
}

bool HaveEspeak() { return test_support::RunCommand("command -v espeak-ng").code == 0; }

TEST(Narration, EspeakReadsTheRespelledNamesAndLinesRight) {
  if (!HaveEspeak()) GTEST_SKIP() << "needs espeak-ng (the build speaks with it)";
  auto texts = NarratedTexts();
  ASSERT_FALSE(texts.empty()) << "make_narration --texts said nothing";
  TempDir dir("alefba-narration");
  struct Case {
    const char* clip;
    const char* heard;  // in espeak-ng's phonemes
    const char* misread;
  } cases[] = {
      {"letter_te", "t'e", "t'ah"},
      {"letter_re", "R'e", "R'ah"},
      {"letter_he_jimi", "h'e dZ'imi", ""},
      {"letter_he", "h'e d'o tS'eSm", ""},
      {"word6_maani", "mid'avad", "mid'u:d"},
      {"word6_jomle", "mid'avad", "mid'u:d"},
      {"word10_jomle", "miS'u:i:m", "miS'avim"},
      {"word12_jomle", "mix'azad", "mix'azd"},
      {"word21_maaniJomle", "mib'aRad", "mib'oRd"},
      {"word23_maaniJomle", "q1'el mix'oRad", "q1'ol"},
      {"word25_jomle", "mix'oRad", "mix'oRd"},
      {"word40_maaniJomle", "mib'aRad", "mib'oRd"},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(texts.count(c.clip)) << c.clip << " is not narrated";
    std::string heard = Phonemes(texts[c.clip], dir.path);
    EXPECT_NE(heard.find(c.heard), std::string::npos) << c.clip << ": [" << heard << "]";
    if (*c.misread)
      EXPECT_EQ(heard.find(c.misread), std::string::npos) << c.clip << ": [" << heard << "]";
  }
}

TEST(Narration, LettersThatSoundAlikeAreRefusedNamingBothFiles) {
  if (!HaveEspeak()) GTEST_SKIP() << "needs espeak-ng (the build speaks with it)";
  auto shipped = test_support::RunCommand(kNarration + " --check");
  EXPECT_EQ(shipped.code, 0) << shipped.out;
  // ح and ه as they once were: one spelling each, one sound.
  TempDir dir("alefba-letter-names");
  std::ofstream(dir.path / "21_he.json") << R"({"name": "he", "spoken": "هه"})";
  std::ofstream(dir.path / "23_he_jimi.json") << R"({"name": "he_jimi", "spoken": "حه"})";
  std::ofstream(dir.path / "07_te.json") << R"({"name": "te", "spoken": "تِ"})";
  auto alike = test_support::RunCommand(kNarration + " --check '" + dir.path.string() + "'");
  EXPECT_NE(alike.code, 0) << alike.out;
  for (const char* named : {"23_he_jimi.json", "21_he.json", "\"حه\"", "its own name"})
    EXPECT_NE(alike.out.find(named), std::string::npos) << named << " in: " << alike.out;
  EXPECT_EQ(alike.out.find("07_te"), std::string::npos) << alike.out;
}

}  // namespace
}  // namespace alefba
