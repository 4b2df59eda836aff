/*
 * Checks two things: a text log that drops its oldest lines to stay within a size, and the sample
 * events that AnalyticsSetup sends. The first test works on a plain string; the second runs a
 * small scene and reads the events from the fixture and the log from the component.
 */
#include "outreach/analytics_setup.h"

#include <gtest/gtest.h>

#include "outreach/bounded_log.h"
#include "tests/support/game_fixture.h"

namespace alefba {
namespace {

// Each entry also costs one byte for its line break. With a bound of 12, "aaaa" and "bbbb" take
// 10; "cc" makes it 13, so the first line goes and 8 remain.
TEST(BoundedLog, OldestWholeLinesGoFirst) {
  std::string log;
  AppendBoundedLog(log, "aaaa", 12);
  AppendBoundedLog(log, "bbbb", 12);
  EXPECT_EQ(log, "aaaa\nbbbb\n");
  AppendBoundedLog(log, "cc", 12);
  EXPECT_EQ(log, "bbbb\ncc\n");
  AppendBoundedLog(log, "0123456789abcdef", 12);  // longer than the bound on its own
  EXPECT_EQ(log, "");
  // This makes 13 bytes with the final break, so "x" and its break go and 11 remain.
  AppendBoundedLog(log, "x\n0123456789", 12);  // only what follows its last break is left
  EXPECT_EQ(log, "0123456789\n");
}

TEST(AnalyticsSetupTest, SampleEventsCarryTheirWidenedValues) {
  test_support::TempContent content;
  content.WriteScene("a",
                     R"({"objects": [{"name": "A", "components": [{"type": "AnalyticsSetup"}]}]})");
  test_support::GameFixture game(content.Dir());
  ASSERT_TRUE(game.Start("a"));
  game.Frame();
  auto* a = game.Object("A")->Get<AnalyticsSetup>();
  EXPECT_TRUE(a->setupDone);
  a->AnalyticsProgress();
  a->AnalyticsLevelUp();
  ASSERT_EQ(game.analytics.events.size(), 2u);
  // This is the float 0.4 widened to double. The double 0.4 differs from it and would not pass the
  // exact comparison.
  EXPECT_EQ(std::get<double>(game.analytics.events[0].params[0].second), 0.4000000059604645);
  EXPECT_EQ(std::get<double>(game.analytics.events[1].params[2].second), 3.140000104904175);
  EXPECT_NE(a->logText.find("Logging a level up event.\n"), std::string::npos);
}

}  // namespace
}  // namespace alefba
