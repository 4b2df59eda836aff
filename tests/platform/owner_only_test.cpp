// The settings store and the analytics queue are the family's own: what the game makes for them
// is readable by its owner alone, and what was there before keeps its mode.
#include "platform/owner_only.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "platform/preference_store.h"
#include "platform/queued_analytics.h"

namespace alefba {
namespace {

namespace fs = std::filesystem;

unsigned Mode(const fs::path& p) {
  struct stat st {};
  return ::stat(p.c_str(), &st) == 0 ? st.st_mode & 0777 : 0;
}

struct TempDir {
  TempDir() : dir(fs::temp_directory_path() / ("alefba_owner_" + std::to_string(::getpid()))) {
    fs::remove_all(dir);
    fs::create_directories(dir);
    fs::permissions(dir, fs::perms(0755));
  }
  ~TempDir() { fs::remove_all(dir); }
  fs::path dir;
};

TEST(OwnersFiles, WhatTheGameMakesIsTheOwnersAloneWhatWasThereKeepsItsMode) {
  TempDir t;
  const mode_t before = ::umask(022);  // a usual desktop umask, which leaves files world-readable
  {
    auto store = OpenPreferenceStore(t.dir / "data" / "child" / "settings.db", {});
    ASSERT_TRUE(store);
    store->SetInt("c1", 3);
    store->Save();
  }
  {
    AnalyticsQueueOptions o;
    o.file = t.dir / "data" / "analytics.db";
    o.startSender = false;
    QueuedAnalytics queue(o);
  }
  fs::create_directories(t.dir / "given");
  fs::permissions(t.dir / "given", fs::perms(0755));
  std::ofstream(t.dir / "given" / "settings.db").close();
  fs::permissions(t.dir / "given" / "settings.db", fs::perms(0644));
  { auto store = OpenPreferenceStore(t.dir / "given" / "settings.db", {}); }
  ::umask(before);

  EXPECT_EQ(Mode(t.dir / "data"), 0700u);
  EXPECT_EQ(Mode(t.dir / "data" / "child"), 0700u);
  EXPECT_EQ(Mode(t.dir / "data" / "child" / "settings.db"), 0600u);
  EXPECT_EQ(Mode(t.dir / "data" / "analytics.db"), 0600u);
  EXPECT_EQ(Mode(t.dir), 0755u) << "a folder that was there keeps its mode";
  EXPECT_EQ(Mode(t.dir / "given"), 0755u);
  EXPECT_EQ(Mode(t.dir / "given" / "settings.db"), 0644u) << "a file that was there keeps its mode";
}

}  // namespace
}  // namespace alefba
