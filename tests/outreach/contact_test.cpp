// The contact panel: its fold-out bools, the links, and the four-character question.
#include <gtest/gtest.h>

#include "engine/anim/animator.h"
#include "engine/text/text.h"
#include "engine/ui/ui_controls.h"
#include "outreach/contact_us_manager.h"
#include "tests/support/game_fixture.h"

namespace alefba {
namespace {

using test_support::GameFixture;

// The shipped menu carries the panel: the tests use it as it is.
class Contact : public ::testing::Test {
 protected:
  // The preferences and the app version are filled in before Start, so whatever the menu reads on
  // starting finds them. The Telegram link is empty on purpose: it is the case of a button with
  // nothing to open. ASSERT_TRUE ends only SetUp on failure, but gtest then leaves the test body
  // out, so the tests may use manager unchecked.
  void SetUp() override {
    game = std::make_unique<GameFixture>();
    game->prefs->SetString("linkinsta", "https://instagram.example/alefba");
    game->prefs->SetString("linktelegram", "");
    game->prefs->SetString("linkWhatsapp", "https://wa.example/989000000000");
    game->prefs->SetString("phoneNumber", "09123456789");
    game->prefs->SetString("m_sarial", "client-42");
    game->device.appVersion = "2.3.4";
    ASSERT_TRUE(game->Start("menu"));
    game->Frame();
    manager = game->Object("Canvas/Contact")->Get<contactUs_Manager>();
    ASSERT_TRUE(manager);
  }
  // Both helpers take a path below kBody, such as "Question/User", and dereference the object
  // found, so a renamed object in the menu scene ends the test program instead of failing one
  // check.
  Text* T(const std::string& path) { return game->Object(kBody + path)->Get<Text>(); }
  bool On(const std::string& path) { return game->Object(kBody + path)->ActiveInHierarchy(); }
  // Joins the question's characters in the order of uitext. This is how the tests read the
  // expected answer as a player would, without going to manager->answer.
  std::string Shown() {
    std::string s;
    for (const Ref<Text>& t : manager->uitext) s += t->text;
    return s;
  }
  void Type(const std::string& s) { manager->UserAnswer->SetText(s); }
  // The order is bool1, bool2, bool3: first opening, closing, later openings.
  std::vector<bool> Bools() {
    Animator* a = manager->panel.Get();
    return {a->GetBool("bool1"), a->GetBool("bool2"), a->GetBool("bool3")};
  }
  const std::string kBody = "Canvas/Contact/Panel/Body/";
  std::unique_ptr<GameFixture> game;
  contactUs_Manager* manager = nullptr;
};

TEST_F(Contact, TheFirstOpeningPlaysBoolOneLaterOnesBoolThreeClosingBoolTwo) {
  using B = std::vector<bool>;
  manager->changeStatus();
  EXPECT_EQ(Bools(), (B{true, false, false}));
  EXPECT_EQ(manager->change, 1);
  EXPECT_TRUE(game->Object("Canvas/Contact/Shade")->ActiveSelf());
  // Each bool is still set right after changeStatus and must have dropped by itself 0.95 seconds
  // later. One left at true would show in the next comparison, as all three are compared each
  // time.
  game->RunFor(0.95);
  EXPECT_EQ(Bools(), (B{false, false, false}));
  EXPECT_TRUE(game->Object("Canvas/Contact/Panel/Body")->ActiveSelf()) << "the panel is open";
  manager->changeStatus();
  EXPECT_EQ(Bools(), (B{false, true, false}));
  EXPECT_FALSE(game->Object("Canvas/Contact/Shade")->ActiveSelf());
  game->RunFor(0.95);
  EXPECT_EQ(Bools(), (B{false, false, false}));
  EXPECT_FALSE(game->Object("Canvas/Contact/Panel/Body")->ActiveSelf()) << "folded away";
  manager->changeStatus();
  EXPECT_EQ(Bools(), (B{false, false, true}));
  game->RunFor(0.95);
  EXPECT_EQ(Bools(), (B{false, false, false}));
}

TEST_F(Contact, TheLinksOpenTheStoredAddressesAndAreCounted) {
  manager->Btns(1);
  manager->Btns(2);  // an empty link opens nothing, the event still counts
  manager->Btns(9);  // no such button
  EXPECT_EQ(game->os.opened, std::vector<std::string>{"https://instagram.example/alefba"});
  // Three presses give two events: button 9 leaves neither an address nor an event behind.
  ASSERT_EQ(game->analytics.events.size(), 2u);
  for (size_t i = 0; i < 2; ++i) EXPECT_EQ(game->analytics.events[i].name, "contact_us");
  EXPECT_EQ(game->analytics.events[0].params[0].first, "instagram");
  EXPECT_EQ(game->analytics.events[1].params[0].first, "telegram");
}

TEST_F(Contact, TheRightFourCharactersLeadToTheChat) {
  manager->changeStatus();
  // Lets the panel unfold first. On asks for ActiveInHierarchy, which stays false for a box whose
  // parent is still hidden.
  game->RunFor(0.7);
  manager->Btns(3);
  EXPECT_TRUE(On("Question/Box"));
  EXPECT_EQ(T("Question/User")->text, "نام کاربری: user_09123456789");
  std::string answer = Shown();
  EXPECT_EQ(answer, manager->answer);
  // Looks each shown character up in the first 20 entries of alphabet; find returning the end of
  // that range means it came from further on. The list must hold at least 20 entries for the range
  // to be valid.
  for (const Ref<Text>& t : manager->uitext) {
    auto& a = manager->alphabet;
    EXPECT_NE(std::find(a.begin(), a.begin() + 20, t->text), a.begin() + 20)
        << "drawn from the first 20";
  }
  Type(answer + " ");
  manager->checkAnswer();
  EXPECT_EQ(T("Question/Title")->text, "مجددا تلاش نمایید") << "a trailing space is wrong";
  EXPECT_FALSE(On("Question/Whats"));
  // The characters are read again rather than taken from the variable answer, so the test holds
  // whether or not a wrong try draws a new question.
  Type(Shown());
  manager->checkAnswer();
  EXPECT_FALSE(On("Question/Box"));
  ASSERT_TRUE(On("Question/Whats"));
  EXPECT_NE(T("Question/Title")->text.find("پشتیبان"), std::string::npos);
  manager->Btns(4);
  EXPECT_EQ(game->os.opened, std::vector<std::string>{"https://wa.example/989000000000"});
  // Button 3 was pressed too, yet one event is counted: asking the question is not an event,
  // following the link is.
  ASSERT_EQ(game->analytics.events.size(), 1u);
  EXPECT_EQ(game->analytics.events[0].params[0].first, "whatsapp");
}

TEST_F(Contact, TheUserBoxShowsTheNumberTheClientIdAndTheVersion) {
  manager->changeStatus();
  game->RunFor(0.7);
  manager->Btns(5);
  // usedID remembers which button asked the question. The same right answer that led to
  // Question/Whats after button 3 leads to Question/ChangeNumber after button 5, and the user line
  // here has no "user_" before the number.
  EXPECT_EQ(manager->usedID, 5);
  EXPECT_EQ(T("Question/User")->text, "نام کاربری: 09123456789");
  EXPECT_EQ(T("UserBox/client_id")->text, "شناسه کاربری:\nclient-42");
  EXPECT_EQ(T("UserBox/time")->text, "version : 2.3.4");
  Type(Shown());
  manager->checkAnswer();
  EXPECT_TRUE(On("Question/ChangeNumber"));
  EXPECT_FALSE(On("Question/Whats"));
  EXPECT_NE(T("Question/Title")->text.find("شماره تماس"), std::string::npos);
}

}  // namespace
}  // namespace alefba
