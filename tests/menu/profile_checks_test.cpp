// The phone step's check and the parents' gate.
#include <gtest/gtest.h>

#include "menu/check_mobile_number.h"
#include "shell/parents_gate.h"
#include "tests/support/game_fixture.h"

namespace alefba {
namespace {

using test_support::GameFixture;
using test_support::TempContent;

// The accepted forms are a mobile number starting with 09, with +98 or directly with 9, in any of
// the three digit scripts. One digit too many, a space after +98 and the prefix 0098 are refused.
// This is the bare pattern; the phone step below also looks at the length.
TEST(MobileNumber, PatternOnLatinPersianAndArabicDigits) {
  struct Case {
    const char* text;
    bool ok;
  };
  const Case cases[] = {{"09123456789", true},     {"+989123456789", true},
                        {"9123456789", true},      {"۰۹۱۲۳۴۵۶۷۸۹", true},
                        {"٠٩١٢٣٤٥٦٧٨٩", true},     {"0912345678a", false},
                        {"08123456789", false},    {"091234567890", false},
                        {"+98 9123456789", false}, {"", false},
                        {"00989123456789", false}};
  for (const Case& c : cases) EXPECT_EQ(IsMobileNumber(c.text), c.ok) << c.text;
  // Persian and Arabic digits both map to Latin ones, and other characters pass through unchanged.
  EXPECT_EQ(LatinDigits("۰۹ab٣"), "09ab3");
  // Counts characters, not bytes: each Persian digit takes two bytes in UTF-8, so this text is 22
  // bytes long.
  EXPECT_EQ(CharacterCount("۰۹۱۲۳۴۵۶۷۸۹"), 11u);
}

// Puts the checker in a scene with one field, the button and the two alarms. The button and alarms
// start inactive, so whatever is on after typing was switched on by the component.
class PhoneStep : public ::testing::Test {
 protected:
  void SetUp() override {
    content.WriteScene("p", R"({"objects": [
      {"name": "Canvas", "components": [{"type": "Canvas"}], "children": [
        {"name": "Field", "components": [{"type": "InputField"}]},
        {"name": "Confirm", "active": false}, {"name": "Wrong", "active": false},
        {"name": "NoNet", "active": false}]},
      {"name": "C", "components": [{"type": "CheckMobileNumber", "m_MyInputField": "Canvas/Field",
        "m_MyButton": "Canvas/Confirm", "m_MyTextAlarm": "Canvas/Wrong", "m_MyNetAlarm": "Canvas/NoNet"}]}]})");
    game = std::make_unique<GameFixture>(content.Dir());
    ASSERT_TRUE(game->Start("p"));
  }
  // Sets the whole text at once, then runs one frame so the component can react before On() is
  // read.
  void Type(const std::string& text) {
    game->Object("Canvas/Field")->Get<InputField>()->SetText(text);
    game->Frame();
  }
  bool On(const char* name) { return game->Object(std::string("Canvas/") + name)->ActiveSelf(); }
  TempContent content;
  std::unique_ptr<GameFixture> game;
};

TEST_F(PhoneStep, ConfirmIsOfferedOnlyForAWholeNumberWhileOnline) {
  Type("0912");
  EXPECT_FALSE(On("Confirm"));
  Type("9123456789");  // matches, but ten characters never get the button
  EXPECT_FALSE(On("Confirm"));
  // Eleven characters, so the length is that of a whole number and only the letter is wrong; this
  // brings up the alarm.
  Type("0912345678a");
  EXPECT_TRUE(On("Wrong"));
  EXPECT_FALSE(On("Confirm"));
  Type("۰۹۱۲۳۴۵۶۷۸۹");
  EXPECT_TRUE(On("Confirm"));
  EXPECT_FALSE(On("Wrong"));
  // The international form has 13 characters and gets the button too, so eleven isn't the only
  // length accepted.
  Type("+989123456789");
  EXPECT_TRUE(On("Confirm"));
  // Edited out of shape: the button follows the check and goes.
  Type("091234567890");
  EXPECT_FALSE(On("Confirm"));
  // Set before typing, so the frame inside Type() already sees the device offline. The number
  // itself is valid, which leaves the network as the only reason to withhold the button.
  game->device.reachability = Reachability::None;
  Type("09123456789");
  EXPECT_FALSE(On("Confirm"));
  EXPECT_TRUE(On("NoNet"));
}

// The gate on Store opens the shared panel with Ask(), the panel takes answers through Choose(),
// and a right one runs the gate's onPass calls. Here onPass would deactivate Target, so Target
// being active shows that the guarded action hasn't run.
class Gate : public ::testing::Test {
 protected:
  void SetUp() override {
    content.WriteScene("g", R"({"objects": [
      {"name": "Canvas", "components": [{"type": "Canvas"}], "children": [
        {"name": "Gate", "components": [{"type": "ParentsGatePanel", "question": "Canvas/Gate/Q",
           "choices": ["Canvas/Gate/A0", "Canvas/Gate/A1", "Canvas/Gate/A2", "Canvas/Gate/A3"]}], "children": [
          {"name": "Q", "components": [{"type": "Text"}]},
          {"name": "A0", "components": [{"type": "Text"}]}, {"name": "A1", "components": [{"type": "Text"}]},
          {"name": "A2", "components": [{"type": "Text"}]}, {"name": "A3", "components": [{"type": "Text"}]}]}]},
      {"name": "Target"},
      {"name": "Store", "components": [{"type": "ParentsGate", "panel": "Canvas/Gate",
         "onPass": [{"target": "Target", "call": "SetActive", "arg": false}]}]}]})");
    game = std::make_unique<GameFixture>(content.Dir());
    ASSERT_TRUE(game->Start("g"));
    // One frame after the start, so the components have run once before the tests call them.
    game->Frame();
    panel = game->Object("Canvas/Gate")->Get<ParentsGatePanel>();
    gate = game->Object("Store")->Get<ParentsGate>();
  }
  TempContent content;
  std::unique_ptr<GameFixture> game;
  // Both pointers belong to the scene. After Store is destroyed, gate must not be used again.
  ParentsGatePanel* panel = nullptr;
  ParentsGate* gate = nullptr;
};

TEST_F(Gate, ARightAnswerRunsTheGuardedActionAndWrongOnesCloseIt) {
  EXPECT_FALSE(panel->IsOpen());
  gate->Ask();
  ASSERT_TRUE(panel->IsOpen());
  std::string q = game->Object("Canvas/Gate/Q")->Get<Text>()->text;
  EXPECT_NE(q.find("+"), std::string::npos);
  // The question is made for Persian readers, so a Latin digit in it means a number was put in
  // unconverted.
  EXPECT_EQ(q.find_first_of("0123456789"), std::string::npos) << "Persian digits only: " << q;
  int right = panel->RightChoice();
  // Adding one modulo 4 picks a neighbouring choice that is never the right one: 1 gives 2, and 3
  // wraps round to 0.
  panel->Choose((right + 1) % 4);  // wrong: a new sum, still open
  EXPECT_TRUE(panel->IsOpen());
  EXPECT_TRUE(game->Object("Target")->ActiveSelf());
  // Asked for again because the wrong answer brought a new sum, so the index in right may be out
  // of date.
  panel->Choose(panel->RightChoice());
  EXPECT_FALSE(panel->IsOpen());
  // Three wrong answers close the gate and nothing happens.
  gate->Ask();
  // RightChoice() is read anew in each round, as each wrong answer that leaves the panel open
  // changes the sum; a fixed index could hit the right answer by chance.
  for (int i = 0; i < 3; ++i) panel->Choose((panel->RightChoice() + 1) % 4);
  EXPECT_FALSE(panel->IsOpen());
}

TEST_F(Gate, AGuardedButtonThatIsGoneOpensNothing) {
  gate->Ask();
  // The panel is still open while its asker goes away; the frame after this lets the removal take
  // effect. The right answer must then close the panel without reaching for the destroyed gate.
  game->Object("Store")->Destroy();
  game->Frame();
  panel->Choose(panel->RightChoice());
  EXPECT_FALSE(panel->IsOpen());
}

}  // namespace
}  // namespace alefba
