// Several children on one device, on the game's own "main" and menu scenes: who is playing is
// shown only when there is more than one child, and switching waits for the parents' gate.
#include "menu/child_picker.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "engine/text/text.h"
#include "platform/child_stores.h"
#include "shell/parents_gate.h"
#include "tests/support/game_fixture.h"
#include "tests/support/gate_answer.h"

namespace alefba {
namespace {

using test_support::GameFixture;
namespace fs = std::filesystem;

// Runs the game's scenes against real child stores kept in a temporary folder of each test's own.
// A test calls Make first, since game and stores are null until then, then starts a scene,
// advances it by frames or seconds, and compares what the scene shows with what the stores hold.
class ChildPickerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp overwrites the X's in place, so the pattern has to be a writable string that
    // outlives the call.
    std::string pattern = (fs::temp_directory_path() / "alefba-picker-XXXXXX").string();
    dir = mkdtemp(pattern.data());
  }
  void TearDown() override {
    // The game holds the stores, whose database lives in this folder, so it goes before the folder
    // is deleted.
    game.reset();
    fs::remove_all(dir);
  }
  // The device's stores with `names.size()` children, child 1 playing; child 1 has 3 stars on
  // lesson 1, the others none.
  void Make(const std::vector<std::string>& names) {
    auto stores = std::make_unique<ChildStores>(OpenPreferenceStore(dir / "settings.db", nullptr),
                                                dir, nullptr);
    stores->SetInt("he is in game", 1);  // came from the intro: no opening video panel
    for (size_t i = 0; i < names.size(); ++i) {
      // The first name goes to the child already current. Each later one is added and switched to
      // first, because SetString writes to the current child.
      if (i > 0) stores->Switch(stores->Add());
      stores->SetString("childName", names[i]);
      if (i == 0) stores->SetInt("c1", 3);
    }
    // The loop leaves the last child added as the current one.
    stores->Switch(1);
    // Ownership moves to the game on the next line, so this plain pointer is valid only while the
    // game keeps the stores.
    this->stores = stores.get();
    game = std::make_unique<GameFixture>(GameFixture::GameContentDir(), std::move(stores));
  }
  std::string Name(int n) {
    return game->Object("Canvas/Children/C" + std::to_string(n) + "/Name")->Get<Text>()->text;
  }
  // An object that does not exist counts as not shown, the same as an inactive one.
  bool Shown(const std::string& path) {
    return game->Object(path) && game->Object(path)->ActiveInHierarchy();
  }
  // Counts openings, which tells a reopened scene from one that simply stayed active.
  int Starts(const std::string& scene) {
    int n = 0;
    for (const auto& e : game->EventsOf("scene")) n += e.text == scene;
    return n;
  }
  ParentsGatePanel* Gate() { return game->Object("Canvas/ParentsGate")->Get<ParentsGatePanel>(); }

  fs::path dir;
  ChildStores* stores = nullptr;
  std::unique_ptr<GameFixture> game;
};

TEST_F(ChildPickerTest, OneChildSeesNoPickerAndTheMenuOpensAsBefore) {
  Make({"سارا"});
  ASSERT_TRUE(game->Start("main"));
  game->Frame();
  EXPECT_FALSE(Shown("Canvas/Children"));
  ASSERT_TRUE(game->RunUntilScene("menu", 7));
  EXPECT_NEAR(game->SceneTime("menu"), 5.5, 0.1);
  int files = 0;
  // The extension must be exactly ".db", so a side file such as "settings.db-wal" is not counted.
  for (auto& e : fs::directory_iterator(dir)) files += e.path().extension() == ".db";
  EXPECT_EQ(files, 1) << "one child keeps the one store file";
}

TEST_F(ChildPickerTest, TwoChildrenShowNamesAndPicturesAndASwitchWaitsForTheParentsGate) {
  Make({"سارا", ""});
  ASSERT_TRUE(game->Start("main"));
  game->Frame();
  ASSERT_TRUE(Shown("Canvas/Children"));
  EXPECT_EQ(Name(1), "سارا");
  EXPECT_EQ(Name(2), "کودک ۲");  // no name given yet
  EXPECT_TRUE(Shown("Canvas/Children/C2/Picture"));
  EXPECT_FALSE(Shown("Canvas/Children/C3"));
  EXPECT_TRUE(Shown("Canvas/Children/C1/Mark"));
  EXPECT_FALSE(Shown("Canvas/Children/C2/Mark"));

  // With one child the menu opens at about 5.5 s. Asking at 5 s and running 3 more passes that
  // moment, so still being in "main" shows that the open gate holds the menu back.
  game->RunFor(5.0);
  game->Object("Canvas/Children/C2")->Get<ParentsGate>()->Ask();
  EXPECT_EQ(stores->Current(), 1) << "nothing changes before a grown-up answers";
  game->RunFor(3.0);
  EXPECT_EQ(game->engine->ActiveSceneName(), "main") << "the menu waits while the gate is open";
  test_support::AnswerGate(Gate());
  EXPECT_EQ(stores->Current(), 2);
  EXPECT_TRUE(Shown("Canvas/Children/C2/Mark"));
  ASSERT_TRUE(game->RunUntilScene("menu", 2));
  // The read goes to the current child, now 2, while Make gave the 3 stars to child 1.
  EXPECT_EQ(stores->GetInt("c1"), 0) << "the first child's stars are not the second's";
}

TEST_F(ChildPickerTest, AWrongAnswerClosesTheGateWithoutASwitchAndTheMenuOpens) {
  Make({"سارا", "علی"});
  ASSERT_TRUE(game->Start("main"));
  game->Frame();
  game->Object("Canvas/Children/C2")->Get<ParentsGate>()->Ask();
  test_support::AnswerGate(Gate(), false);
  game->RunFor(4);
  EXPECT_FALSE(Gate()->IsOpen());
  ASSERT_TRUE(game->RunUntilScene("menu", 7));
  EXPECT_EQ(stores->Current(), 1);
  EXPECT_EQ(stores->GetInt("c1"), 3);
}

TEST_F(ChildPickerTest, TheProfileBoxAddsABrotherOrSisterAndTheMenuShowsTheirOwnProgress) {
  Make({"سارا"});
  ASSERT_TRUE(game->Start("menu"));
  game->Frame();
  EXPECT_TRUE(game->Object("Canvas/UserBox/Summary/AddChild")->ActiveSelf());
  game->Object("Children")->Get<ChildPicker>()->AddChild();
  EXPECT_EQ(stores->Count(), 2);
  EXPECT_EQ(stores->Current(), 2);
  EXPECT_EQ(stores->GetString("childName"), "");
  // Start accounts for the first opening, so a count of 2 means the menu was opened anew.
  ASSERT_TRUE(game->RunUntil([&] { return Starts("menu") == 2; }, 5))
      << "the menu opens again for the new child";
  // A third fills the device: the button goes.
  game->Object("Children")->Get<ChildPicker>()->AddChild();
  ASSERT_TRUE(game->RunUntil([&] { return Starts("menu") == 3; }, 5));
  game->Frame();
  ASSERT_EQ(stores->Count(), 3);
  EXPECT_FALSE(game->Object("Canvas/UserBox/Summary/AddChild")->ActiveSelf());
}

}  // namespace
}  // namespace alefba
