// The words file: the shipped one is sound, and each kind of mistake an author can make is named
// with the file, the lesson, the word and the letter or field, and the fix.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <nlohmann/json.hpp>

#include "activities/word_check.h"
#include "tests/support/game_fixture.h"
#include "tests/support/param_name.h"
#include "tests/support/run_game.h"

namespace alefba {
namespace {
using nlohmann::json;
using test_support::GameFixture;

// A folder of this test's own, gone with it.
struct TempDir {
  // The process id keeps two runs at the same time apart: "alefba-word-letter" in process 4321
  // gets the folder alefba-word-letter-4321. Within one process the names must differ, since each
  // object removes its whole folder when it goes.
  explicit TempDir(const std::string& name)
      : path(std::filesystem::temp_directory_path() / (name + "-" + std::to_string(getpid()))) {
    // An existing folder is no error here, so one left behind by a stopped run with the same id is
    // used again.
    std::filesystem::create_directories(path);
  }
  // Runs also when an ASSERT returns early from the test, and takes the files inside along, so a
  // test need not delete what it wrote.
  ~TempDir() { std::filesystem::remove_all(path); }
  std::filesystem::path path;
};

// A file that can't be opened gives the parser no text, and json::parse throws on that, so the
// test fails instead of going on with an empty curriculum.
json Curriculum() {
  std::ifstream in(GameFixture::GameContentDir() / "curriculum.json");
  return json::parse(in);
}

// Read anew and returned by value on each call: the tests below edit their copy and must not see
// each other's changes.
json ShippedWords() {
  std::ifstream in(GameFixture::GameContentDir() / "words.json");
  return json::parse(in);
}

TEST(WordContent, ShippedWordsAreSoundAndCoverEveryWordLevel) {
  json words = ShippedWords();
  // An empty list means sound. This call alone passes the picture folder, so the pictures of the
  // words are looked up only here; the mistake tests leave that out.
  for (auto& p :
       CheckWords(words, Curriculum(), "words.json", GameFixture::GameContentDir() / "twemoji"))
    ADD_FAILURE() << p;
  // Compares counts only. That a lesson belongs to a word level is the check's own rule, tried by
  // the "not_a_word_level" case below.
  int wordLevels = 0;
  json curriculum = Curriculum();
  for (auto& l : curriculum["levels"])
    if (l["kind"].get<std::string>() == "word") ++wordLevels;
  EXPECT_EQ(int(words["lessons"].size()), wordLevels);
}

// One field of one shipped lesson is replaced and the rest stays sound, so the message looked for
// comes from that one change.
struct Mistake {
  const char* what;
  int lesson;  // index into the shipped lessons
  const char* field;
  // Replaces the whole field, not a part of it, which is why the PuzzleCount cases spell out all
  // four parts though just one count is wrong.
  json value;
  std::vector<std::string> expected;  // every fragment must be in one message
};
// GoogleTest finds this by the namespace of Mistake, so the two must stay together; without it a
// failing case would be printed as raw bytes.
void PrintTo(const Mistake& m, std::ostream* os) { *os << m.what; }

class WordMistakes : public ::testing::TestWithParam<Mistake> {};

TEST_P(WordMistakes, AreNamed) {
  const Mistake& m = GetParam();
  json words = ShippedWords();
  // On a json that is not const, operator[] adds a missing key, so a case can also bring in a
  // field the lesson lacks. An index past the last lesson would likewise append an entry instead
  // of failing, so the index must be one of a shipped lesson.
  words["lessons"][m.lesson][m.field] = m.value;
  auto problems = CheckWords(words, Curriculum(), "words.json");
  // All fragments must meet in one message: "lesson 6" in one and "Part1 must be 3" in another
  // does not count. Further messages are allowed, because one wrong value can break more than one
  // rule.
  bool found = false;
  for (auto& p : problems) {
    bool all = true;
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
        Mistake{"not_a_word_level", 0, "level", 7, {"level 7 is not a word level"}},
        Mistake{"spoken_for_no_line",
                0,
                "spoken",
                json{{"title", "اسب"}},
                {"lesson 6", "\"spoken\" \"title\"", "not a spoken line"}},
        Mistake{"spoken_as_shown",
                0,
                "spoken",
                json{{"jomle", "اسب در دشت می‌دود."}},
                {"lesson 6", "\"spoken\" \"jomle\"", "remove it"}},
        Mistake{"spoken_empty", 0, "spoken", json{{"jomle", ""}}, {"lesson 6", "espeak-ng"}}),
    test_support::NameByWhat());

// Each letter the words must use, left out: the only word with ج (level 36's جوجه) swapped for
// one without it, and ض, which no word holds, dropped from the list of letters without a word.
TEST(WordContent, ALetterNoWordUsesIsNamed) {
  // Each edit must break one rule only, since the loop below asks for exactly one problem.
  struct Case {
    const char* what;
    std::function<void(json&)> edit;
    const char* expected;
  } cases[] = {
      {"word swapped",
       [](json& words) {
         // The part 1 count changes with the word: جوجه has four letters and ماه three, and a
         // count that differs from the word's letters is a problem of its own, which would make
         // two.
         for (auto& e : words["lessons"])
           if (e["level"] == 36) e["kalame"] = "ماه", e["PuzzleCount"]["Part1"] = 3;
       },
       "no word uses ج"},
      {"unlisted", [](json& words) { words.erase("letters_without_a_word"); }, "no word uses ض"},
  };
  for (auto& c : cases) {
    json words = ShippedWords();
    c.edit(words);
    auto problems = CheckWords(words, Curriculum(), "words.json");
    ASSERT_EQ(problems.size(), 1u) << c.what << ": " << ::testing::PrintToString(problems);
    EXPECT_NE(problems[0].find(c.expected), std::string::npos) << problems[0];
    // The message must also name the list, the other way to settle a letter that no word uses.
    EXPECT_NE(problems[0].find("letters_without_a_word"), std::string::npos) << problems[0];
  }
}

TEST(WordContent, TheListOfLettersWithoutAWordHoldsOnlyLettersNoWordUses) {
  struct Case {
    const char* what;
    // Two pairs in braces are read as an object. The single pair below is wrapped in json::object
    // so that it can't be taken for an array of two strings.
    json list;
    const char* expected;
  } cases[] = {
      {"used by a word", {{"ض", "none"}, {"ذ", "none"}}, "\"ذ\": the word of lesson 51 uses it"},
      {"not yet traced", {{"ض", "none"}, {"ظ", "none"}}, "\"ظ\": is not traced before"},
      {"no reason", json::object({{"ض", ""}}), "\"ض\": give the reason"},
      {"not a letter", {{"ض", "none"}, {"x", "none"}}, "\"x\": is not one Persian letter"},
      {"not a map", json::array({"ض"}), "must be {\"letter\""},
  };
  for (auto& c : cases) {
    json words = ShippedWords();
    words["letters_without_a_word"] = c.list;
    auto problems = CheckWords(words, Curriculum(), "words.json");
    // One fitting message is enough here: the new list replaces the shipped one as a whole, so
    // other complaints may come with the one looked for.
    bool found = false;
    for (auto& p : problems) found |= p.find(c.expected) != std::string::npos;
    EXPECT_TRUE(found) << c.what << "; got " << ::testing::PrintToString(problems);
  }
}

// What a tester met: lesson 51 asked to find and write ذ in a word without it.
constexpr const char* kLetterNotInWord = R"({"lessons": [
  {"level": 51, "kalame": "مریض", "maani": "وقتی حالمان خوب نیست", "jomle": "من مریض بودم.",
   "maaniJomle": "آدم مریض باید استراحت کند.", "picture": "1f912", "letter": "ذ",
   "lookalikes": ["د", "ز"], "part3": "find",
   "PuzzleCount": {"Part1": 4, "Part2": 1, "Part3": 3, "Part4": 1}, "heart": 3, "isGuide": false}]})";

// The game's check and the scene generator's own, on that file and on the shipped words.
TEST(WordContent, BothChecksRefuseAWordWithoutItsLessonsLetter) {
  TempDir dir("alefba-word-letter");
  // The stream is a temporary that closes at the end of this statement, so the text is on disk
  // before either check reads it.
  std::ofstream(dir.path / "words.json") << kLetterNotInWord;
  const std::vector<std::string> expected = {"words.json", "lesson 51", "\"مریض\"", "\"ذ\"",
                                             "choose a word with \"ذ\""};
  // Used on both outputs, so the game's check and the generator must keep these fragments in their
  // wording alike.
  auto named = [&](const std::string& text) {
    return std::all_of(expected.begin(), expected.end(),
                       [&](auto& e) { return text.find(e) != std::string::npos; });
  };
  auto problems = CheckWordsFile(dir.path / "words.json", Curriculum());
  ASSERT_EQ(problems.size(), 1u) << ::testing::PrintToString(problems);
  EXPECT_TRUE(named(problems[0])) << problems[0];

  const std::string generator = std::string(ALEFBA_SOURCE_DIR) + "/scripts/make_word_scenes";
  auto refused =
      test_support::RunCommand(generator + " --check " + (dir.path / "words.json").string());
  EXPECT_NE(refused.code, 0) << refused.out;
  EXPECT_TRUE(named(refused.out)) << refused.out;
  // The counterpart to the refusal: a script that could not run at all would also return a code
  // other than 0, and this call would then fail.
  auto shipped = test_support::RunCommand(generator + " --check");
  EXPECT_EQ(shipped.code, 0) << shipped.out;
}

TEST(WordContent, ABrokenFileIsNamed) {
  auto dir =
      std::filesystem::temp_directory_path() / ("alefba-word-check-" + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  // Cut off inside the array, so the parser itself fails. The message is compared whole and holds
  // the file's name without its folder.
  std::ofstream(dir / "words.json") << "{\"lessons\": [";
  auto problems = CheckWordsFile(dir / "words.json", Curriculum());
  ASSERT_EQ(problems.size(), 1u);
  EXPECT_EQ(problems[0], "words.json: is not valid JSON");
  // Opening the file again empties it first, so this text replaces the broken one. It is valid
  // JSON, but a list where an object with "lessons" is needed.
  std::ofstream(dir / "words.json") << "[1, 2]";
  problems = CheckWordsFile(dir / "words.json", Curriculum());
  ASSERT_EQ(problems.size(), 1u);
  EXPECT_NE(problems[0].find("must be {\"lessons\""), std::string::npos);
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace alefba
