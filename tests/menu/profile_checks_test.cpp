// The phone step's check and the parents' gate.
#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <set>

#include "menu/check_mobile_number.h"
#include "shell/parents_gate.h"
#include "tests/support/game_fixture.h"
#include "tests/support/gate_answer.h"

namespace alefba {
namespace {

using test_support::GameFixture;
using test_support::TempContent;

TEST(MobileNumber, PatternOnLatinPersianAndArabicDigits) {
  struct Case {
    const char* text;
    bool ok;
  };
  // Eleven digits starting 09, the same number without its zero, and the +98 form all match, in
  // three digit sets. The refusals each break one thing: a letter, 08 in place of 09, a twelfth
  // digit, a space after the country code, nothing at all, and 00 instead of the plus sign.
  const Case cases[] = {{"09123456789", true},     {"+989123456789", true},
                        {"9123456789", true},      {"۰۹۱۲۳۴۵۶۷۸۹", true},
                        {"٠٩١٢٣٤٥٦٧٨٩", true},     {"0912345678a", false},
                        {"08123456789", false},    {"091234567890", false},
                        {"+98 9123456789", false}, {"", false},
                        {"00989123456789", false}};
  for (const Case& c : cases) EXPECT_EQ(IsMobileNumber(c.text), c.ok) << c.text;
  EXPECT_EQ(LatinDigits("۰۹ab٣"), "09ab3");
  // The count is of characters, not bytes: these eleven Persian digits take 22 bytes in UTF-8.
  EXPECT_EQ(CharacterCount("۰۹۱۲۳۴۵۶۷۸۹"), 11u);
}

// Builds a small scene holding just the field, the button and the two alarms. The button and both
// alarms start inactive, so finding one active means the component switched it on.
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
  // Setting the text is followed by one frame, so the expectations after a call see what the
  // component made of the new text.
  void Type(const std::string& text) {
    game->Object("Canvas/Field")->Get<InputField>()->SetText(text);
    game->Frame();
  }
  bool On(const char* name) { return game->Object(std::string("Canvas/") + name)->ActiveSelf(); }
  TempContent content;
  std::unique_ptr<GameFixture> game;
};

// The steps share one running scene, so each Type starts from the state the last one left. That is
// how the test sees the button and the alarm go away again, not just appear.
TEST_F(PhoneStep, ConfirmIsOfferedOnlyForAWholeNumberWhileOnline) {
  Type("0912");
  EXPECT_FALSE(On("Confirm"));
  Type("9123456789");  // matches, but ten characters never get the button
  EXPECT_FALSE(On("Confirm"));
  Type("0912345678a");
  EXPECT_TRUE(On("Wrong"));
  EXPECT_FALSE(On("Confirm"));
  // Eleven characters but 22 bytes: the length rule for the button has to count characters for
  // this to be offered.
  Type("۰۹۱۲۳۴۵۶۷۸۹");
  EXPECT_TRUE(On("Confirm"));
  EXPECT_FALSE(On("Wrong"));
  Type("+989123456789");
  EXPECT_TRUE(On("Confirm"));
  // Edited out of shape: the button follows the check and goes.
  Type("091234567890");
  EXPECT_FALSE(On("Confirm"));
  // The next number is the same kind that was accepted above, so only the lost connection can
  // explain the hidden button.
  game->device.reachability = Reachability::None;
  Type("09123456789");
  EXPECT_FALSE(On("Confirm"));
  EXPECT_TRUE(On("NoNet"));
}

// Sets up a gate panel with a one-second wait and a guarded action that switches Target off.
// Target starts active, so an inactive Target is the sign that the gate was passed.
class Gate : public ::testing::Test {
 protected:
  void SetUp() override {
    content.WriteScene("g", R"({"objects": [
      {"name": "Canvas", "components": [{"type": "Canvas"}], "children": [
        {"name": "Gate", "components": [{"type": "ParentsGatePanel", "question": "Canvas/Gate/Q",
           "entry": "Canvas/Gate/Typed", "english": "Canvas/Gate/En", "keys": "Canvas/Gate/Keys",
           "waitNote": "Canvas/Gate/Wait", "pauseSeconds": 1}], "children": [
          {"name": "Q", "components": [{"type": "Text"}]},
          {"name": "Typed", "components": [{"type": "Text"}]},
          {"name": "En", "components": [{"type": "Text"}]},
          {"name": "Keys"}, {"name": "Wait", "active": false, "components": [{"type": "Text"}]}]}]},
      {"name": "Target"},
      {"name": "Store", "components": [{"type": "ParentsGate", "panel": "Canvas/Gate",
         "onPass": [{"target": "Target", "call": "SetActive", "arg": false}]}]}]})");
    game = std::make_unique<GameFixture>(content.Dir());
    ASSERT_TRUE(game->Start("g"));
    game->Frame();
    panel = game->Object("Canvas/Gate")->Get<ParentsGatePanel>();
    gate = game->Object("Store")->Get<ParentsGate>();
  }
  // The seed source is shared by all panels and outlasts the fixture, while some tests install
  // lambdas that refer to generators local to their bodies. Putting the saved source back keeps
  // those out of later tests.
  void TearDown() override { ParentsGatePanel::SeedSource() = saved; }
  std::string Shown(const char* path) { return game->Object(path)->Get<Text>()->text; }
  bool Passed() { return !game->Object("Target")->ActiveSelf(); }
  TempContent content;
  std::unique_ptr<GameFixture> game;
  ParentsGatePanel* panel = nullptr;
  ParentsGate* gate = nullptr;
  // Initialised while the fixture is constructed, which is before a test body can replace the
  // source, so this holds the one that was in place at the start.
  std::function<uint32_t()> saved = ParentsGatePanel::SeedSource();
};

TEST_F(Gate, ARightAnswerTypedAndConfirmedRunsTheGuardedAction) {
  EXPECT_FALSE(panel->IsOpen());
  gate->Ask();
  ASSERT_TRUE(panel->IsOpen());
  std::string q = Shown("Canvas/Gate/Q");
  EXPECT_NE(q.find("+"), std::string::npos);
  EXPECT_EQ(q.find_first_of("0123456789"), std::string::npos) << "Persian digits only: " << q;
  EXPECT_NE(Shown("Canvas/Gate/En").find("For a parent"), std::string::npos);
  // The range means the answer has four digits with no leading zero, so to_string gives exactly
  // the keys to press.
  EXPECT_GE(panel->Answer(), 1000);
  EXPECT_LE(panel->Answer(), 9999);
  std::string digits = std::to_string(panel->Answer());
  panel->Key(digits[0] - '0');
  // Checked after a single key so that the echo is seen digit by digit: pressing 4 must show the
  // Persian 4 and nothing else.
  EXPECT_EQ(Shown("Canvas/Gate/Typed"), PersianDigits(digits.substr(0, 1)));
  for (size_t i = 1; i < digits.size(); ++i) panel->Key(digits[i] - '0');
  // The full right answer has been typed by now; the action still must not run until Confirm.
  EXPECT_FALSE(Passed()) << "nothing before the confirm key";
  panel->Confirm();
  EXPECT_TRUE(Passed());
  EXPECT_FALSE(panel->IsOpen());
}

// One try: a wrong answer, a short answer or a fifth digit shows the wait, during which no
// question is asked, and the panel closes when it ends.
TEST_F(Gate, OneWrongTryWaitsThenCloses) {
  struct Case {
    const char* name;
    std::function<void(ParentsGatePanel*)> answer;
  };
  // The last case types the four right digits and then a 0, so 4321 becomes a five-digit entry. It
  // shows that a right beginning does not count, and that the Confirm after it does not rescue the
  // try.
  std::vector<Case> cases = {
      {"wrong sum", [](ParentsGatePanel* p) { test_support::AnswerGate(p, false); }},
      {"confirm alone", [](ParentsGatePanel* p) { p->Confirm(); }},
      {"five digits", [](ParentsGatePanel* p) {
         std::string d = std::to_string(p->Answer());
         for (char c : d) p->Key(c - '0');
         p->Key(0);
         p->Confirm();
       }}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    gate->Ask();
    c.answer(panel);
    EXPECT_TRUE(panel->Waiting());
    EXPECT_TRUE(panel->IsOpen()) << "the wait shows";
    EXPECT_FALSE(game->Object("Canvas/Gate/Keys")->ActiveSelf());
    EXPECT_TRUE(game->Object("Canvas/Gate/Wait")->ActiveSelf());
    // -1 stands for no question being asked, so there is nothing that a typed number could match
    // during the wait.
    EXPECT_EQ(panel->Answer(), -1);
    // Closed and asked again at once: still the wait, and no answer can pass.
    panel->Cancel();
    // Cancel closes the panel but must not end the wait; otherwise closing and asking again would
    // give a fresh try at once.
    gate->Ask();
    EXPECT_TRUE(panel->Waiting());
    EXPECT_EQ(panel->Answer(), -1);
    panel->Confirm();
    EXPECT_FALSE(Passed());
    // The scene sets a pause of one second, so 1.2 seconds takes the panel past its end.
    game->RunFor(1.2);
    EXPECT_FALSE(panel->IsOpen()) << "the panel closes when the wait ends";
    gate->Ask();
    EXPECT_FALSE(panel->Waiting());
    EXPECT_TRUE(game->Object("Canvas/Gate/Keys")->ActiveSelf());
    test_support::AnswerGate(panel);
    EXPECT_TRUE(Passed());
    // Switched back on so that Passed is false again when the next case begins.
    game->Object("Target")->SetActive(true);
  }
}

TEST_F(Gate, TwoOpeningsAskDifferentSumsFromTheRandomSource) {
  gate->Ask();
  std::string first = panel->QuestionText();
  panel->Cancel();
  gate->Ask();
  EXPECT_NE(panel->QuestionText(), first);
  // The seam: an injected seed gives the same sum again.
  ParentsGatePanel::SeedSource() = [] { return 42u; };
  panel->Cancel();
  gate->Ask();
  std::string seeded = panel->QuestionText();
  panel->Cancel();
  gate->Ask();
  EXPECT_EQ(panel->QuestionText(), seeded);
}

// The answers show no pattern: over many openings every digit is about as common in every place
// after the first, and the sum's parts vary.
TEST_F(Gate, TheAnswersDigitsAreSpreadEvenly) {
  // A fixed seed for the generator of seeds makes all 5000 questions the same on each run, so the
  // counts below cannot pass one day and fail another.
  std::mt19937 seeds(7);
  ParentsGatePanel::SeedSource() = [&] { return uint32_t(seeds()); };
  int counts[4][10] = {};
  std::set<std::string> questions;
  const int kOpenings = 5000;
  for (int i = 0; i < kOpenings; ++i) {
    gate->Ask();
    std::string d = std::to_string(panel->Answer());
    // Needed before the loop over four places, which indexes the text without checking its length.
    ASSERT_EQ(d.size(), 4u);
    for (int k = 0; k < 4; ++k) ++counts[k][d[k] - '0'];
    questions.insert(panel->QuestionText());
    panel->Cancel();
  }
  // Place 0 is left out because an answer of at least 1000 cannot start with 0. For the others
  // each digit is expected 5000 / 10 = 500 times, give or take 5000 / 25 = 200, so 300 to 700 is
  // accepted.
  for (int k = 1; k < 4; ++k)
    for (int v = 0; v < 10; ++v)
      EXPECT_NEAR(counts[k][v], kOpenings / 10, kOpenings / 25) << "place " << k << " digit " << v;
  // More than 4500 of the 5000 questions must be different texts.
  EXPECT_GT(questions.size(), size_t(kOpenings * 9 / 10));
}

// A child at the gate: taps at random on its keys, its confirm and close keys and the panel
// between them, each opening a fresh sum, until the gate passes, waits or closes.
TEST_F(Gate, TenThousandOpeningsOfRandomTapsPassNone) {
  std::mt19937 child(2027);
  ParentsGatePanel::SeedSource() = [&] { return uint32_t(child()); };
  // Areas as laid out in the shipped panel: twelve keys, the close key and the panel around.
  enum { kKeys = 10, kConfirm = 10, kClose = 11, kPanel = 12 };
  // The weights add up to 18.5, so a tap hits a given digit about 5% of the time, confirm about
  // 11%, close about 3% and the bare panel about 32%. A tap on the panel draws 12 and matches none
  // of the branches below, so it does nothing.
  std::discrete_distribution<int> where({1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 2, 0.5, 6});
  int passes = 0, openings = 0;
  for (; openings < 10000; ++openings) {
    // A wrong try in the previous round leaves the panel waiting. Asking then would show the wait
    // instead of a question, so the one-second pause is run out first.
    if (panel->Waiting()) game->RunFor(1.05);
    gate->Ask();
    ASSERT_FALSE(panel->Waiting());
    // Stops when the panel closes or starts its wait; the limit of 200 taps keeps a round from
    // running on without an end.
    for (int tap = 0; tap < 200 && panel->IsOpen() && !panel->Waiting(); ++tap) {
      int at = where(child);
      if (at < kKeys)
        panel->Key(at);
      else if (at == kConfirm)
        panel->Confirm();
      else if (at == kClose)
        panel->Cancel();
    }
    if (Passed()) {
      ++passes;
      // Re-armed after a pass, or one pass would be counted again in each later round.
      game->Object("Target")->SetActive(true);
    }
    panel->Cancel();
  }
  EXPECT_EQ(passes, 0) << "in " << openings << " openings";
}

TEST_F(Gate, AGuardedButtonThatIsGoneOpensNothing) {
  gate->Ask();
  game->Object("Store")->Destroy();
  // A frame runs between the destruction and the right answer, so the gate is passed when the
  // object that asked is already gone. The panel must still close normally.
  game->Frame();
  test_support::AnswerGate(panel);
  EXPECT_FALSE(panel->IsOpen());
}

}  // namespace
}  // namespace alefba
