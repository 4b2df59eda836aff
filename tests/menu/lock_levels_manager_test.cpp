// The main menu's panel controller: store buttons, gift line, touch areas, analytics.
#include "menu/lock_levels_manager.h"

#include <gtest/gtest.h>

#include "engine/physics/physics.h"
#include "engine/text/text.h"
#include "tests/support/game_fixture.h"

namespace alefba {
namespace {

using test_support::GameFixture;
using test_support::TempContent;

// The order of the lists carries meaning. Store code 1 is the first entry of storsBtn, while
// eventGameBtn is counted from 0, so Lesson1's argument 1 picks "lesson_2".
const char* kMenu = R"({"objects": [
  {"name": "Main Camera", "tag": "MainCamera", "components": [{"type": "Camera", "orthographicSize": 5}]},
  {"name": "MainMenuController", "components": [
    {"type": "LockLevelsManager", "levels": ["Lesson1"], "objectInMain": ["Mascot"],
     "storsBtn": ["Play", "Bazaar", "Myket"], "gifts": "GiftLine",
     "eventGameBtn": ["lesson_1", "lesson_2"]}]},
  {"name": "Lesson1", "position": [2, 0], "components": [
    {"type": "Collider", "size": [1, 1]},
    {"type": "OnPress", "reactions": [{"target": "MainMenuController", "call": "gameBtnEvent", "arg": 1}]}]},
  {"name": "Mascot", "position": [-2, 0], "components": [{"type": "Collider", "size": [1, 1]}]},
  {"name": "Play"}, {"name": "Bazaar"}, {"name": "Myket"},
  {"name": "GiftLine", "components": [{"type": "Text", "text": "old"}]}
]})";

// SetUp builds the game but doesn't start it, so each test can store its settings before the menu
// reads them.
class MenuControllerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    content.WriteScene("menu", kMenu);
    game = std::make_unique<GameFixture>(content.Dir());
  }
  bool Shown(const char* name) { return game->Object(name)->ActiveSelf(); }
  TempContent content;
  std::unique_ptr<GameFixture> game;
};

TEST_F(MenuControllerTest, TheStoreButtonShowsAtOneAndAHalfAndTheGiftLineAtTwoAndAHalf) {
  struct Case {
    int store;
    const char* shown;  // "" for none
  };
  // Codes 1 to 3 each have a button. 4 and 0 have none, and all three buttons must then be hidden.
  for (Case c : {Case{1, "Play"}, Case{2, "Bazaar"}, Case{3, "Myket"}, Case{4, ""}, Case{0, ""}}) {
    // Called again by hand to give each case a new game; otherwise the second case would begin
    // with a menu that had already run.
    SetUp();
    game->prefs->SetInt("store", c.store);
    game->prefs->SetString("show_gift", "1");
    game->prefs->SetString("gift_text", "یک هدیه برای تو");
    ASSERT_TRUE(game->Start("menu"));
    // The steps fall on either side of the two moments: 1.45 s and 1.55 s around the buttons at
    // 1.5 s, then 2.55 s just after the gift line at 2.5 s.
    game->RunFor(1.45);
    EXPECT_TRUE(Shown("Play") && Shown("Bazaar") && Shown("Myket"))
        << "as the scene has them until 1.5 s";
    game->RunFor(0.1);
    for (const char* b : {"Play", "Bazaar", "Myket"})
      EXPECT_EQ(Shown(b), std::string(b) == c.shown) << "store " << c.store << ", " << b;
    // At 1.55 s the line still holds the scene's own text; the stored one arrives a second later.
    EXPECT_EQ(game->Object("GiftLine")->Get<Text>()->text, "old");
    game->RunFor(1.0);
    EXPECT_TRUE(Shown("GiftLine"));
    EXPECT_EQ(game->Object("GiftLine")->Get<Text>()->text, "یک هدیه برای تو");
  }
}

TEST_F(MenuControllerTest, AGiftFlagOtherThanExactlyOneHidesTheLine) {
  // The flag is compared as exact text. A leading space or the word "true" doesn't count as "1",
  // and neither does an empty value.
  for (const char* flag : {"true", " 1", "", "0"}) {
    SetUp();
    game->prefs->SetString("show_gift", flag);
    ASSERT_TRUE(game->Start("menu"));
    // Just past 2.5 s, when the gift line is decided; an earlier look would find it as the scene
    // has it.
    game->RunFor(2.6);
    EXPECT_FALSE(Shown("GiftLine")) << "\"" << flag << "\"";
  }
}

TEST_F(MenuControllerTest, ABoxOverTheMenuTurnsItsTouchAreasOffUntilItCloses) {
  ASSERT_TRUE(game->Start("menu"));
  game->Frame();
  ASSERT_EQ(LockLevelsManager::instance,
            game->Object("MainMenuController")->Get<LockLevelsManager>());
  // Turns Lesson1's world position into the screen point a finger would touch.
  Vec2 lesson = game->ScreenOf({2, 0});
  LockLevelsManager::instance->openLeaderBox();
  // The mascot comes from objectInMain and the lesson from levels, so both lists are covered: this
  // one by its collider, the other by the tap that follows.
  EXPECT_FALSE(game->Object("Mascot")->Get<Collider>()->enabled());
  game->Tap(lesson);
  EXPECT_TRUE(game->analytics.events.empty());
  LockLevelsManager::instance->CloseLeaderBox();
  // The same tap at the same point now gets through, so the earlier silence was due to the box and
  // not to a missed target.
  game->Tap(lesson);
  ASSERT_EQ(game->analytics.events.size(), 1u);
  EXPECT_EQ(game->analytics.events[0].name, "main_menu_game_btn");
  ASSERT_EQ(game->analytics.events[0].params.size(), 1u);
  EXPECT_EQ(game->analytics.events[0].params[0].first, "lesson_2");
  // std::get throws if the value holds another type, so this checks that the parameter is sent as
  // an integer too.
  EXPECT_EQ(std::get<long long>(game->analytics.events[0].params[0].second), 1);
}

TEST_F(MenuControllerTest, MenuEventsAndAButtonNumberWithoutAName) {
  ASSERT_TRUE(game->Start("menu"));
  game->Frame();
  LockLevelsManager::instance->moreAppBtn();
  ASSERT_EQ(game->analytics.events.size(), 1u);
  EXPECT_EQ(game->analytics.events[0].name, "more_app");
  EXPECT_EQ(game->analytics.events[0].params[0].first, "more_App_btn");
  // There are two names, so 5 is out of range. The call reports an error and sends nothing, which
  // leaves the count at the 1 from moreAppBtn.
  LockLevelsManager::instance->gameBtnEvent(5);
  EXPECT_EQ(game->analytics.events.size(), 1u);
  EXPECT_EQ(game->EventsOf("error").size(), 1u);
}

TEST(MenuControllerScene, AMenuWithoutItsStoreButtonsFailsToLoadWithTheFix) {
  TempContent content;
  // storsBtn lists one object where three are needed. "A" has a Text so that gifts is satisfied
  // and the short list is the one error reported.
  content.WriteScene("menu", R"({"objects": [{"name": "MainMenuController", "components": [
    {"type": "LockLevelsManager", "storsBtn": ["A"], "gifts": "A"}]},
    {"name": "A", "components": [{"type": "Text"}]}]})");
  GameFixture game(content.Dir());
  // The bad list stops the scene at load; Start returns false before the menu can run with a
  // button missing.
  EXPECT_FALSE(game.Start("menu"));
  ASSERT_EQ(game.EventsOf("error").size(), 1u);
  EXPECT_NE(game.EventsOf("error")[0].text.find("\"storsBtn\" lists 3 objects"), std::string::npos)
      << game.EventsOf("error")[0].text;
}

}  // namespace
}  // namespace alefba
