// The game itself against a real broker: a message published while it was closed is logged, and
// shown with the game's notice, at its next start.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "tests/support/mqtt_broker.h"
#include "tests/support/run_game.h"

namespace alefba {
namespace {

void SkipOrFail(const std::string& why) {
  if (std::getenv("ALEFBA_CI")) FAIL() << why;
  GTEST_SKIP() << why;
}

bool Has(const std::string& out, const std::string& line) {
  return out.find(line + "\n") != std::string::npos;
}

TEST(PushGameRun, AMessageSentWhileTheGameWasClosedIsLoggedAtItsNextStart) {
  test_support::ThrowAwayBroker broker;
  if (!broker.Started())
    return SkipOrFail("mosquitto (Debian's mosquitto package) could not be started");
  std::string pattern = ::testing::TempDir() + "push-run-XXXXXX";
  std::filesystem::path data = mkdtemp(pattern.data());
  std::string args = "--headless --seconds 1 --scene startup --data '" + data.string() +
                     "' --set push_broker=" + broker.Address();
  auto first = test_support::RunGame(args);
  ASSERT_EQ(first.code, 0) << first.out;
  ASSERT_TRUE(Has(first.out, " log SubscribeAsync completed")) << first.out;
  ASSERT_TRUE(test_support::PublishMqtt(
      broker.Port(), "TestTopic",
      R"({"notification":{"title":"سلام","body":"درس تازه"},"from":"/topics/TestTopic","data":{"lesson":"12"}})"));
  auto next = test_support::RunGame(args);
  ASSERT_EQ(next.code, 0) << next.out;
  for (const char* line :
       {" log Received a new message", " log title: سلام", " log body: درس تازه",
        " log from: /topics/TestTopic", " log data:", " log   lesson: 12", " toast سلام: درس تازه"})
    EXPECT_TRUE(Has(next.out, line)) << line << "\n" << next.out;
  // Delivered once: a third start has nothing new.
  auto third = test_support::RunGame(args);
  EXPECT_FALSE(Has(third.out, " log Received a new message")) << third.out;
  std::filesystem::remove_all(data);
}

}  // namespace
}  // namespace alefba
