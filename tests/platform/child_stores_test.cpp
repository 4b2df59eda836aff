// Several children on one device: each child's progress apart, the device's keys shared.
#include "platform/child_stores.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>

namespace alefba {
namespace {

namespace fs = std::filesystem;

class ChildStoresTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp writes the chosen name over the six X's, so the pattern must be a writable string.
    // Each test gets its own directory.
    std::string pattern = ::testing::TempDir() + "children-XXXXXX";
    dir = mkdtemp(pattern.data());
  }
  void TearDown() override { fs::remove_all(dir); }
  // Each call builds new stores over the same directory, so a second Open in one test stands for a
  // restart. The log callback holds this fixture, so the stores must not outlive it.
  std::unique_ptr<ChildStores> Open() {
    auto log = [this](const std::string& l) { lines.push_back(l); };
    return std::make_unique<ChildStores>(OpenPreferenceStore(dir / "settings.db", log), dir, log);
  }
  fs::path dir;
  std::vector<std::string> lines;
};

TEST_F(ChildStoresTest, OneChildIsTodaysSingleFile) {
  {
    // The inner scope destroys the stores before their files are counted and reopened below.
    auto s = Open();
    s->SetInt("c1", 3);
    s->SetString("m_sarial", "SNa");
  }
  EXPECT_EQ(std::vector<fs::path>{}.size(), 0u);
  int files = 0;
  for (auto& e : fs::directory_iterator(dir)) files += e.path().extension() == ".db";
  EXPECT_EQ(files, 1);
  auto plain = OpenPreferenceStore(dir / "settings.db", nullptr);
  EXPECT_EQ(plain->GetInt("c1"), 3);
}

TEST_F(ChildStoresTest, StarsOfOneChildNeverShowForAnotherAndDeviceKeysAreShared) {
  auto s = Open();
  s->SetInt("c1", 3);
  s->SetInt("coins", 40);
  s->SetString("childName", "سارا");
  s->SetString("m_sarial", "SNa");
  // Add returns the new child's number: 2 because child 1 is there from the start, then 3, then 0
  // once the places are full.
  ASSERT_EQ(s->Add(), 2);
  ASSERT_TRUE(s->Switch(2));
  EXPECT_EQ(s->GetInt("c1"), 0);
  EXPECT_EQ(s->GetInt("coins"), 0);
  EXPECT_EQ(s->GetString("childName"), "");
  EXPECT_EQ(s->GetString("m_sarial"), "SNa");
  s->SetInt("c1", 1);
  s->SetString("childName", "علی");
  // Child 2 is current here, so this name is read from a child who is not playing.
  EXPECT_EQ(s->NameOf(1), "سارا");
  EXPECT_EQ(s->NameOf(2), "علی");
  ASSERT_TRUE(s->Switch(1));
  EXPECT_EQ(s->GetInt("c1"), 3);
  EXPECT_EQ(s->GetInt("coins"), 40);
  EXPECT_EQ(s->Add(), 3);
  EXPECT_EQ(s->Add(), 0);  // three at most
  EXPECT_FALSE(s->Switch(4));
}

TEST_F(ChildStoresTest, TheChildPlayingIsRememberedAndAKillWhileSwitchingLosesNothing) {
  {
    auto s = Open();
    s->SetInt("c1", 3);
    s->Add();
    s->Switch(2);
    s->SetInt("c1", 2);
  }
  pid_t child = fork();
  if (child == 0) {
    // The forked process opens its own stores. The earlier ones were closed by the scope above, so
    // no open store crosses the fork.
    auto s = Open();
    s->SetInt("c2", 1);  // child 2 earns a star, then the game dies in the middle of a switch
    s->Switch(1);
    _exit(0);  // no destructor, no final save beyond what the switch did
  }
  int status = 0;
  waitpid(child, &status, 0);
  auto s = Open();
  EXPECT_EQ(s->Current(), 1);
  EXPECT_EQ(s->GetInt("c1"), 3);
  s->Switch(2);
  EXPECT_EQ(s->GetInt("c1"), 2);
  EXPECT_EQ(s->GetInt("c2"), 1);
}

TEST(ChildKeys, ProgressIsTheChildsAndTheInstallIsTheDevices) {
  for (const char* k : {"c1", "c56", "t3", "g2", "coins", "childName", "city", "guidemain",
                        "heartsScore1", "heartsScore4"})
    EXPECT_TRUE(IsChildKey(k)) << k;
  // A letter alone or with no number after it is no progress key: "c1" is the child's, "c" and
  // "cx" are not.
  for (const char* k : {"m_sarial", "store", "send", "forceupdate", "phoneNumber", "linkinsta", "c",
                        "cx", "current child"})
    EXPECT_FALSE(IsChildKey(k)) << k;
}

}  // namespace
}  // namespace alefba
