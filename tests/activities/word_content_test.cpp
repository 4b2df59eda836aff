// The words file: the shipped one is sound, and each kind of mistake an author can make is named
// with the file, the lesson, the word and the letter or field, and the fix.
#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <nlohmann/json.hpp>

#include "activities/word_check.h"
#include "tests/support/game_fixture.h"
#include "tests/support/param_name.h"

namespace alefba {
namespace {
using nlohmann::json;
using test_support::GameFixture;

json Curriculum() {
  std::ifstream in(GameFixture::GameContentDir() / "curriculum.json");
  return json::parse(in);
}

// Parsed afresh on every call, so a test can spoil its own copy without touching the shipped file
// or another test.
json ShippedWords() {
  std::ifstream in(GameFixture::GameContentDir() / "words.json");
  return json::parse(in);
}

TEST(WordContent, ShippedWordsAreSoundAndCoverEveryWordLevel) {
  json words = ShippedWords();
  for (auto& p :
       CheckWords(words, Curriculum(), "words.json", GameFixture::GameContentDir() / "twemoji"))
    ADD_FAILURE() << p;
  int wordLevels = 0;
  json curriculum = Curriculum();
  for (auto& l : curriculum["levels"])
    if (l["kind"].get<std::string>() == "word") ++wordLevels;
  // This compares counts only; whether each lesson names a word level is left to CheckWords.
  EXPECT_EQ(int(words["lessons"].size()), wordLevels);
}

// One wrong value to put into the shipped words. The label also names the test, so it must differ
// from case to case.
struct Mistake {
  const char* what;
  int lesson;  // index into the shipped lessons
  const char* field;
  json value;
  std::vector<std::string> expected;  // every fragment must be in one message
};
// Shows the short label in place of the whole value when a case fails.
void PrintTo(const Mistake& m, std::ostream* os) { *os << m.what; }

class WordMistakes : public ::testing::TestWithParam<Mistake> {};

TEST_P(WordMistakes, AreNamed) {
  const Mistake& m = GetParam();
  json words = ShippedWords();
  // Replaces the field as a whole, so PuzzleCount is given with all four parts even where one is
  // wrong. With Part1 at 2 the answer must say "Part1 must be 3", since اسب has three letters.
  words["lessons"][m.lesson][m.field] = m.value;
  // The curriculum stays as shipped; it is what decides that ی is not yet traced at level 6.
  auto problems = CheckWords(words, Curriculum(), "words.json");
  bool found = false;
  for (auto& p : problems) {
    bool all = true;
    // The fragments must meet in one message: the lesson named in one and the field in another
    // does not pass. Further messages are allowed, since one wrong value can break several rules.
    for (auto& e : m.expected) all &= p.find(e) != std::string::npos;
    found |= all;
  }
  EXPECT_TRUE(found) << m.what << "; got " << ::testing::PrintToString(problems);
}

// Lesson 0 is level 6 (letters known: ابدمس); lesson 1 is level 8.
INSTANTIATE_TEST_SUITE_P(
    Words, WordMistakes,
    ::testing::Values(
        Mistake{"letter_not_yet_traced",
                0,
                "kalame",
                "سیب",
                {"words.json", "lesson 6", "سیب", "\"ی\"", "not traced before level 6"}},
        Mistake{"arabic_yeh", 0, "kalame", "سبي", {"lesson 6", "Arabic code point", "U+06CC"}},
        Mistake{"not_a_letter", 0, "kalame", "اس ب", {"lesson 6", "not a Persian letter"}},
        Mistake{"one_letter_word", 0, "kalame", "ب", {"lesson 6", "\"kalame\"", "2 to 6 letters"}},
        Mistake{"part4_letter_untraced",
                0,
                "letter",
                "و",
                {"lesson 6", "\"letter\" \"و\"", "not traced"}},
        Mistake{"part4_letter_not_the_newest", 1, "letter", "ب", {"lesson 8", "should be \"و\""}},
        Mistake{"lookalike_is_the_letter",
                0,
                "lookalikes",
                json::array({"س", "ش"}),
                {"lesson 6", "own letter"}},
        Mistake{
            "one_lookalike", 0, "lookalikes", json::array({"ش"}), {"lesson 6", "2 to 4 letters"}},
        Mistake{"part1_count_off",
                0,
                "PuzzleCount",
                json{{"Part1", 2}, {"Part2", 1}, {"Part3", 3}, {"Part4", 1}},
                {"lesson 6", "Part1 must be 3", "اسب"}},
        Mistake{"part3_too_many_baskets",
                0,
                "PuzzleCount",
                json{{"Part1", 3}, {"Part2", 1}, {"Part3", 5}, {"Part4", 1}},
                {"lesson 6", "Part3 must be 2 to 4"}},
        Mistake{"unknown_part3", 0, "part3", "race", {"lesson 6", "\"part3\""}},
        Mistake{"picture_not_hex", 0, "picture", "horse", {"lesson 6", "\"picture\""}},
        Mistake{"no_hearts", 0, "heart", 0, {"lesson 6", "\"heart\"", "1 to 5"}},
        Mistake{"second_guided", 1, "isGuide", true, {"lesson 8", "first word lesson only"}},
        Mistake{"sentence_too_long",
                0,
                "jomle",
                std::string(30, 'x') + std::string(60, 'y'),
                {"lesson 6", "\"jomle\"", "shorten"}},
        Mistake{"not_a_word_level", 0, "level", 7, {"level 7 is not a word level"}}),
    test_support::NameByWhat());

TEST(WordContent, AWordLetterLeftUnusedIsNamed) {
  // The only word with ث (level 46) spelled without it: the words no longer use every letter.
  json words = ShippedWords();
  // Swaps مثلث for ماست, which has no ث. If level 46 holds some other word, that word is kept.
  for (auto& e : words["lessons"])
    if (e["level"] == 46)
      e["kalame"] = "مثلث" == e["kalame"].get<std::string>() ? json("ماست") : e["kalame"];
  // Part1 goes with the letters of the word: اسب needs 3, so ماست needs 4. A wrong count would be
  // reported as a second problem, and the test expects exactly one.
  for (auto& e : words["lessons"])
    if (e["level"] == 46) e["PuzzleCount"]["Part1"] = 4;
  auto problems = CheckWords(words, Curriculum(), "words.json");
  ASSERT_EQ(problems.size(), 1u) << ::testing::PrintToString(problems);
  EXPECT_NE(problems[0].find("no word uses ث"), std::string::npos) << problems[0];
}

TEST(WordContent, ABrokenFileIsNamed) {
  auto dir =
      std::filesystem::temp_directory_path() / ("alefba-word-check-" + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  // The list is left open, so parsing fails. The stream is a temporary and has closed the file
  // before the check reads it.
  std::ofstream(dir / "words.json") << "{\"lessons\": [";
  auto problems = CheckWordsFile(dir / "words.json", Curriculum());
  ASSERT_EQ(problems.size(), 1u);
  // The whole text is compared. The message begins with the bare file name, without the temporary
  // directory, whose name changes from run to run.
  EXPECT_EQ(problems[0], "words.json: is not valid JSON");
  // This parses, but it is an array where an object with lessons is wanted, so the shape is
  // reported and not the syntax.
  std::ofstream(dir / "words.json") << "[1, 2]";
  problems = CheckWordsFile(dir / "words.json", Curriculum());
  ASSERT_EQ(problems.size(), 1u);
  EXPECT_NE(problems[0].find("must be {\"lessons\""), std::string::npos);
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace alefba
