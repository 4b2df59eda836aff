// The shipped lesson menu: locked lessons answer a tap, open ones still open, and the hint hand
// points at an open lesson.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string>

#include "engine/physics/physics.h"
#include "shell/level_gate.h"
#include "tests/support/game_fixture.h"

namespace alefba {
namespace {

using test_support::GameFixture;

bool Released(int lesson) {
  return std::filesystem::exists(GameFixture::GameContentDir() / "scenes" /
                                 (std::to_string(lesson) + ".json"));
}

int FirstLesson(bool released) {
  for (int n = 1; n <= 28; ++n)
    if (Released(n) == released) return n;
  return 0;
}

TEST(ShippedMenu, ALockedLessonWobblesAndAnswersWithASoundAndOpensNothing) {
  // On a fresh store only lesson 1 is open; a lesson without its scene yet is locked as well.
  int locked = FirstLesson(false);
  if (!locked) locked = 2;
  GameFixture game;
  game.device.reachability = Reachability::None;
  ASSERT_TRUE(game.Start("menu"));
  game.RunFor(0.5);
  std::string name = "Lesson" + std::to_string(locked);
  EXPECT_TRUE(game.Object(name + "/Body/Locked")->ActiveSelf()) << "the padlock and the light veil";
  game.events.clear();
  game.Tap(game.ScreenOf(game.Object(name)->WorldPosition()));
  float wobble = 0;
  for (int frame = 0; frame < 30; ++frame) {
    game.Frame();
    wobble = std::max(wobble, std::abs(game.Object(name + "/Body")->transform.rotation));
  }
  EXPECT_NE(game.FirstEvent("sound", "sounds/locked.ogg"), nullptr);
  EXPECT_EQ(game.FirstEvent("sound", "sounds/cloud.ogg"), nullptr) << "no lesson opens";
  EXPECT_GT(wobble, 5.f) << "it wobbles";
  game.RunFor(3);
  EXPECT_EQ(game.engine->ActiveSceneName(), "menu");
  EXPECT_NEAR(game.Object(name + "/Body")->transform.rotation, 0, 1e-3) << "and settles";
}

TEST(ShippedMenu, TheHintHandPointsAtTheFirstOpenLesson) {
  GameFixture game;
  game.device.reachability = Reachability::None;
  ASSERT_TRUE(game.Start("menu"));
  game.RunFor(3);
  GameObject* hand = game.Object("Hand");
  int open = FirstLesson(true);
  if (!open) {
    EXPECT_FALSE(hand->ActiveSelf()) << "no open lesson, no hand";
    return;
  }
  ASSERT_TRUE(hand->ActiveSelf());
  // The fingertip, at the top of the 1-unit hand, is on the lesson and nearer it than any other.
  Vec2 tip = hand->WorldPosition() + Vec2{0, 0.45f};
  Vec2 lesson = game.Object("Lesson" + std::to_string(open))->WorldPosition();
  EXPECT_LT(std::abs(tip.x - lesson.x), 0.72f);
  EXPECT_LT(std::abs(tip.y - lesson.y), 0.72f);
  for (int n = 1; n <= 28; ++n) {
    if (n == open) continue;
    Vec2 other = game.Object("Lesson" + std::to_string(n))->WorldPosition();
    EXPECT_GT((tip - other).Length(), (tip - lesson).Length()) << n;
  }
}

}  // namespace
}  // namespace alefba
