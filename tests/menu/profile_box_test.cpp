// The child profile box: phone step, child step, summary.
#include <gtest/gtest.h>

#include "engine/text/text.h"
#include "engine/ui/ui_controls.h"
#include "menu/lock_levels_manager.h"
#include "tests/support/game_fixture.h"

namespace alefba {
namespace {

using test_support::GameFixture;
using test_support::TempContent;

// Child positions as the box expects them: inputs at 2, 3, 4 of the child step's first child,
// summary texts at 7 to 11 of the summary's first child.
std::string Children(const std::string& prefix, int count, int from, const char* type) {
  std::string out;
  for (int i = 0; i < count; ++i) {
    // Only positions from to from + 5 get a component, cut off by count. Children("f", 5, 2, ...)
    // marks f2, f3 and f4, as the loop ends at 5; Children("t", 12, 7, ...) marks t7 to t11. The
    // rest are bare placeholders that keep the positions right.
    bool used = i >= from && i < from + 5;
    out += std::string(i ? "," : "") + R"({"name": ")" + prefix + std::to_string(i) + "\"" +
           (used ? std::string(R"(, "components": [{"type": ")") + type + "\"}]" : "") + "}";
  }
  return out;
}

// The order of Phone, Child and Summary under Box matters, since Showing() tells the steps apart
// by position. Box starts inactive with Phone as its one active step, the state userBtn() meets on
// a first visit.
std::string Menu() {
  return R"({"objects": [
  {"name": "MainMenuController", "components": [
    {"type": "LockLevelsManager", "storsBtn": ["Play", "Bazaar", "Myket"], "gifts": "GiftLine", "UserBox": "Canvas/Box"}]},
  {"name": "Play"}, {"name": "Bazaar"}, {"name": "Myket"},
  {"name": "GiftLine", "components": [{"type": "Text"}]},
  {"name": "Canvas", "components": [{"type": "Canvas"}], "children": [
    {"name": "Box", "active": false, "children": [
      {"name": "Phone", "children": [{"name": "phone number", "components": [{"type": "InputField"}]}]},
      {"name": "Child", "active": false, "children": [{"name": "Fields", "children": [)" +
         Children("f", 5, 2, "InputField") + R"(]}]},
      {"name": "Summary", "active": false, "children": [{"name": "Texts", "children": [)" +
         Children("t", 12, 7, "Text") + R"(]}]}]}]}]})";
}

// Runs the manager on the small scene above. Tests call its button methods directly instead of
// tapping, then read the objects, the preferences and the analytics events.
class ProfileBoxTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The scene must be on disk before Start("menu") looks for it in this directory.
    content.WriteScene("menu", Menu());
    game = std::make_unique<GameFixture>(content.Dir());
    ASSERT_TRUE(game->Start("menu"));
    game->Frame();
    menu = game->Object("MainMenuController")->Get<LockLevelsManager>();
  }
  // Gives the position of the active step, -1 when none is active and 9 when more than one is.
  // With steps 0 and 1 both on, shown goes from 0 to 9, which equals no valid step, so a step left
  // open fails the test. It reads the steps' own flags, not whether Box is open.
  int Showing() {
    int shown = -1;
    for (int i = 0; i < 3; ++i)
      if (game->Object("Canvas/Box")->Child(size_t(i))->ActiveSelf()) shown = shown == -1 ? i : 9;
    return shown;
  }
  void Field(int i, const std::string& text) {
    game->Object("Canvas/Box/Child/Fields/f" + std::to_string(i))->Get<InputField>()->SetText(text);
  }
  std::string Summary(int i) {
    return game->Object("Canvas/Box/Summary/Texts/t" + std::to_string(i))->Get<Text>()->text;
  }
  // Declared before game so that it is destroyed after it: the directory outlives the game that
  // was started from it.
  TempContent content;
  std::unique_ptr<GameFixture> game;
  // Points into the running scene and is owned by it; valid only while that scene is loaded.
  LockLevelsManager* menu = nullptr;
};

TEST_F(ProfileBoxTest, PhoneThenChildThenSummaryAndStraightToTheSummaryNextTime) {
  // Stored up front because the box has no input for it; it comes back as the summary's first
  // text, t7.
  game->prefs->SetString("m_sarial", "SNabc");
  menu->userBtn();
  EXPECT_TRUE(game->Object("Canvas/Box")->ActiveSelf());
  EXPECT_EQ(Showing(), 0);
  game->Object("Canvas/Box/Phone/phone number")->Get<InputField>()->SetText("۰۹۱۲۳۴۵۶۷۸۹");
  menu->confirmPhoneNumber();
  EXPECT_EQ(game->prefs->GetString("phoneNumber"), "۰۹۱۲۳۴۵۶۷۸۹");  // as typed
  EXPECT_EQ(game->prefs->GetInt("init phone"), 1);
  ASSERT_EQ(game->analytics.events.size(), 1u);
  EXPECT_EQ(game->analytics.events[0].name, "confirm_phone_number");
  // Confirming stores the number but leaves the phone step up; nextBtnLogin() is what changes the
  // step.
  EXPECT_EQ(Showing(), 0);
  menu->nextBtnLogin(1);
  EXPECT_EQ(Showing(), 1);
  Field(2, "سارا");
  Field(3, "5");
  Field(4, "  ");
  menu->nextBtnLogin(2);
  EXPECT_EQ(Showing(), 2);
  EXPECT_EQ(Summary(7), "SNabc");
  EXPECT_EQ(Summary(8), "۰۹۱۲۳۴۵۶۷۸۹");
  EXPECT_EQ(Summary(9), "سارا");
  EXPECT_EQ(Summary(10), "5");
  EXPECT_EQ(Summary(11), "  ");  // spaces count as a city
  // Everything is stored by now, so opening the box again must skip the two input steps.
  menu->userBtn();
  EXPECT_EQ(Showing(), 2);
}

TEST_F(ProfileBoxTest, ANumberThatFailsTheCheckIsNotConfirmed) {
  menu->userBtn();
  // Twelve digits, eleven characters ending in a letter, and an empty field.
  for (const char* bad : {"091234567890", "0912345678a", ""}) {
    game->Object("Canvas/Box/Phone/phone number")->Get<InputField>()->SetText(bad);
    menu->confirmPhoneNumber();
    EXPECT_FALSE(game->prefs->HasKey("phoneNumber")) << bad;
    // Compared with 1 rather than 0, so the test asks only that the phone step isn't marked as
    // done.
    EXPECT_NE(game->prefs->GetInt("init phone"), 1) << bad;
  }
  EXPECT_TRUE(game->analytics.events.empty());
}

}  // namespace
}  // namespace alefba
