// The leaderboard screen and its data-only twin on the menu, driven by canned answers.
#include <gtest/gtest.h>

#include "engine/anim/animator.h"
#include "online/leader_board_manager.h"
#include "tests/support/game_fixture.h"

namespace alefba {
namespace {

using test_support::GameFixture;
using test_support::TempContent;

// Writes the scene as JSON: eleven text slots, four animated rows and the board component that
// refers to them by path. The slots and rows each end in a comma because another object follows
// them, while the path lists put the comma before each item but the first.
std::string BoardScene(bool dataOnly) {
  std::string slots, slotPaths;
  for (int i = 0; i < 11; ++i) {
    slots += R"({"name": "S)" + std::to_string(i) +
             R"(", "components": [{"type": "Text", "text": "s", "fontSize": 40}]},)";
    slotPaths += std::string(i ? "," : "") + "\"Canvas/S" + std::to_string(i) + "\"";
  }
  std::string rows, rowPaths;
  // Each row knows only idle and its own highlight state, so row 1 can reach GoToGreen2 and no
  // other.
  const char* states[4] = {"GoToGreen1", "GoToGreen2", "GoToGreen3", "GoToGreen4"};
  for (int i = 0; i < 4; ++i) {
    rows += R"({"name": "R)" + std::to_string(i) +
            R"(", "components": [{"type": "Animator", "defaultState": "idle",
              "states": [{"name": "idle"}, {"name": ")" +
            states[i] + R"("}]}]},)";
    rowPaths += std::string(i ? "," : "") + "\"R" + std::to_string(i) + "\"";
  }
  return R"({"objects": [
    {"name": "Canvas", "components": [{"type": "Canvas"}], "children": [)" +
         slots + R"(
      {"name": "Coins", "components": [{"type": "Text", "text": ""}]}]},)" +
         rows + R"(
    {"name": "Noor", "active": false},
    {"name": "Me", "active": false},
    {"name": "Box", "active": false},
    {"name": "B", "components": [{"type": "leaderBoardManager", "applicationID": "7", "justSetData": )" +
         (dataOnly ? "true" : "false") + R"(, "noor": "Noor", "thisUser": "Me", "littleBox": "Box",
         "userLevels": [)" +
         rowPaths + R"(], "users": [)" + slotPaths + R"(], "scoreUI": "Canvas/Coins"}]}]})";
}

// The child is second here: mySelf is "2", and the user entry repeats the second row. The row with
// num 4 is there to show that a place outside the top three is not drawn.
const char* kAnswer = R"({"status": "200",
  "interData": [{"status": "200", "mySelf": "2", "showBox": true, "message": "آفرین", "date": "1402-11-01",
                 "messageFont": 0, "showImageBox": false, "ImageUrl": ""}],
  "user": [{"name": "سارا", "age": "5", "city": "شیراز", "score": "120"}],
  "data": [{"num": 1, "name": "علی", "age": "6", "city": "تهران", "score": "300"},
           {"num": 2, "name": "سارا", "age": "5", "city": "شیراز", "score": "120"},
           {"num": 4, "name": "x", "age": "x", "city": "x", "score": "1"}]})";

class LeaderBoard : public ::testing::Test {
 protected:
  // The settings and the canned answer go in after the game is built and before Start, so they are
  // in place when the scene begins. The store is moved into the game: tests fill prefs before this
  // call and read game->prefs after it. A test that opens more than once has to make a new store
  // each time.
  void Open(bool dataOnly, long status = 200, std::string body = kAnswer) {
    content.WriteScene("leader board", BoardScene(dataOnly));
    game = std::make_unique<GameFixture>(content.Dir(), std::move(prefs));
    game->engine->GetServices().settings["account_host"] = "http://acc.test";
    game->fakeWeb.AnswerPrefix("http://acc.test/api/scores", status, std::move(body));
    ASSERT_TRUE(game->Start("leader board"));
  }
  // As the tests below use them, slots 0 and 1 are the first place's line and score, 3 and 5 the
  // scores of the second and third, 6 the child's rank, 7 the child's own line, 9 the month and 10
  // the message.
  std::string Slot(int i) {
    return game->Object("Canvas/S" + std::to_string(i))->Get<Text>()->text;
  }
  float SlotSize(int i) {
    return game->Object("Canvas/S" + std::to_string(i))->Get<Text>()->fontSize;
  }
  std::string State(int row) {
    return game->Object("R" + std::to_string(row))->Get<Animator>()->CurrentState();
  }

  TempContent content;
  std::unique_ptr<PreferenceStore> prefs = MakeMemoryPreferenceStore();
  std::unique_ptr<GameFixture> game;
};

TEST_F(LeaderBoard, ShowsTopThreeRankAndMessageAndHighlightsTheChildsPlace) {
  prefs->SetString("city", "شیراز");
  prefs->SetString("phoneNumber", "09120000001");
  prefs->SetInt("coins", 40);
  Open(false);
  game->RunFor(0.5);
  // Name and age are empty because they were not stored. The city is sent as the percent-encoded
  // bytes of its UTF-8 text, and the score is the 40 coins held before the answer arrives.
  EXPECT_EQ(game->fakeWeb.Urls().at(0),
            "http://acc.test/api/"
            "scores?mobile=09120000001&name=&age=&city=%D8%B4%DB%8C%D8%B1%D8%A7%D8%B2&score=40"
            "&application_id=7&client_id=&child=1");
  EXPECT_EQ(Slot(6), "2");
  EXPECT_EQ(Slot(0), "علی 6 ساله از تهران");
  EXPECT_EQ(Slot(1), "300");
  EXPECT_EQ(Slot(3), "120");
  EXPECT_EQ(Slot(5), "s");          // num 4 is not a place
  EXPECT_EQ(Slot(9), "بهمن 1402");  // read at its place, not the first "-01" in the text
  EXPECT_EQ(Slot(10), "آفرین");
  EXPECT_EQ(SlotSize(10), 40);  // a missing size keeps the scene's
  // The answer's user entry says 120, which is more than the stored 40, so it replaces it.
  EXPECT_EQ(game->prefs->GetInt("coins"), 120);
  game->RunFor(4.0);
  EXPECT_FALSE(game->Object("Me")->ActiveSelf());  // the child is in the top three
  // Places count from 1 and rows from 0: place 2 plays GoToGreen2 on row 1. Row 3 stays idle
  // because the child is not outside the top three.
  EXPECT_EQ(State(1), "GoToGreen2");
  EXPECT_EQ(State(3), "idle");
  EXPECT_TRUE(game->Object("Box")->ActiveSelf());
  EXPECT_TRUE(game->Object("Noor")->ActiveSelf());
  // Other children's names and cities never reach the log.
  for (const auto& e : game->events) EXPECT_EQ(e.text.find("علی"), std::string::npos) << e.text;
}

// The body is the full good answer in each case, with a score of 120 that would raise the 40
// coins. So the coins stay at 40 because of the status or the missing phone number, not because
// the answer had nothing to give.
TEST_F(LeaderBoard, AnErrorPageOrAChildWithoutAPhoneNumberKeepsTheCoins) {
  struct Case {
    const char* what;
    long status;
    const char* phone;
  };
  const Case cases[] = {{"server error", 500, "09120000001"},
                        {"not found", 404, "09120000001"},
                        {"no phone", 200, ""}};
  for (const Case& c : cases) {
    // Open moved the previous store into the game, so prefs is null here until a new one is made.
    prefs = MakeMemoryPreferenceStore();
    prefs->SetString("city", "شیراز");
    prefs->SetString("phoneNumber", c.phone);
    prefs->SetInt("coins", 40);
    Open(true, c.status);
    game->RunFor(0.3);
    EXPECT_EQ(game->prefs->GetInt("coins"), 40) << c.what;
  }
}

// The server may raise the total but never lower what the child has: a fewer figure is kept
// back with a log line, in both modes.
TEST_F(LeaderBoard, AnAnswerOfFewerCoinsNeverLowersTheChildsTotal) {
  struct Case {
    const char* server;
    int stored, after;
    bool refused;
  };
  // Equal totals are not a refusal: 500 over 500 changes nothing and must write no log line, and
  // the same goes for 0 over 0. Only a smaller figure, even by one as with 499, is logged.
  const Case cases[] = {{"0", 500, 500, true},
                        {"499", 500, 500, true},
                        {"500", 500, 500, false},
                        {"600", 500, 600, false},
                        {"0", 0, 0, false}};
  for (bool dataOnly : {false, true}) {
    for (const Case& c : cases) {
      prefs = MakeMemoryPreferenceStore();
      prefs->SetString("city", "شیراز");
      prefs->SetString("phoneNumber", "09120000001");
      prefs->SetInt("coins", c.stored);
      Open(dataOnly, 200,
           std::string(R"({"user": [{"name": "سارا", "age": "5", "city": "شیراز", "score": ")") +
               c.server + R"("}]})");
      game->RunFor(0.3);
      const std::string what = std::string(c.server) + " over " + std::to_string(c.stored);
      EXPECT_EQ(game->prefs->GetInt("coins"), c.after) << what;
      // Checked in both directions, so a log line where nothing was refused fails as well.
      bool logged = false;
      for (const auto& e : game->events)
        logged |= e.text.find("coins are fewer than the") != std::string::npos;
      EXPECT_EQ(logged, c.refused) << what;
    }
  }
}

// A 54 KB message (and rows as long) is cut to a bounded text with a log line, and the board
// goes on drawing.
TEST_F(LeaderBoard, AHugeMessageIsCutWithALogLine) {
  // The word and its space take nine bytes, so the text ends at exactly 54000, the figure whose
  // first digits the log line is searched for below.
  std::string huge;
  while (huge.size() < 54000) huge += "پیام ";
  prefs->SetString("city", "شیراز");
  prefs->SetString("phoneNumber", "09120000001");
  Open(false, 200,
       R"({"interData": [{"status": "200", "mySelf": "4", "message": ")" + huge +
           R"(", "date": "1402-07-15"}], "data": [{"num": 1, "name": ")" + huge +
           R"(", "age": "6", "city": "تهران", "score": "1"}]})");
  game->RunFor(0.5);
  EXPECT_LE(Slot(10).size(), 4096u);
  // Eight bytes are the four whole letters of the word, so the comparison does not split a
  // character.
  EXPECT_EQ(Slot(10).substr(0, 8), huge.substr(0, 8));
  // Rows have a tighter bound than the message: 512 bytes against 4096.
  EXPECT_LE(Slot(0).size(), 512u);
  bool logged = false;
  for (const auto& e : game->events)
    logged |= e.text.find("leaderboard message: 54") != std::string::npos;
  EXPECT_TRUE(logged);
  game->RunFor(4.0);
}

// The city is what is missing here. No request may go out, the rank shows 0, and the child's own
// row appears with a request to complete the profile. The stored flag records that the child came
// from the leaderboard.
TEST_F(LeaderBoard, WithoutACityTheOwnRowAsksForTheProfileAndNothingIsSent) {
  Open(false);
  game->RunFor(3.0);
  EXPECT_TRUE(game->fakeWeb.Urls().empty());
  EXPECT_EQ(Slot(7), "اطلاعات کاربری را تکمیل کنید");
  EXPECT_EQ(Slot(6), "0");
  EXPECT_EQ(game->prefs->GetInt("comeFromLeaderBoard"), 1);
  EXPECT_TRUE(game->Object("Me")->ActiveSelf());
}

TEST_F(LeaderBoard, CoinCounterCountsOnePerFrameToTheTotalReadAtStart) {
  prefs->SetInt("coins", 30);
  // An empty object has no user entry, so the total of 30 stays as it was read and the counter has
  // a fixed goal.
  Open(true, 200, "{}");
  game->RunFor(0.2);  // 12 frames
  EXPECT_FLOAT_EQ(game->Object("B")->Get<leaderBoardManager>()->scoreTimer, 0.002f);
  int shown = std::stoi(game->Object("Canvas/Coins")->Get<Text>()->text);
  // Twelve frames at one coin each give about 12. The window of 6 to 13 leaves room for a late
  // first step, but not for two coins a frame.
  EXPECT_GT(shown, 5);
  EXPECT_LE(shown, 13);
  game->RunFor(1.0);
  // About 72 frames have passed, far more than 30, so this also shows that the counter stops at
  // the total.
  EXPECT_EQ(game->Object("Canvas/Coins")->Get<Text>()->text, "30");
}

TEST(LeaderBoardRules, FontSizesAndMonths) {
  struct Size {
    size_t n;
    float top, own;
  };
  // The sizes are taken on both sides of each step: up to 15 characters, 16 to 29, 30 to 44, and
  // from 45 on. Longer labels get smaller type, and the child's own label is larger than a top one
  // of the same length.
  for (Size s : {Size{15, 30, 35}, Size{16, 22, 30}, Size{29, 22, 30}, Size{30, 20, 22},
                 Size{44, 20, 22}, Size{45, 13, 15}}) {
    EXPECT_EQ(leaderBoardManager::TopLabelSize(s.n), s.top) << s.n;
    EXPECT_EQ(leaderBoardManager::OwnLabelSize(s.n), s.own) << s.n;
  }
  struct Month {
    const char* date;
    const char* name;
  };
  // The month is the part between the dashes: 1402-01-11 is the first month, not the eleventh. A
  // month past 12 or a date without dashes gives an empty name.
  for (Month m : {Month{"1402-07-15", "مهر"}, Month{"1402-11-01", "بهمن"},
                  Month{"1402-01-11", "فروردین"}, Month{"1402-12-30", "اسفند"},
                  Month{"1402-13-01", ""}, Month{"1402", ""}, Month{"14020701", ""}})
    EXPECT_EQ(leaderBoardManager::MonthName(m.date), m.name) << m.date;
}

}  // namespace
}  // namespace alefba
