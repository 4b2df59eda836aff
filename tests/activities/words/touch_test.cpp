// The touch answers of the word lessons: the pictures of the second part (`TouchGame`) and the
// animated letters of the catch part (`TouchAnimatedGame`), driven by taps on the page.
#include <gtest/gtest.h>

#include "activities/words/game_manager.h"
#include "activities/words/touch_animated_game.h"
#include "activities/words/touch_game.h"
#include "engine/anim/skeleton.h"
#include "engine/physics/physics.h"
#include "engine/render/sprite.h"
#include "tests/activities/words/word_scene.h"
#include "tests/support/param_name.h"

namespace alefba {
namespace {

using nlohmann::json;
using test_support::WordLesson;
using test_support::WordSceneSpec;

// Pages sit at (1, 2); a child at (x, -2) is at world (x + 1, 0).
Vec2 World(float pageX) { return {pageX + 1, 0}; }

// The picture is two units wide, so neighbours four units apart leave a gap and a tap hits one
// collider only. The object paths are fixed to Part2, so the picture works only as a child of that
// page.
json Picture(const std::string& name, float x, bool right) {
  return {{"name", name},
          {"position", {x, -2}},
          {"components",
           {{{"type", "Sprite"}, {"size", {2, 2}}},
            {{"type", "Collider"}, {"size", {2, 2}}},
            {{"type", "TouchGame"},
             {"trueChoice", right},
             {"gm", "Part2/GameManager"},
             {"mivo", "Mascot"},
             {"floating", "Part2/Floating"},
             {"win", "Sounds/Win"},
             {"lose", "Sounds/Lose"},
             {"TrueVoise", "Sounds/Voice"},
             {"colorToTurnTo", "#00ff00"}}}}};
}

// The letter refers to its own skeleton by the path Part3/ plus its name, so it must be a direct
// child of page 3. Its one animation has no tracks; the tests need the skeleton for its renderer
// switch and not for movement.
json Letter(const std::string& name, float x, bool real) {
  return {{"name", name},
          {"position", {x, -2}},
          {"components",
           {{{"type", "Skeleton"},
             {"animation", "idle"},
             {"animations", {{{"name", "idle"}, {"length", 1}, {"tracks", json::array()}}}}},
            {{"type", "Collider"}, {"size", {2, 2}}},
            {{"type", "TouchAnimatedGame"},
             {"realLetter", real},
             {"gm", "Part3/GameManager"},
             {"letterAnimation", "Part3/" + name},
             {"pop", "Part3/Pop"},
             {"mivo", "Mascot"},
             {"correct", "Part3/Correct"},
             {"win", "Sounds/Win"},
             {"lose", "Sounds/Lose"},
             {"TrueVoise", "Sounds/Voice"}}}}};
}

// The hearts are left at the default of three, which the expected counts in the cases below rely
// on.
WordSceneSpec ChoicePage() {
  WordSceneSpec spec;
  spec.firstPage = 2;
  spec.pages[1].children = {Picture("Right", -4, true), Picture("WrongA", 0, false),
                            Picture("WrongB", 4, false)};
  return spec;
}

// Only one letter is real, so with the default of two pieces a tap on it cannot finish the page,
// and the letter can be watched for as long as needed. A count of 1 makes the same tap the winning
// one. Pop and Correct are shared by both letters.
WordSceneSpec LetterPage(int puzzles = 2) {
  WordSceneSpec spec;
  spec.firstPage = 3;
  spec.pages[2].puzzles = puzzles;
  spec.pages[2].children = {
      Letter("Real", -4, true),
      Letter("Fake", 0, false),
      {{"name", "Pop"},
       {"components",
        {{{"type", "Skeleton"},
          {"animations", {{{"name", "idle"}, {"length", 1}, {"tracks", json::array()}}}}}}}},
      {{"name", "Correct"}, {"active", false}}};
  return spec;
}

// Green equals the colorToTurnTo of the pictures, and white is the colour a picture keeps until it
// is touched.
const Color kWhite{1, 1, 1, 1}, kGreen{0, 1, 0, 1};

// The page offset moves each picture one unit right: R is tapped at world x -3, W at 1 and V at 5.
Vec2 PictureAt(char which) { return World(which == 'R' ? -4 : which == 'W' ? 0 : 4); }

struct ChoiceCase {
  const char* what;
  const char* taps;  // R the right picture, W and V the two wrong ones
  int hearts;
  int losePlays, winPlays;
  bool answered;
  Color right, wrongA;  // the pictures' colours afterwards
};
void PrintTo(const ChoiceCase& c, std::ostream* os) { *os << c.what; }

class ChoiceTest : public ::testing::TestWithParam<ChoiceCase> {};

// Taps are 0.1 s apart, so even four of them end after about 0.4 s. That is before the 1 s delay
// of wins, so the hearts and colours are read while the page is still open.
TEST_P(ChoiceTest, TapsChangeHeartsAndColours) {
  const ChoiceCase& c = GetParam();
  WordLesson lesson(ChoicePage());
  ASSERT_TRUE(lesson.ok);
  for (const char* t = c.taps; *t; ++t) {
    lesson.TapAt(PictureAt(*t));
    lesson.game->RunFor(0.1);
  }
  GameManager& gm = lesson.Page(2);
  EXPECT_EQ(gm.heart, c.hearts);
  EXPECT_EQ(lesson.Plays("Sounds/Lose"), c.losePlays);
  EXPECT_EQ(lesson.Plays("Sounds/Win"), c.winPlays);
  EXPECT_EQ(gm.change2to3, c.answered);
  EXPECT_EQ(lesson.Obj("Part2/Right")->Get<Sprite>()->color, c.right);
  EXPECT_EQ(lesson.Obj("Part2/WrongA")->Get<Sprite>()->color, c.wrongA);
}

// A wrong picture costs a heart each time it is touched, even the same one twice: WWV goes 3, 2,
// 1, 0. A fourth wrong tap still plays the sound but takes nothing. Once the right picture is
// chosen, later taps change neither hearts, sounds nor colours, while a wrong one before it keeps
// its green.
INSTANTIATE_TEST_SUITE_P(
    Taps, ChoiceTest,
    ::testing::Values(
        ChoiceCase{"three_wrong_cost_three", "WWV", 0, 3, 0, false, kWhite, kGreen},
        ChoiceCase{"wrong_at_zero_hearts_stays_at_zero", "WWVW", 0, 4, 0, false, kWhite, kGreen},
        ChoiceCase{"right_once", "R", 3, 0, 1, true, kGreen, kWhite},
        ChoiceCase{"right_twice_counts_once", "RR", 3, 0, 1, true, kGreen, kWhite},
        ChoiceCase{"wrong_after_right_does_nothing", "RW", 3, 0, 1, true, kGreen, kWhite},
        ChoiceCase{"wrong_then_right", "WR", 2, 1, 1, true, kGreen, kGreen}),
    test_support::NameByWhat());

// The second tap comes while the calls of the first are still waiting. If it were accepted, the
// voice would play twice and wins would run again, which the long waits at the end leave time to
// show.
TEST(ChoiceTest, TheRightPictureEndsThePartOnceWithItsDelayedCalls) {
  WordLesson lesson(ChoicePage());
  ASSERT_TRUE(lesson.ok);
  lesson.TapAt(PictureAt('R'));
  GameManager& gm = lesson.Page(2);
  lesson.game->RunFor(0.05);
  EXPECT_TRUE(gm.IsInvoking("wins"));
  lesson.TapAt(PictureAt('R'));  // the second touch of a double tap
  lesson.game->RunFor(0.55);
  EXPECT_TRUE(lesson.Active("Part2/Floating"));
  EXPECT_EQ(lesson.Plays("Sounds/Voice"), 0);
  lesson.game->RunFor(0.1);
  EXPECT_FALSE(lesson.Active("Part2/Floating")) << "hidden 0.7 s after the touch";
  lesson.game->RunFor(0.3);
  EXPECT_EQ(lesson.Plays("Sounds/Voice"), 1) << "spoken 1 s after the touch";
  EXPECT_TRUE(lesson.Active("Part3")) << "wins ran";
  int paid = lesson.Coins();
  EXPECT_GE(paid, 1);
  EXPECT_LE(paid, 2);
  lesson.game->RunFor(4.2);
  EXPECT_FALSE(lesson.Active("Part2"));
  EXPECT_EQ(lesson.Obj("Mascot")->Get<Skeleton>()->CurrentAnimation(), "normal");
  // By now the page is hidden and the mascot is back to normal. Three more seconds give a late
  // repeat the chance to change the mascot, the coins or the voice count.
  lesson.game->RunFor(3);
  EXPECT_EQ(lesson.Obj("Mascot")->Get<Skeleton>()->CurrentAnimation(), "normal")
      << "no second wins";
  EXPECT_EQ(lesson.Coins(), paid);
  EXPECT_EQ(lesson.Plays("Sounds/Voice"), 1);
}

// The checks at 0.9 and 1.05 s enclose the one-second recovery. The collider is checked too, since
// a wrong picture must stay open to another try.
TEST(ChoiceTest, AWrongPictureSaddensTheMascotForASecond) {
  WordLesson lesson(ChoicePage());
  ASSERT_TRUE(lesson.ok);
  Skeleton* mascot = lesson.Obj("Mascot")->Get<Skeleton>();
  lesson.TapAt(PictureAt('W'));
  EXPECT_EQ(mascot->CurrentAnimation(), "sad");
  lesson.game->RunFor(0.9);
  EXPECT_EQ(mascot->CurrentAnimation(), "sad");
  lesson.game->RunFor(0.15);
  EXPECT_EQ(mascot->CurrentAnimation(), "normal");
  EXPECT_TRUE(lesson.Obj("Part2/WrongA")->Get<Collider>()->enabled()) << "it can be touched again";
}

// Both the renderer and the collider must be off. For the first half second after a touch the
// letter is invisible but its collider still works, so it does not count as away yet.
bool Away(const WordLesson& l, const std::string& letter) {
  GameObject* o = l.Obj("Part3/" + letter);
  return !o->Get<Skeleton>()->RendererEnabled() && !o->Get<Collider>()->enabled();
}

// Measured from the tap, the checks fall at about 0.4, 0.55, 1.05, 4.85 and 5 s: collider still
// on, collider and pop off, mascot normal, still away, back.
TEST(LetterTest, AWrongLetterIsBackFiveSecondsLater) {
  WordLesson lesson(LetterPage());
  ASSERT_TRUE(lesson.ok);
  GameObject* fake = lesson.Obj("Part3/Fake");
  Skeleton* pop = lesson.Obj("Part3/Pop")->Get<Skeleton>();
  Skeleton* mascot = lesson.Obj("Mascot")->Get<Skeleton>();
  lesson.TapAt(World(0));
  EXPECT_EQ(lesson.Page(3).heart, 2);
  EXPECT_EQ(lesson.Plays("Sounds/Lose"), 1);
  EXPECT_EQ(mascot->CurrentAnimation(), "sad");
  EXPECT_FALSE(fake->Get<Skeleton>()->RendererEnabled());
  EXPECT_TRUE(pop->RendererEnabled());
  lesson.game->RunFor(0.4);
  EXPECT_TRUE(fake->Get<Collider>()->enabled()) << "the collider goes off after 0.5 s";
  lesson.game->RunFor(0.15);
  EXPECT_FALSE(pop->RendererEnabled());
  EXPECT_TRUE(Away(lesson, "Fake"));
  lesson.game->RunFor(0.5);
  EXPECT_EQ(mascot->CurrentAnimation(), "normal");
  lesson.game->RunFor(3.8);
  EXPECT_TRUE(Away(lesson, "Fake"));
  lesson.game->RunFor(0.15);
  EXPECT_FALSE(Away(lesson, "Fake"));
  EXPECT_TRUE(fake->Get<Skeleton>()->RendererEnabled());
  // A second heart is lost only if the letter forgot its first touch when it returned; being
  // visible again would not prove that.
  lesson.TapAt(World(0));
  EXPECT_EQ(lesson.Page(3).heart, 1) << "touchable again";
}

TEST(LetterTest, TheRealLetterCountsAndNeverComesBack) {
  WordLesson lesson(LetterPage());
  ASSERT_TRUE(lesson.ok);
  Skeleton* mascot = lesson.Obj("Mascot")->Get<Skeleton>();
  lesson.TapAt(World(-4));
  EXPECT_EQ(lesson.Page(3).CurPuzzleCount, 1);
  EXPECT_EQ(lesson.Page(3).heart, 3);
  EXPECT_TRUE(lesson.Active("Part3/Correct"));
  EXPECT_EQ(lesson.Plays("Sounds/Win"), 1);
  EXPECT_EQ(mascot->CurrentAnimation(), "happy");
  lesson.game->RunFor(0.9);
  EXPECT_EQ(lesson.Plays("Sounds/Voice"), 0);
  lesson.game->RunFor(0.15);
  EXPECT_EQ(lesson.Plays("Sounds/Voice"), 1);
  EXPECT_EQ(mascot->CurrentAnimation(), "normal");
  // Twice the five seconds after which a wrong letter returns, so a real letter brought back by
  // the same route would be seen.
  lesson.game->RunFor(10);
  EXPECT_TRUE(Away(lesson, "Real"));
  EXPECT_EQ(lesson.Page(3).CurPuzzleCount, 1);
}

struct DoubleTapCase {
  const char* what;
  float x;
  int count, hearts;
};
void PrintTo(const DoubleTapCase& c, std::ostream* os) { *os << c.what; }

class LetterDoubleTapTest : public ::testing::TestWithParam<DoubleTapCase> {};

// The second tap lands 0.2 s after the first, while the collider is still on and would pass the
// touch along. The letter itself must therefore remember that it was touched; the collider going
// off at 0.5 s is too late to stop a double tap.
TEST_P(LetterDoubleTapTest, CountsOnceBeforeItsColliderGoesOff) {
  const DoubleTapCase& c = GetParam();
  WordLesson lesson(LetterPage());
  ASSERT_TRUE(lesson.ok);
  lesson.TapAt(World(c.x));
  lesson.game->RunFor(0.2);
  // Without this check the test could pass merely because the collider had already gone off.
  ASSERT_TRUE(
      lesson.Obj(std::string("Part3/") + (c.x < -1 ? "Real" : "Fake"))->Get<Collider>()->enabled());
  lesson.TapAt(World(c.x));
  lesson.game->RunFor(0.5);
  EXPECT_EQ(lesson.Page(3).CurPuzzleCount, c.count);
  EXPECT_EQ(lesson.Page(3).heart, c.hearts);
  // The two counts are added so that one check serves both cases: a single tap is answered by a
  // single sound, whichever it is.
  EXPECT_EQ(lesson.Plays("Sounds/Win") + lesson.Plays("Sounds/Lose"), 1);
}

// Starting from three hearts and no pieces, the real letter ends at one piece and three hearts,
// the wrong one at no pieces and two hearts.
INSTANTIATE_TEST_SUITE_P(Letters, LetterDoubleTapTest,
                         ::testing::Values(DoubleTapCase{"real_letter", -4, 1, 3},
                                           DoubleTapCase{"wrong_letter", 0, 0, 2}),
                         test_support::NameByWhat());

// The wrong letter first takes the hearts from 3 to 2, then the real one completes the count of 1.
// The page is won with two hearts, hence the 300, and wins opens part 4 a second later.
TEST(LetterTest, TheRealLetterWinsAOnePiecePage) {
  WordLesson lesson(LetterPage(1));
  ASSERT_TRUE(lesson.ok);
  lesson.TapAt(World(0));
  lesson.TapAt(World(-4));
  lesson.game->RunFor(0.05);
  EXPECT_TRUE(lesson.Page(3).win);
  EXPECT_EQ(lesson.game->prefs->GetInt("heartsScore3"), 300);
  lesson.game->RunFor(1.05);
  EXPECT_TRUE(lesson.Active("Part4"));
}

}  // namespace
}  // namespace alefba
