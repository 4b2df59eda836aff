// Reminders: each visit moves both forward; the agent shows a due one once.
#include "platform/reminders.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "app/reminders_command.h"
#include "outreach/notification.h"
#include "tests/support/game_fixture.h"

namespace alefba {
namespace {

namespace fs = std::filesystem;

// Runs short visits of a scene with one notification component against a real FileReminders
// schedule in a temporary folder, then checks what is pending and what the agent delivers. The
// schedule and its clock belong to the test, not to the game, so they outlast each visit. Time
// moves only when a test changes `now`, which the schedule reads through a callback.
class RemindersTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = ::testing::TempDir() + "reminders-XXXXXX";
    // mkdtemp writes the final name over the X's in place, so it needs a writable string.
    dir = mkdtemp(pattern.data());
    reminders = std::make_unique<FileReminders>(dir / "reminders.json", [this] { return now; });
    content.WriteScene("r",
                       R"({"objects": [{"name": "N", "components": [{"type": "notification"}]}]})");
  }
  void TearDown() override { fs::remove_all(dir); }
  // One visit of the scene holding the reminders, `seconds` long.
  void Visit(double seconds) {
    test_support::GameFixture game(content.Dir());
    game.engine->GetServices().reminders = reminders.get();
    ASSERT_TRUE(game.Start("r"));
    game.RunFor(seconds);
  }
  fs::path dir;
  int64_t now = 1'800'000'000;
  std::unique_ptr<FileReminders> reminders;
  test_support::TempContent content;
};

TEST_F(RemindersTest, TwoVisitsADayApartMoveBothRemindersForward) {
  Visit(4);
  auto first = reminders->Pending();
  ASSERT_EQ(first.size(), 2u);
  EXPECT_EQ(first[0].due, now + 86400);
  EXPECT_EQ(first[1].due, now + 259200);
  // 400 s short of the first due time. Still finding two entries afterwards shows that the second
  // visit replaced the old ones and did not add to them.
  now += 86000;  // back before the first reminder was due
  Visit(4);
  auto second = reminders->Pending();
  ASSERT_EQ(second.size(), 2u);
  EXPECT_EQ(second[0].due, now + 86400);
  EXPECT_EQ(second[1].due, now + 259200);
  EXPECT_FALSE(second[0].title.empty());
}

TEST_F(RemindersTest, LeavingWithinThreeSecondsLeavesOnlyTheOneDayReminder) {
  Visit(2);
  ASSERT_EQ(reminders->Pending().size(), 1u);
  EXPECT_EQ(reminders->Pending()[0].due, now + 86400);
}

TEST_F(RemindersTest, TheAgentShowsADueReminderOnceAndNeverTwice) {
  Visit(4);
  std::vector<std::string> shown;
  auto show = [&](const ScheduledReminder& r) { shown.push_back(r.title); };
  EXPECT_EQ(reminders->DeliverDue(show), 0);
  // Lands exactly on the first due time, so a reminder counts as due at that very second and not
  // only after it.
  now += 86400;
  EXPECT_EQ(reminders->DeliverDue(show), 1);
  EXPECT_EQ(reminders->DeliverDue(show), 0);
  EXPECT_EQ(reminders->Pending().size(), 1u);
  now += 3 * 86400;
  EXPECT_EQ(reminders->DeliverDue(show), 1);
  EXPECT_EQ(shown.size(), 2u);
  EXPECT_TRUE(reminders->Pending().empty());
}

TEST_F(RemindersTest, RemindersTurnedOffByTheParentsWithdrawAndScheduleNothing) {
  Visit(4);
  ASSERT_EQ(reminders->Pending().size(), 2u);
  // Built by hand instead of through Visit, because the preference must be set before the scene
  // starts.
  test_support::GameFixture game(content.Dir());
  game.engine->GetServices().reminders = reminders.get();
  game.prefs->SetInt("reminders_off", 1);
  ASSERT_TRUE(game.Start("r"));
  game.RunFor(4);
  EXPECT_TRUE(reminders->Pending().empty());
}

TEST_F(RemindersTest, ABrokenScheduleFileReadsAsEmpty) {
  for (const char* text : {"", "not json", "[1,2]", R"({"reminders": [{"due": "soon"}, 7]})"}) {
    // The temporary stream closes at the end of this statement, so the text is on disk before
    // Pending reads it.
    std::ofstream(dir / "reminders.json") << text;
    EXPECT_TRUE(reminders->Pending().empty()) << text;
    EXPECT_EQ(reminders->DeliverDue([](const ScheduledReminder&) {}), 0);
  }
}

// The agent's timer is there only while a reminder is due: a schedule that empties (delivered,
// withdrawn, turned off) takes it away. systemd is a recorder and the units a folder of the test's.
TEST_F(RemindersTest, TheAgentsTimerExistsOnlyWhileAReminderIsDue) {
  std::vector<std::string> asked;
  const ReminderAgent agent{dir / "units", [&](const std::string& args) {
                              asked.push_back(args);
                              return 0;
                            }};
  const fs::path binary = "/usr/bin/alefba";
  const fs::path timer = dir / "units/alefba-reminders.timer";
  auto keeper = std::make_unique<ReminderAgentKeeper>(dir, binary, agent);
  reminders->SetOnChange([&](bool due) { keeper->Changed(due); });
  EXPECT_TRUE(reminders->Pending().empty());
  EXPECT_FALSE(fs::exists(timer)) << "nothing is due: no timer";

  Visit(4);
  ASSERT_TRUE(fs::exists(timer));
  EXPECT_EQ(asked, std::vector<std::string>{"enable --now alefba-reminders.timer"});
  std::ifstream service(dir / "units/alefba-reminders.service");
  std::stringstream unit;
  unit << service.rdbuf();
  EXPECT_NE(unit.str().find("ConditionPathExists=\"/usr/bin/alefba\""), std::string::npos);
  Visit(4);
  EXPECT_EQ(asked.size(), 1u) << "a visit's withdrawal and new reminders leave the timer alone";

  // The agent delivers both; with none left it takes its own timer away.
  std::ostringstream out, err;
  auto deliver = [&](int64_t at) {
    return RunRemindersCommand({"deliver", "--now", std::to_string(at)}, dir, binary, out, err,
                               agent);
  };
  EXPECT_EQ(deliver(now + 86400), 0);
  EXPECT_TRUE(fs::exists(timer)) << "one reminder is still due";
  EXPECT_EQ(deliver(now + 259200), 0);
  EXPECT_FALSE(fs::exists(timer));
  EXPECT_FALSE(fs::exists(dir / "units/alefba-reminders.service"));
  EXPECT_EQ(asked.back(), "disable --now alefba-reminders.timer");

  // Turned off on the parents' page: the visit withdraws them and the timer goes with the run.
  Visit(4);
  ASSERT_TRUE(fs::exists(timer));
  {
    test_support::GameFixture game(content.Dir());
    game.engine->GetServices().reminders = reminders.get();
    game.prefs->SetInt("reminders_off", 1);
    ASSERT_TRUE(game.Start("r"));
    game.RunFor(4);
  }
  keeper.reset();  // the game ends
  EXPECT_FALSE(fs::exists(timer));
  keeper = std::make_unique<ReminderAgentKeeper>(dir, binary, agent);

  // `reminders off` and `on`: off removes it; on brings it back only with a reminder due.
  Visit(4);
  ASSERT_TRUE(fs::exists(timer));
  EXPECT_EQ(RunRemindersCommand({"off"}, dir, binary, out, err, agent), 0);
  EXPECT_FALSE(fs::exists(timer));
  EXPECT_EQ(RunRemindersCommand({"on"}, dir, binary, out, err, agent), 0);
  EXPECT_FALSE(fs::exists(timer)) << "off withdrew them all: nothing is due";
  Visit(4);
  EXPECT_TRUE(fs::exists(timer));
}

}  // namespace
}  // namespace alefba
