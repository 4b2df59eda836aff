// check-content on a letter's list of forms: the names, their order, the forms a letter must
// have and the joining lines of each form's text, each mistake named with its fix.
#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>

#include "activities/content_check.h"
#include "engine/text/text_shaper.h"
#include "tests/support/game_fixture.h"
#include "tests/support/param_name.h"

namespace alefba {
namespace {
using test_support::GameFixture;
using test_support::NameByWhat;

// The strokes of one form of ب, cut as the letter files cut them (one box over all the ink);
// only the form's name and text change from case to case.
std::string Form(const std::string& form, const std::string& text) {
  return R"({"form": ")" + form + R"(", "text": ")" + text + R"(", "strokes": [
    {"fill": "linear", "from": [0.2, -0.2], "to": [-0.2, -0.2],
     "region": [[-0.9, -0.7], [0.9, -0.7], [0.9, 0.7], [-0.9, 0.7]]}]})";
}

struct FormsCase {
  const char* what;
  std::vector<std::pair<std::string, std::string>> forms;  // name, text
  const char* expected;  // a part of the problem named; "" for none
};

class LetterForms : public ::testing::TestWithParam<FormsCase> {};

TEST_P(LetterForms, AreNamedInOrderWithTheirJoiningLines) {
  std::string error;
  auto content = GameFixture::GameContentDir();
  auto shaper = TextShaper::Create(content / "fonts.json", content, &error);
  ASSERT_TRUE(shaper) << error;
  auto file = std::filesystem::temp_directory_path() /
              ("alefba-forms-" + std::to_string(getpid()) + ".json");
  std::string forms;
  for (auto& [name, text] : GetParam().forms)
    forms += (forms.empty() ? "" : ", ") + Form(name, text);
  std::ofstream(file) << R"({"letter": "ب", "name": "be", "forms": [)" << forms << "]}";
  std::vector<std::string> problems = CheckLetterFile(file, *shaper);
  std::filesystem::remove(file);
  std::string all;
  for (auto& p : problems) all += p + "\n";
  if (std::string(GetParam().expected).empty())
    EXPECT_TRUE(problems.empty()) << all;
  else
    EXPECT_NE(all.find(GetParam().expected), std::string::npos) << all;
}

const std::string kIsolated = "ب", kJoined = "بـ", kMedial = "ـبـ", kFinal = "ـب";

INSTANTIATE_TEST_SUITE_P(
    Cases, LetterForms,
    ::testing::Values(
        FormsCase{
            "all_four",
            {{"isolated", kIsolated}, {"joined", kJoined}, {"medial", kMedial}, {"final", kFinal}},
            ""},
        FormsCase{
            "one_that_never_joins_the_next", {{"isolated", kIsolated}, {"final", kFinal}}, ""},
        FormsCase{"no_final",
                  {{"isolated", kIsolated}, {"joined", kJoined}, {"medial", kMedial}},
                  "add the \"final\" form"},
        FormsCase{"joined_without_medial",
                  {{"isolated", kIsolated}, {"joined", kJoined}, {"final", kFinal}},
                  "add the medial form"},
        FormsCase{
            "out_of_order",
            {{"isolated", kIsolated}, {"final", kFinal}, {"joined", kJoined}, {"medial", kMedial}},
            "\"joined\" is listed after \"final\""},
        FormsCase{"an_unknown_name",
                  {{"isolated", kIsolated}, {"middle", kMedial}, {"final", kFinal}},
                  "must be isolated, joined, medial or final"},
        FormsCase{
            "a_medial_text_joined_on_one_side",
            {{"isolated", kIsolated}, {"joined", kJoined}, {"medial", kJoined}, {"final", kFinal}},
            "form 3 (medial): its text carries the joining line ـ on both sides, as in \"ـبـ\""},
        FormsCase{"a_final_text_without_its_joining_line",
                  {{"isolated", kIsolated}, {"final", kIsolated}},
                  "form 2 (final): its text carries the joining line ـ on the right only"},
        FormsCase{"five_forms",
                  {{"isolated", kIsolated},
                   {"joined", kJoined},
                   {"medial", kMedial},
                   {"final", kFinal},
                   {"final", kFinal}},
                  "one to four forms"}),
    NameByWhat());

}  // namespace
}  // namespace alefba
