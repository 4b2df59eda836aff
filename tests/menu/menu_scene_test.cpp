// The game's own menu scenes: the look by the hour, the greeting and the back key.
#include <gtest/gtest.h>

#include "engine/anim/skeleton.h"
#include "engine/text/text.h"
#include "tests/support/game_fixture.h"

namespace alefba {
namespace {

using test_support::GameFixture;

// One row of the table below: the hour to set on the device and what the scene must show and store
// for it.
struct HourCase {
  int hour;
  const char* greeting;
  const char* look;  // the sky's animation; "" when the scene's own look stays
  const char* stored;
};

TEST(MenuScene, TheHourSetsTheLookTheStoredLookAndTheGreeting) {
  // Greeting and look change at different hours: at 20 the greeting is still the afternoon one
  // while the sky is already "night". At 7 no animation is set and "timeofday" reads back as "".
  for (HourCase c :
       {HourCase{20, "Good Afternoon", "night", "night"}, HourCase{7, "Good Morning", "", ""},
        HourCase{10, "Good Morning", "day", "day"}, HourCase{23, "Good Night", "night", "night"}}) {
    // A fresh game for each hour, so a "timeofday" stored by one case can't reach the next.
    GameFixture game;
    // Set before Start, so the scene finds this hour from its first frame on.
    game.device.hour = c.hour;
    ASSERT_TRUE(game.Start("menu"));
    game.RunFor(0.5);
    auto* sky = game.Object("Sky/SkyCamera/Background")->Get<Skeleton>();
    EXPECT_EQ(sky->CurrentAnimation(), c.look) << c.hour;
    // The Night object must be off for "day" and also for the empty look at 7.
    EXPECT_EQ(game.Object("Sky/SkyCamera/Background/Night")->ActiveSelf(),
              std::string(c.look) == "night")
        << c.hour;
    EXPECT_EQ(game.prefs->GetString("timeofday"), c.stored) << c.hour;
    EXPECT_EQ(game.Object("GreetingText")->Get<Text>()->text, c.greeting) << c.hour;
    // gtest evaluates the streamed message only when the expectation fails, that is when the list
    // has an element, so [0] is never read from an empty list.
    EXPECT_TRUE(game.EventsOf("error").empty()) << game.EventsOf("error")[0].text;
  }
}

TEST(MenuScene, AtNightTheMascotSleeps) {
  GameFixture game;
  game.device.hour = 21;
  ASSERT_TRUE(game.Start("menu"));
  game.RunFor(0.5);
  EXPECT_EQ(game.Object("Mascot")->Get<Skeleton>()->CurrentAnimation(), "idle-night");
  EXPECT_TRUE(game.Object("Mascot/Look/Night")->ActiveSelf());
  EXPECT_FALSE(game.Object("Mascot/Look/Day")->ActiveSelf());
}

TEST(MenuScene, TwoBackPressesQuitOnlyWithinThreeSeconds) {
  for (double gap : {2.9, 3.1}) {
    GameFixture game;
    ASSERT_TRUE(game.Start("menu"));
    game.RunFor(1);
    game.engine->GetInput().KeyBack();
    game.Frame();
    EXPECT_TRUE(game.Object("Canvas/ExitPrompt")->ActiveSelf());
    // The Frame after the first press already used 1/60 s of the gap, so it is taken off here;
    // otherwise the presses would lie one frame further apart than gap says.
    game.RunFor(gap - 1.0 / 60);
    game.engine->GetInput().KeyBack();
    game.Frame();
    game.Frame();
    // At 2.9 s the second press quits; at 3.1 s it counts as a first press again and only brings
    // up the prompt.
    EXPECT_EQ(game.EventsOf("quit").size(), gap < 3 ? 1u : 0u) << gap;
    if (gap > 3)
      EXPECT_TRUE(game.Object("Canvas/ExitPrompt")->ActiveSelf())
          << "shown again by the second press";
  }
}

TEST(MenuScene, TheSecondMenuGoesBackToTheFirst) {
  GameFixture game;
  // Started directly, with no visit to "menu" before it, so the way back can't come from scenes
  // visited earlier.
  ASSERT_TRUE(game.Start("main2"));
  game.RunFor(0.5);
  game.engine->GetInput().KeyBack();
  game.RunFor(0.1);
  EXPECT_EQ(game.engine->ActiveSceneName(), "menu");
}

TEST(MenuScene, LessonsWithoutTheirSceneAreLockedAndTakeNoPress) {
  GameFixture game;
  ASSERT_TRUE(game.Start("menu"));
  game.RunFor(2);
  // Lesson 6 is a word lesson whose scene is still to come.
  game.Tap(game.ScreenOf(game.Object("Lesson6")->WorldPosition()));
  // Checking that nothing happened needs a wait: a scene change or an event that came late would
  // otherwise go unseen.
  game.RunFor(3);
  EXPECT_EQ(game.engine->ActiveSceneName(), "menu");
  EXPECT_TRUE(game.analytics.events.empty());
}

}  // namespace
}  // namespace alefba
