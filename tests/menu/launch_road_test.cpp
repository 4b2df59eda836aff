// The game's own road from launch to the menu, offline, on a fresh store.
#include <gtest/gtest.h>

#include "engine/ui/ui_controls.h"
#include "shell/parents_gate.h"
#include "tests/support/game_fixture.h"
#include "tests/support/gate_answer.h"

namespace alefba {
namespace {

using test_support::GameFixture;

// The device is set offline before Start, so the whole road from startup through intro and main to
// menu runs without the network.
TEST(LaunchRoad, OfflineTheMenuOpensFiveAndAHalfSecondsAfterMain) {
  GameFixture game;
  game.device.reachability = Reachability::None;
  ASSERT_TRUE(game.Start("startup"));
  ASSERT_TRUE(game.RunUntilScene("intro"));
  ASSERT_TRUE(game.RunUntilScene("main"));
  // The null test comes first, so a missing panel fails the expectation instead of being
  // dereferenced.
  EXPECT_TRUE(game.Object("Canvas/VideoPanel") && !game.Object("Canvas/VideoPanel")->ActiveSelf())
      << "coming through the intro's loader, the opening panel stays hidden";
  ASSERT_TRUE(game.RunUntilScene("menu", 8));
  // The span is measured from scene to scene, not from launch. The tolerance is two frames at 60 a
  // second (about 0.033 s) plus a rounding margin, so 5.52 s passes and 5.6 s fails.
  EXPECT_NEAR(game.SceneTime("menu") - game.SceneTime("main"), 5.5, 2.0 / 60 + 1e-6);
  game.RunFor(3);
  EXPECT_EQ(game.prefs->GetInt("store"), 2);
  EXPECT_TRUE(game.Object("StoreButtons/Bazaar")->ActiveSelf());
  EXPECT_FALSE(game.Object("StoreButtons/GooglePlay")->ActiveSelf());
  // The index is reached only when the expectation fails, which means the list has at least one
  // element.
  EXPECT_TRUE(game.EventsOf("error").empty()) << game.EventsOf("error")[0].text;
}

TEST(LaunchRoad, AStoredUpdateDemandStopsInMainOnTheUpdateBox) {
  GameFixture game;
  game.device.reachability = Reachability::None;
  // Stored before Start so that main finds the demand already there. Being offline, the game has
  // no configuration answer to replace it.
  game.prefs->SetInt("forceupdate", 4);
  ASSERT_TRUE(game.Start("startup"));
  ASSERT_TRUE(game.RunUntilScene("main"));
  // Eight seconds is well past the 5.5 after which main would otherwise have given way to the
  // menu.
  game.RunFor(8);
  EXPECT_EQ(game.engine->ActiveSceneName(), "main");
  EXPECT_TRUE(game.Object("Canvas/UpdateBox")->ActiveSelf());
  // Its buttons: this build's store page once a grown-up has answered the gate, and quitting.
  game.Object("Canvas/UpdateBox/Panel/Update")->Get<Button>()->Click();
  EXPECT_TRUE(game.os.opened.empty());
  auto* gate = game.Object("Canvas/ParentsGate")->Get<ParentsGatePanel>();
  ASSERT_TRUE(gate->IsOpen());
  test_support::AnswerGate(gate);
  EXPECT_EQ(game.os.opened, std::vector<std::string>{"https://cafebazaar.ir/app/ir.alefba.game"});
  game.Object("Canvas/UpdateBox/Panel/Quit")->Get<Button>()->Click();
  EXPECT_EQ(game.EventsOf("quit").size(), 1u);
  EXPECT_TRUE(game.EventsOf("error").empty()) << game.EventsOf("error")[0].text;
}

}  // namespace
}  // namespace alefba

namespace alefba {
namespace {

TEST(LaunchRoad, TheOpeningPanelShowsTheOffersOfTheLastConfiguration) {
  GameFixture game;
  // The offers are stored as the texts "1" and "0", not as integers, just as ApplyStartupConfig
  // writes them.
  game.prefs->SetString("show_gift", "1");
  game.prefs->SetString("show_video", "0");
  ASSERT_TRUE(game.Start("main"));
  game.Frame();
  EXPECT_TRUE(game.Object("Canvas/VideoPanel")->ActiveSelf());
  EXPECT_TRUE(game.Object("Canvas/gift_Btn")->ActiveSelf());
  EXPECT_FALSE(game.Object("Canvas/video_Btn")->ActiveSelf());
  game.Object("Canvas/gift_Btn")->Get<Button>()->Click();
  EXPECT_TRUE(game.Object("Canvas/gift_Btn/GiftBox")->ActiveSelf());
  EXPECT_FALSE(game.Object("Canvas/gift_Btn/GiftBox/Button_gift")->ActiveSelf());
  game.Object("Canvas/gift_Btn/GiftBox")->Get<Button>()->Click();  // a tap on the box closes it
  EXPECT_FALSE(game.Object("Canvas/gift_Btn/GiftBox")->ActiveSelf());
}

}  // namespace
}  // namespace alefba
