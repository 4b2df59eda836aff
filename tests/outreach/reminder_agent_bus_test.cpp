// The reminder agent, run by hand with a fixed time, delivers through a notification service on
// a session bus of its own (dbus-run-session) and never shows a reminder twice.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>

#include "platform/reminders.h"
#include "tests/support/run_game.h"

namespace alefba {
namespace {

namespace fs = std::filesystem;

void SkipOrFail(const std::string& why) {
  if (std::getenv("ALEFBA_CI")) FAIL() << why;
  GTEST_SKIP() << why;
}

std::vector<nlohmann::json> Shown(const fs::path& log) {
  std::vector<nlohmann::json> all;
  std::ifstream in(log);
  for (std::string line; std::getline(in, line);)
    if (!line.empty()) all.push_back(nlohmann::json::parse(line));
  return all;
}

TEST(ReminderAgentOnABus, ADueReminderIsDeliveredOnceAndNeverTwice) {
  // Debian's own interpreter, which has Debian's python3-dbus and python3-gi.
  if (test_support::RunCommand(
          "command -v dbus-run-session && /usr/bin/python3 -c 'import dbus, gi'")
          .code != 0)
    return SkipOrFail("needs dbus-run-session (Debian: dbus-daemon), python3-dbus and python3-gi");
  std::string pattern = ::testing::TempDir() + "agent-bus-XXXXXX";
  fs::path dir = mkdtemp(pattern.data());
  const int64_t now = 1'800'000'000;
  {
    FileReminders schedule(dir / "reminders.json", [&] { return now; });
    schedule.Schedule({7, 86400, "وقت بازی", "بیا با هم الفبا بازی کنیم"});
    schedule.Schedule({8, 3 * 86400, "later", "not due yet"});
  }
  fs::path log = dir / "shown.jsonl", ready = dir / "ready";
  std::string listener = std::string(ALEFBA_SOURCE_DIR) + "/tests/support/notification_listener.py";
  std::string agent = std::string(ALEFBA_BINARY) + " reminders --data '" + dir.string() +
                      "' deliver --now " + std::to_string(now + 86400 + 60);
  // The listener owns the name before the agent runs; the agent runs twice at the same time.
  std::ofstream(dir / "session.sh")
      << "/usr/bin/python3 '" << listener << "' '" << log.string() << "' '" << ready.string()
      << "' &\nl=$!\n"
      << "for i in $(seq 200); do [ -e '" << ready.string() << "' ] && break; sleep 0.05; done\n"
      << agent << "\necho ---\n"
      << agent << "\nrc=$?\nkill $l\nexit $rc\n";
  auto out =
      test_support::RunCommand("dbus-run-session -- sh '" + (dir / "session.sh").string() + "'");
  EXPECT_EQ(out.code, 0) << out.out;
  ASSERT_TRUE(fs::exists(ready)) << "the listener did not start: " << out.out;
  auto shown = Shown(log);
  ASSERT_EQ(shown.size(), 1u) << out.out;
  EXPECT_EQ(shown[0]["summary"], "وقت بازی");
  EXPECT_EQ(shown[0]["body"], "بیا با هم الفبا بازی کنیم");
  EXPECT_EQ(shown[0]["app"], "alefba");
  EXPECT_NE(out.out.find("shown: وقت بازی\n---\nnothing due"), std::string::npos) << out.out;
  // The one not yet due is still waiting.
  FileReminders after(dir / "reminders.json", [&] { return now; });
  ASSERT_EQ(after.Pending().size(), 1u);
  EXPECT_EQ(after.Pending()[0].id, 8);
  fs::remove_all(dir);
}

}  // namespace
}  // namespace alefba
