// Reminders: each visit moves both forward; the agent shows a due one once.
#include "platform/reminders.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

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

}  // namespace
}  // namespace alefba
