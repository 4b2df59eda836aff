// The world text: its language variant and its parent's coordinates, set once at start.
#include "scoring/sprite_text.h"

#include <gtest/gtest.h>

#include "engine/text/text.h"
#include "tests/scoring/star_scene.h"
#include "tests/support/param_name.h"

namespace alefba {
namespace {

using test_support::GameFixture;
using test_support::ScoringScene;

// Starts small scenes in a ScoringScene and reads the label's Text after a frame, to check what
// SpriteText writes there. The table cases set the device's language before the scene starts and
// compare the chosen string, its digits and its filled-in coordinates. The other tests cover when
// the string is taken and what happens when the object has no Text.
struct LanguageCase {
  const char* what;
  const char* language;
  const char* myText;
  const char* arabic;
  const char* shown;
};

class SpriteTextTest : public ::testing::TestWithParam<LanguageCase> {};

TEST_P(SpriteTextTest, ShowsTheTextOfTheDevicesLanguage) {
  const LanguageCase& c = GetParam();
  // The holder stands at (1.5, -2) and the label at (3, 3) inside it. The expected "x=۱.۵ y=-۲"
  // therefore proves that the parent's position is used, not the label's own.
  nlohmann::json objects = nlohmann::json::array(
      {{{"name", "Holder"},
        {"position", {1.5, -2}},
        {"children",
         {{{"name", "Label"},
           {"position", {3, 3}},
           {"components",
            {{{"type", "Text"}, {"text", "unset"}},
             {{"type", "SpriteText"}, {"MyText", c.myText}, {"MytextArabic", c.arabic}}}}}}}}});
  ScoringScene s(objects, [&](GameFixture& g) { g.device.language = c.language; });
  ASSERT_TRUE(s.ok);
  s.game->Frame();
  EXPECT_EQ(s.game->Object("Holder/Label")->Get<Text>()->text, c.shown);
}

// {0} becomes the parent's x and {1} its y, as often as they occur. Digits come out Persian even
// inside braces that are not filled, so "{2}" shows as "{۲}". The Arabic string keeps its own
// digits, but the numbers put into it are Persian.
INSTANTIATE_TEST_SUITE_P(
    Languages, SpriteTextTest,
    ::testing::Values(LanguageCase{"persian", "Persian", "12", "١٢", "۱۲"},
                      LanguageCase{"arabic", "Arabic", "12", "١٢", "١٢"},
                      LanguageCase{"english", "English", "12", "١٢", "۱۲"},
                      LanguageCase{"parent_place", "Persian", "x={0} y={1} x={0}", "",
                                   "x=۱.۵ y=-۲ x=۱.۵"},
                      LanguageCase{"arabic_parent_place", "Arabic", "", "{1}|{0}", "-۲|۱.۵"},
                      LanguageCase{"other_braces_stay", "Persian", "{2} {x} {0", "", "{۲} {x} {۰"}),
    test_support::NameByWhat());

TEST(SpriteTextTest, SetsTheTextOnceWhenFirstShown) {
  // The label starts inactive, so the first frame passes without SpriteText taking its string.
  nlohmann::json objects = nlohmann::json::array(
      {{{"name", "Label"},
        {"active", false},
        {"components",
         {{{"type", "Text"}, {"text", ""}}, {{"type", "SpriteText"}, {"MyText", "7"}}}}}});
  ScoringScene s(objects);
  ASSERT_TRUE(s.ok);
  s.game->Frame();
  GameObject* label = s.game->Object("Label");
  auto* sprite = label->Get<SpriteText>();
  sprite->MyText = "9";  // set before it is first shown: this is what shows
  label->SetActive(true);
  s.game->Frame();
  EXPECT_EQ(label->Get<Text>()->text, "۹");
  sprite->MyText = "11";
  label->SetActive(false);
  label->SetActive(true);
  s.game->Frame();
  EXPECT_EQ(label->Get<Text>()->text, "۹") << "later changes show only if it starts again";
}

TEST(SpriteTextTest, NeedsATextOnItsObject) {
  ScoringScene s(
      nlohmann::json::array({{{"name", "Label"}, {"components", {{{"type", "SpriteText"}}}}}}));
  EXPECT_FALSE(s.ok);
  auto errors = s.game->EventsOf("error");
  // The ASSERT guards errors[0], which must not be read from an empty list.
  ASSERT_FALSE(errors.empty());
  EXPECT_NE(errors[0].text.find("add a Text"), std::string::npos) << errors[0].text;
}

}  // namespace
}  // namespace alefba
