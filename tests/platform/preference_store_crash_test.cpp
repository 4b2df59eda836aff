// Kills a process that is writing the settings store, many times, at random moments, and checks
// that the file still opens and holds everything saved before the kill.
//
// NOTE: This test takes a few seconds by design; it is the only slow one of the store.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <random>
#include <string>
#include <thread>

#include "platform/preference_store.h"

namespace alefba {
namespace {

namespace fs = std::filesystem;

std::string LastValue(int32_t seq) { return "مقدار " + std::to_string(seq); }

// The child: continues the sequence where the file left it, writes forever in frames, saves
// every few writes and reports each completed Save() through the pipe. Uses only the store and
// write(2), and leaves with _exit so nothing of the test runner runs in it.
[[noreturn]] void WriteUntilKilled(const fs::path& file, int reportFd) {
  auto store = OpenPreferenceStore(file, nullptr);
  int32_t seq = store->GetInt("seq");
  auto stop = std::chrono::steady_clock::now() + std::chrono::seconds(3);  // if never killed
  while (std::chrono::steady_clock::now() < stop) {
    ++seq;
    store->SetInt("n" + std::to_string(seq), seq);
    store->SetString("last", LastValue(seq));
    store->SetInt("seq", seq);
    if (seq % 3 == 0) store->EndFrame();
    if (seq % 7 == 0) {
      store->Save();
      if (write(reportFd, &seq, sizeof seq) != sizeof seq) break;
    }
  }
  _exit(0);
}

TEST(PreferenceStoreCrashTest, SavedValuesSurviveSigkill) {
  std::string pattern = ::testing::TempDir() + "prefs-crash-XXXXXX";
  ASSERT_NE(mkdtemp(pattern.data()), nullptr);
  const fs::path dir = pattern;
  const fs::path file = dir / "settings.db";

  const unsigned seed = std::random_device{}();
  SCOPED_TRACE("seed " + std::to_string(seed));
  std::mt19937 random(seed);
  std::uniform_int_distribution<int> delayUs(0, 20000);

  int roundsWithASave = 0;
  for (int round = 0; round < 60; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      close(fds[0]);
      WriteUntilKilled(file, fds[1]);
    }
    close(fds[1]);
    // Every other round waits for a first save, so a loaded machine still kills after saves.
    int32_t lastSaved = 0, reported = 0;
    if (round % 2 == 1 && read(fds[0], &reported, sizeof reported) == sizeof reported)
      lastSaved = reported;
    std::this_thread::sleep_for(std::chrono::microseconds(delayUs(random)));
    kill(child, SIGKILL);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);

    // Everything the child reported is in the pipe; the dead child's end is closed.
    while (read(fds[0], &reported, sizeof reported) == sizeof reported) lastSaved = reported;
    close(fds[0]);
    if (lastSaved > 0) ++roundsWithASave;

    std::vector<std::string> log;
    auto store = OpenPreferenceStore(file, [&log](const std::string& l) { log.push_back(l); });
    ASSERT_THAT(log, ::testing::IsEmpty());
    ASSERT_FALSE(fs::exists(file.string() + ".corrupt-1"));

    // What survived is a whole number of frames: a prefix of the sequence, never a torn frame.
    int32_t seq = store->GetInt("seq");
    ASSERT_GE(seq, lastSaved);
    if (seq > 0) {
      ASSERT_EQ(store->GetString("last"), LastValue(seq));
      ASSERT_EQ(store->Entries().size(), size_t(seq) + 2);
    }
    for (int32_t j = 1; j <= seq; ++j) ASSERT_EQ(store->GetInt("n" + std::to_string(j)), j);
  }
  // The kills must also have landed after saves, or the test proved little.
  EXPECT_GT(roundsWithASave, 10);

  std::error_code ec;
  fs::remove_all(dir, ec);
}

}  // namespace
}  // namespace alefba
