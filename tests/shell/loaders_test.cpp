// Scene changes bound to controls: activity controls by code, lesson buttons, the space loader.
#include <gtest/gtest.h>

#include "engine/anim/animator.h"
#include "engine/text/text.h"
#include "engine/ui/ui_controls.h"
#include "platform/preference_store.h"
#include "shell/level_loader.h"
#include "shell/load_asynchronously.h"
#include "shell/scene_loader.h"
#include "shell/ui_manager.h"
#include "tests/support/game_fixture.h"

namespace alefba {
namespace {

using test_support::GameFixture;
using test_support::TempContent;

// The bar is the progress divided by 0.9, held within 0 and 1: 0.45 / 0.9 = 0.5 and 0.9 fills it.
// A progress of 1 would give about 1.11 and is cut to 1; -0.1 is raised to 0.
TEST(LoadBar, ReadsProgressOverPointNineClamped) {
  struct Case {
    float progress, bar;
  };
  for (Case c : {Case{0, 0}, Case{0.45f, 0.5f}, Case{0.9f, 1}, Case{1, 1}, Case{-0.1f, 0}})
    EXPECT_FLOAT_EQ(LoadBarValue(c.progress), c.bar) << c.progress;
}

// Two controls and one shared loading screen, as an activity scene has them.
const char* kActivity = R"({"objects": [
  {"name": "Camera", "components": [{"type": "Camera", "orthographicSize": 5}]},
  {"name": "Canvas", "components": [{"type": "Canvas"}], "children": [
    {"name": "level loader bk", "rect": {"size": [400, 100]}, "children": [
      {"name": "Bar", "rect": {"size": [300, 20]}, "components": [{"type": "Slider"}]}]},
    {"name": "Own Screen", "active": false, "rect": {"size": [10, 10]}}]},
  {"name": "Pause", "active": true}, {"name": "Play", "active": false},
  {"name": "Anim", "components": [{"type": "Animator", "defaultState": "run",
     "parameters": [{"name": "anim1", "type": "bool", "default": true}, {"name": "anim2", "type": "bool", "default": true},
                    {"name": "anim3", "type": "bool", "default": true}],
     "states": [{"name": "run"}, {"name": "idle"}]}]},
  {"name": "First", "position": [-3, 0], "components": [{"type": "Collider", "size": [1, 1]},
     {"type": "UIManager", "button": 0, "SceneName": "next"}]},
  {"name": "Second", "position": [3, 0], "components": [{"type": "Collider", "size": [1, 1]},
     {"type": "UIManager", "button": 0, "SceneName": "next", "loadingScreen": "Canvas/Own Screen"}]},
  {"name": "Restart", "position": [0, 3], "components": [{"type": "Collider", "size": [1, 1]},
     {"type": "UIManager", "button": 1}]},
  {"name": "Pauser", "position": [0, -3], "components": [{"type": "Collider", "size": [1, 1]},
     {"type": "UIManager", "button": 4, "pouse": "Pause", "playy": "Play", "maindakheli": "Anim"}]}]})";

// Screen pixels with y growing downwards. 720 pixels over 10 world units make 72 per unit, so
// At(0, 3) is {640, 360 - 216} = {640, 144}.
struct Tap {
  float x, y;
};
// World units to screen pixels for a camera of half-height 5 on 1280x720.
Tap At(float wx, float wy) { return {640 + wx * 72, 360 - wy * 72}; }

// A press acts in its own frame; the release follows in the next.
void Down(GameFixture& game, Tap t) {
  game.engine->GetInput().PointerDown({t.x, t.y});
  game.Frame();
}
void Up(GameFixture& game, Tap t) {
  game.engine->GetInput().PointerUp({t.x, t.y});
  game.Frame();
}
// Tests that check the state between press and release call Down and Up themselves; the others use
// this.
void Press(GameFixture& game, Tap t) {
  Down(game, t);
  Up(game, t);
}

// Each test starts from a fresh game that has run one frame of the activity scene, with the
// controls already set up and nothing pressed yet.
class ActivityControls : public ::testing::Test {
 protected:
  void SetUp() override {
    content.WriteScene("activity", kActivity);
    // The scene that First and Second load. It must exist under this name for
    // RunUntilScene("next") to succeed.
    content.WriteScene("next", R"({"objects": [{"name": "Next"}]})");
    game = std::make_unique<GameFixture>(content.Dir());
    // A fatal failure here keeps the test body from running, so the tests can rely on the scene
    // being open.
    ASSERT_TRUE(game->Start("activity"));
    game->Frame();
  }
  // The name must be in the scene, as the result of Object is used without a check.
  UIManager* Control(const char* name) { return game->Object(name)->Get<UIManager>(); }
  // Declared before game and so destroyed after it: the scene files outlive the game that reads
  // them.
  TempContent content;
  std::unique_ptr<GameFixture> game;
};

// The order of objects in kActivity matters here: First stands before Second and Restart, so it is
// the one that gets the shared screen.
TEST_F(ActivityControls, TheFirstControlTakesAndHidesTheSharedScreen) {
  GameObject* shared = game->Object("Canvas/level loader bk");
  // The scene does not mark this screen inactive; it was hidden during start-up.
  EXPECT_FALSE(shared->ActiveSelf());
  EXPECT_EQ(Control("First")->loadingScreen, shared);
  // The slider comes from the screen's first child, Bar, since the scene names no slider for
  // First.
  EXPECT_EQ(Control("First")->slider, shared->Child(0)->Get<Slider>());
  // Started later, the others found nothing and keep what their scene gave them.
  EXPECT_EQ(Control("Second")->loadingScreen, game->Object("Canvas/Own Screen"));
  // Restart names no screen of its own in the scene, so it is left with none.
  EXPECT_EQ(Control("Restart")->loadingScreen, nullptr);
}

TEST_F(ActivityControls, CodeZeroLoadsWithTheSharedScreenShown) {
  // Only the press is sent before the check: the screen must be up in the press frame, without
  // waiting for the release.
  Down(*game, At(-3, 0));
  EXPECT_TRUE(game->Object("Canvas/level loader bk")->ActiveSelf());
  Up(*game, At(-3, 0));
  ASSERT_TRUE(game->RunUntilScene("next"));
}

TEST_F(ActivityControls, ACodeZeroControlWithoutAScreenStillLoads) {
  // Second had its own screen from the scene. Without it the press has nothing to show, yet it
  // must still reach the load.
  Control("Second")->loadingScreen = nullptr;
  Press(*game, At(3, 0));
  ASSERT_TRUE(game->RunUntilScene("next"));
}

TEST_F(ActivityControls, CodeOneRestartsTheSceneAfterAFifthOfASecond) {
  Down(*game, At(0, 3));
  // Time has already moved past the frame that handled the press, so taking off that frame's
  // length gives the moment of the press.
  double pressed = game->engine->Time() - game->engine->DeltaTime();
  // A restart opens a scene of the same name, so the name cannot tell it apart. A new "scene"
  // event can, and the count is taken before any further frame runs.
  size_t before = game->EventsOf("scene").size();
  Up(*game, At(0, 3));
  ASSERT_TRUE(game->RunUntil([&] { return game->EventsOf("scene").size() > before; }, 2));
  EXPECT_EQ(game->engine->ActiveSceneName(), "activity");
  // Two frames of slack around 0.2 s, so about 0.167 to 0.233 s. The last event is the restart,
  // because RunUntil stops as soon as it appears.
  EXPECT_NEAR(game->events.back().time - pressed, 0.2, 2.0 / 60 + 1e-6);
}

// The scene starts Pause shown, Play hidden, the animator in "run" and its three bools true, so
// each check below sees a change. It holds no audio object, and that must not raise an error.
TEST_F(ActivityControls, CodeFourPausesEvenWithoutCarriedAudio) {
  Press(*game, At(0, -3));
  EXPECT_FALSE(game->Object("Pause")->ActiveSelf());
  EXPECT_TRUE(game->Object("Play")->ActiveSelf());
  auto* anim = game->Object("Anim")->Get<Animator>();
  EXPECT_EQ(anim->CurrentState(), "idle");
  for (const char* b : {"anim1", "anim2", "anim3"}) EXPECT_FALSE(anim->GetBool(b)) << b;
  EXPECT_TRUE(game->EventsOf("error").empty());
}

TEST(LevelLoaderTest, APressLoadsLogsAndCountsTheEvent) {
  TempContent content;
  content.WriteScene("menu", R"({"objects": [
    {"name": "Camera", "components": [{"type": "Camera", "orthographicSize": 5}]},
    {"name": "Screen", "active": false, "children": [{"name": "Bar", "components": [{"type": "Slider"}]}]},
    {"name": "Lesson", "components": [{"type": "Collider", "size": [2, 2]},
      {"type": "LevelLoader", "sceneIndex": "lesson1", "loadingScreen": "Screen", "slider": "Screen/Bar", "myEvent": "lesson_1"}]}]})");
  content.WriteScene("lesson1", R"({"objects": []})");
  GameFixture game(content.Dir());
  ASSERT_TRUE(game.Start("menu"));
  game.Frame();
  // Lesson has no position and lies at the world origin, which is the centre of the screen.
  Down(game, At(0, 0));
  EXPECT_TRUE(game.Object("Screen")->ActiveSelf());
  Up(game, At(0, 0));
  EXPECT_NE(game.FirstEvent("log", "clicked Open"), nullptr);
  // Fatal on a mismatch, since the lines below index the first event.
  ASSERT_EQ(game.analytics.events.size(), 1u);
  EXPECT_EQ(game.analytics.events[0].name, "main_menu_game_btn");
  ASSERT_EQ(game.analytics.events[0].params.size(), 1u);
  EXPECT_EQ(game.analytics.events[0].params[0].first, "lesson_1");
  // std::get throws for another alternative, so this checks the parameter's type as well as its
  // value.
  EXPECT_EQ(std::get<long long>(game.analytics.events[0].params[0].second), 1);
  ASSERT_TRUE(game.RunUntilScene("lesson1"));
  EXPECT_FALSE(game.prefs->HasKey("he is in game")) << "a press is not LoadLevel";
}

TEST(LevelLoaderTest, LoadLevelWritesTheIntroFlagOnlyWhenMarked) {
  // Each pass builds its own game, so a flag written in one cannot show up in the other.
  for (bool isintro : {false, true}) {
    TempContent content;
    content.WriteScene("a", std::string(R"({"objects": [
      {"name": "Screen", "active": false, "children": [{"name": "Bar", "components": [{"type": "Slider"}]}]},
      {"name": "L", "components": [{"type": "LevelLoader", "loadingScreen": "Screen", "slider": "Screen/Bar", "isintro": )") +
                                (isintro ? "true" : "false") + "}]}]}");
    content.WriteScene("b", R"({"objects": []})");
    GameFixture game(content.Dir());
    ASSERT_TRUE(game.Start("a"));
    game.Frame();
    game.Object("L")->Get<LevelLoader>()->LoadLevel("b");
    // HasKey is needed beside GetInt: a missing key also reads as 0, so the number alone cannot
    // show that nothing was written.
    EXPECT_EQ(game.prefs->HasKey("he is in game"), isintro);
    EXPECT_EQ(game.prefs->GetInt("he is in game"), isintro ? 1 : 0);
    EXPECT_TRUE(game.RunUntilScene("b"));
  }
}

// The loader has a target scene but neither a screen nor a slider. Start must return false, report
// one error that mentions the slider, and leave the earlier scene active.
TEST(LevelLoaderTest, ALoaderWithoutItsBarIsAnErrorOfItsScene) {
  TempContent content;
  content.WriteScene("ok", R"({"objects": []})");
  content.WriteScene(
      "bad",
      R"({"objects": [{"name": "L", "components": [{"type": "LevelLoader", "sceneIndex": "ok"}]}]})");
  GameFixture game(content.Dir());
  ASSERT_TRUE(game.Start("ok"));
  EXPECT_FALSE(game.Start("bad"));
  ASSERT_EQ(game.EventsOf("error").size(), 1u);
  EXPECT_NE(game.EventsOf("error")[0].text.find("slider"), std::string::npos);
  EXPECT_EQ(game.engine->ActiveSceneName(), "ok");
}

TEST(SceneLoaderTest, SpaceShowsThePulsingWaitTextAndLoadsThreeSecondsLater) {
  TempContent content;
  content.WriteScene(
      "a", R"({"objects": [{"name": "Canvas", "components": [{"type": "Canvas"}], "children": [
      {"name": "Wait", "rect": {"size": [600, 80]}, "components": [{"type": "Text", "color": "#336699"}]}]},
    {"name": "S", "components": [{"type": "SceneLoader", "scene": "b", "loadingText": "Canvas/Wait"}]}]})");
  content.WriteScene("b", R"({"objects": []})");
  GameFixture game(content.Dir());
  ASSERT_TRUE(game.Start("a"));
  // Half a second without input shows that the wait text stays empty until space is pressed.
  game.RunFor(0.5);
  Text* text = game.Object("Canvas/Wait")->Get<Text>();
  EXPECT_TRUE(text->text.empty());
  // Press and release arrive before the same frame, so a very short tap must count too.
  game.engine->GetInput().KeySpace(true);
  game.engine->GetInput().KeySpace(false);
  game.Frame();
  double pressed = game.engine->Time();
  EXPECT_EQ(text->text, "... ﺪﯿﻧﺎﻤﺑ ﺮﻈﺘﻨﻣ ﻪﻈﺤﻟ ﺪﻨﭼ ًﺎﻔﻄﻟ");
  // The string above already holds joined letter forms in display order; shaping it again would
  // spoil it.
  EXPECT_FALSE(text->shape);
  game.RunFor(1.0);
  // The scene's #336699 has a red part of 0x33, and 51 / 255 = 0.2.
  EXPECT_FLOAT_EQ(text->color.r, Color{}.r * 0.2f);  // colour kept, only opacity moves
  ASSERT_TRUE(game.RunUntilScene("b", 10));
  EXPECT_GE(game.FirstEvent("scene", "b")->time - pressed, 3.0);
}

TEST(PingPongTest, RisesForOneSecondAndFallsForTheNext) {
  struct Case {
    double t;
    float v;
  };
  for (Case c :
       {Case{0, 0}, Case{0.25, 0.25f}, Case{1, 1}, Case{1.5, 0.5f}, Case{2, 0}, Case{2.75, 0.75f}})
    EXPECT_NEAR(PingPong(c.t, 1), c.v, 1e-6) << c.t;
}

TEST(PlainLoaders, LoadingWaitsOneAndAHalfSecondsAndGolayoutGoesAtOnce) {
  struct Case {
    const char* kind;
    double wait;
  };
  for (Case c : {Case{"loading", 1.5}, Case{"loadscene", 1.5}, Case{"golayout", 0}}) {
    TempContent content;
    content.WriteScene("a", std::string(R"({"objects": [{"name": "L", "components": [{"type": ")") +
                                c.kind + R"("}]}]})");
    content.WriteScene("b", R"({"objects": []})");
    GameFixture game(content.Dir());
    ASSERT_TRUE(game.Start("a"));
    game.Frame();
    double at = game.engine->Time();
    // Called by name because the component type changes with each case. L lists a single
    // component, so index 0 is the loader.
    game.Object("L")->Components()[0]->Call("go2LevelAsync", std::string("b"));
    ASSERT_TRUE(game.RunUntilScene("b", 5)) << c.kind;
    // One frame of tolerance around wait plus one frame lets the scene open from the wait itself
    // to two frames later: 1.5 to about 1.533 s, or 0 to about 0.033 s for golayout.
    EXPECT_NEAR(game.FirstEvent("scene", "b")->time - at, c.wait + 1.0 / 60, 1.0 / 60 + 1e-6)
        << c.kind;
  }
}

}  // namespace
}  // namespace alefba
