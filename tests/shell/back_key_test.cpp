// The back key: double-press exits on menus, going back on inner screens, the quit control.
#include "shell/back_key.h"

#include <gtest/gtest.h>

#include "tests/support/game_fixture.h"

namespace alefba {
namespace {

using test_support::GameFixture;
using test_support::TempContent;

constexpr const char* kPromptExit = "Back Button pressed for the second time. EXITING.....";
constexpr const char* kPromptTimeUp =
    "Timer finished...Back Button was NOT pressed for the second time within: '3' seconds";

// A screen carrying one back-key behaviour (its JSON given) and an exit prompt, hidden at first.
class BackKeyScreen {
 public:
  // The component's JSON is pasted into the scene as text, so it must be one complete object. A
  // failed start is kept in `ok` instead of being asserted, because one test expects the load to
  // fail.
  explicit BackKeyScreen(const std::string& component, const std::string& name = "screen") {
    content.WriteScene(name, R"({"objects": [{"name": "Prompt", "active": false},
      {"name": "Keys", "components": [)" +
                                 component + "]}]}");
    // Empty scenes stand in for the places a back key may lead to. The scene under test is
    // skipped, or its file would be overwritten by an empty one.
    for (const char* other : {"main2", "home", "menu", "screen", "other screen"})
      if (name != other) content.WriteScene(other, R"({"objects": []})");
    game = std::make_unique<GameFixture>(content.Dir());
    ok = game->Start(name);
    // One frame runs before the test begins, so a press comes after the scene's first frame.
    if (ok) game->Frame();
  }
  // The key is queued before the frame that handles it, so its effect can be checked as soon as
  // this returns.
  void PressBack() {
    game->engine->GetInput().KeyBack();
    game->Frame();
  }
  // Runs frames until the next frame would start `seconds` after the frame that began at `from`.
  void RunUntil(double from, double seconds) {
    while (game->engine->Time() < from + seconds - 1e-6) game->Frame();
  }
  bool PromptShown() const { return game->Object("Prompt")->ActiveSelf(); }
  bool Quit() const { return game->engine->QuitRequested(); }

  // Members are destroyed in reverse order, so the game goes before the content whose directory it
  // was given.
  TempContent content;
  std::unique_ptr<GameFixture> game;
  bool ok = false;
};

const char* kClickAgain = R"({"type": "ClickAgainForExit", "quitobject": "Prompt"})";
const char* kBackForMain = R"({"type": "backformain", "quitobject": "Prompt"})";

TEST(DoublePressExit, OnePressShowsThePromptForThreeSecondsOfFrameTime) {
  for (const char* component : {kClickAgain, kBackForMain}) {
    SCOPED_TRACE(component);
    BackKeyScreen screen(component);
    ASSERT_TRUE(screen.ok);
    // Read before PressBack, so this is the start of the frame that handles the press, the moment
    // from which the three seconds count.
    double pressed = screen.game->engine->Time();
    screen.PressBack();
    EXPECT_TRUE(screen.PromptShown());
    // 2.95 s and 3.1 s bracket the limit with a few frames to spare on either side.
    screen.RunUntil(pressed, 2.95);
    EXPECT_TRUE(screen.PromptShown());
    screen.RunUntil(pressed, 3.1);
    EXPECT_FALSE(screen.PromptShown());
    // One more second shows that the expired wait has no late effect: hiding the prompt must not
    // end in a quit.
    screen.game->RunFor(1);
    EXPECT_FALSE(screen.Quit());
    EXPECT_EQ(screen.game->os.quits, 0);
  }
}

TEST(DoublePressExit, ASecondPressQuitsOnlyWithinThreeSeconds) {
  struct Case {
    const char* component;
    double gap;  // seconds between the frames of the two presses
    bool quits;
  };
  const double frame = 1.0 / 60;
  // At 60 frames a second the gaps are 1, 174 and 186 frames, around a limit of 180. The one-frame
  // gap puts the two presses in neighbouring frames.
  for (Case c : {Case{kClickAgain, frame, true}, Case{kClickAgain, 2.9, true},
                 Case{kClickAgain, 3.1, false}, Case{kBackForMain, frame, true},
                 Case{kBackForMain, 2.9, true}, Case{kBackForMain, 3.1, false}}) {
    SCOPED_TRACE(std::string(c.component) + " gap " + std::to_string(c.gap));
    BackKeyScreen screen(c.component);
    ASSERT_TRUE(screen.ok);
    double first = screen.game->engine->Time();
    screen.PressBack();
    // For the one-frame gap this runs nothing more, since PressBack has already moved the time on
    // by a frame.
    screen.RunUntil(first, c.gap);
    // Past the 3 s the prompt went away, and the late press brings it back.
    EXPECT_EQ(screen.PromptShown(), c.quits);
    // The late press counts as a first press again: it shows the prompt and does not quit.
    screen.PressBack();
    EXPECT_TRUE(screen.PromptShown());
    EXPECT_EQ(screen.Quit(), c.quits);
    EXPECT_EQ(screen.game->os.quits > 0, c.quits);
    EXPECT_EQ(screen.game->EventsOf("quit").size(), c.quits ? 1u : 0u);
  }
}

// The two endings exclude each other, so each half also checks that the other's message is
// missing.
TEST(DoublePressExit, ClickAgainLogsHowTheWaitEnded) {
  {
    BackKeyScreen screen(kClickAgain);
    ASSERT_TRUE(screen.ok);
    screen.PressBack();
    screen.PressBack();
    EXPECT_NE(screen.game->FirstEvent("log", kPromptExit), nullptr);
    EXPECT_EQ(screen.game->FirstEvent("log", kPromptTimeUp), nullptr);
  }
  {
    BackKeyScreen screen(kClickAgain);
    ASSERT_TRUE(screen.ok);
    screen.PressBack();
    screen.game->RunFor(3.2);
    EXPECT_NE(screen.game->FirstEvent("log", kPromptTimeUp), nullptr);
    EXPECT_EQ(screen.game->FirstEvent("log", kPromptExit), nullptr);
  }
}

TEST(DoublePressExit, MainMenuIsArmedOnlyWhileThePromptShows) {
  BackKeyScreen screen(kBackForMain);
  ASSERT_TRUE(screen.ok);
  // iQuit is read directly because it tells the armed state apart from the prompt's visibility.
  auto* keys = screen.game->Object("Keys")->Get<backformain>();
  EXPECT_FALSE(keys->iQuit);
  double pressed = screen.game->engine->Time();
  screen.PressBack();
  EXPECT_TRUE(keys->iQuit);
  EXPECT_FALSE(screen.Quit()) << "the arming press must not quit";
  screen.RunUntil(pressed, 3.05);
  EXPECT_FALSE(keys->iQuit);
}

TEST(BackToScene, APressOrTheBackOperationOpensTheConfiguredScene) {
  struct Case {
    const char* screenName;
    std::string component;
    const char* opens;
  };
  // bk2 has no scene setting and leads to main2 whichever screen it sits on, hence its two rows.
  // The other two open the scene named in their JSON.
  for (const Case& c : {Case{"screen", R"({"type": "BackAndroid", "MySceneName": "home"})", "home"},
                        Case{"screen", R"({"type": "bk", "sceneName": "menu"})", "menu"},
                        Case{"screen", R"({"type": "bk2"})", "main2"},
                        Case{"other screen", R"({"type": "bk2"})", "main2"}}) {
    SCOPED_TRACE(c.component);
    BackKeyScreen screen(c.component, c.screenName);
    ASSERT_TRUE(screen.ok);
    screen.game->RunFor(0.5);
    EXPECT_EQ(screen.game->engine->ActiveSceneName(), c.screenName) << "no press, no change";
    screen.PressBack();
    EXPECT_EQ(screen.game->engine->ActiveSceneName(), c.opens);
    EXPECT_FALSE(screen.Quit());

    // An on-screen back control goes the same way.
    BackKeyScreen control(c.component, c.screenName);
    ASSERT_TRUE(control.ok);
    // "Keys" carries a single component, so index 0 is the one under test. Calling by name spares
    // the test from naming three different types.
    ASSERT_TRUE(control.game->Object("Keys")->Components()[0]->Call("Back"));
    control.game->Frame();
    EXPECT_EQ(control.game->engine->ActiveSceneName(), c.opens);
  }
}

TEST(QuitControl, ExitQuitsAndTheBackKeyDoesNothing) {
  BackKeyScreen screen(R"({"type": "exitapp"})");
  ASSERT_TRUE(screen.ok);
  // Two presses in a row would quit on a double-press screen, so they show that this component
  // ignores the key altogether.
  screen.PressBack();
  screen.PressBack();
  EXPECT_FALSE(screen.Quit());
  EXPECT_EQ(screen.game->engine->ActiveSceneName(), "screen");
  // Controls reach it by its operation's name.
  EXPECT_TRUE(screen.game->Object("Keys")->Get<exitapp>()->Call("exit"));
  EXPECT_TRUE(screen.Quit());
  EXPECT_EQ(screen.game->os.quits, 1);
}

TEST(BackKeyScenes, AMissingSettingFailsTheLoadNamingIt) {
  struct Case {
    const char* component;
    const char* mentions;
  };
  for (Case c : {Case{R"({"type": "ClickAgainForExit"})", "quitobject"},
                 Case{R"({"type": "backformain"})", "quitobject"},
                 Case{R"({"type": "BackAndroid"})", "MySceneName"},
                 Case{R"({"type": "bk"})", "sceneName"}}) {
    SCOPED_TRACE(c.component);
    BackKeyScreen screen(c.component);
    EXPECT_FALSE(screen.ok);
    auto errors = screen.game->EventsOf("error");
    // Exactly one error is expected, so a missing setting must not set off further messages.
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].text.find(c.mentions), std::string::npos) << errors[0].text;
  }
}

}  // namespace
}  // namespace alefba
