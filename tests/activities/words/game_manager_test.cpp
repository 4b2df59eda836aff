// The word lesson's page manager: when each part is decided, the heart scores it stores, the
// coins a won part pays (once per visit, before the result panel reads them in part 4), the
// loss display, the hand-over to the next page and the level timer calls of the last part.
#include "activities/words/game_manager.h"

#include <gtest/gtest.h>

#include "engine/anim/animator.h"
#include "engine/anim/skeleton.h"
#include "engine/text/persian_digits.h"
#include "engine/text/text.h"
#include "scoring/sprite_text.h"
#include "scoring/timer.h"
#include "tests/activities/words/word_scene.h"
#include "tests/support/param_name.h"

namespace alefba {
namespace {

using test_support::WordLesson;
using test_support::WordSceneSpec;

// Pages count from 1 and the array from 0: OnPage(4, 3) opens page 4 and sets the hearts of
// pages[3] to 3. n must be 1 to 4; the other pages keep the values the spec starts with.
WordSceneSpec OnPage(int n, int hearts, int puzzles = 3) {
  WordSceneSpec spec;
  spec.firstPage = n;
  spec.pages[n - 1].hearts = hearts;
  spec.pages[n - 1].puzzles = puzzles;
  return spec;
}

// Solves the page's pieces as its pieces would and runs until the page is decided.
double Solve(WordLesson& lesson, int n, int count = -1) {
  // Writes the count straight into the manager, with no pieces dragged. A negative count stands
  // for exactly as many as the page needs; a larger one tries an overshoot.
  GameManager& gm = lesson.Page(n);
  gm.CurPuzzleCount = count < 0 ? gm.PuzzleCount : count;
  // The page notices the count in a later step of its own, hence the wait. EXPECT is used because
  // ASSERT can't stand in a function that returns a value. The time returned is that of the
  // decision, from which the callers' delays run.
  EXPECT_TRUE(lesson.FramesUntil([&] { return gm.win; }, 0.5)) << "page " << n << " is not decided";
  return lesson.game->engine->Time();
}

// True only when all five signs hold together: the loss sound on, three objects off and the replay
// button's animator set. False therefore means that at least one is missing, not that none of them
// shows.
bool LossShown(const WordLesson& l, int n) {
  std::string p = "Part" + std::to_string(n) + "/";
  return l.Active(p + "LoseSound") && !l.Active(p + "BackSnd") && !l.Active(p + "Floating") &&
         !l.Active(p + "Kamrang") && l.Obj(p + "Replay")->Get<Animator>()->GetBool("anim");
}

TEST(WordPageTest, PartOneWithThreeHeartsScores500AndPaysOneSecondLater) {
  WordLesson lesson(OnPage(1, 3));
  ASSERT_TRUE(lesson.ok);
  // One short of the three pieces: half a second of steps must neither decide the page nor store a
  // score.
  lesson.Page(1).CurPuzzleCount = 2;
  lesson.game->RunFor(0.5);
  EXPECT_FALSE(lesson.Page(1).win) << "two pieces of three";
  EXPECT_FALSE(lesson.game->prefs->HasKey("heartsScore1"));
  Solve(lesson, 1);
  EXPECT_EQ(lesson.game->prefs->GetInt("heartsScore1"), 500);
  EXPECT_EQ(lesson.Coins(), 0);
  // 0.95 s and then 0.1 s close in on the 1 s delay: nothing is paid at 0.95 s, and the coins are
  // there at 1.05 s.
  lesson.game->RunFor(0.95);
  EXPECT_EQ(lesson.Coins(), 0) << "paid by wins, 1 s after the decision";
  lesson.game->RunFor(0.1);
  // An award is 1 or 2 coins, so the tests check a range and not one number.
  EXPECT_GE(lesson.Coins(), 1);
  EXPECT_LE(lesson.Coins(), 2);
  EXPECT_FALSE(LossShown(lesson, 1));
}

TEST(WordPageTest, WinsHandsOverToTheNextPage) {
  WordLesson lesson(OnPage(1, 3));
  ASSERT_TRUE(lesson.ok);
  lesson.game->RunFor(1.05);
  EXPECT_TRUE(lesson.Active("Part1/Kalame")) << "the word comes 1 s after the page opens";
  EXPECT_TRUE(lesson.Active("Part1/BackSnd"));
  EXPECT_TRUE(lesson.Active("Part1/ReplayButton"));
  Solve(lesson, 1);
  // From here the times add up from the decision, with wins at 1 s: this step ends at 1.05 s, the
  // next ones at 1.55, 2.3, 4.9 and 5.1 s. Changing one run shifts all the checks after it.
  lesson.game->RunFor(1.05);
  EXPECT_TRUE(lesson.Active("Part2"));
  EXPECT_TRUE(lesson.Active("Part1/Cheer"));
  EXPECT_FALSE(lesson.Active("Part1/Word"));
  EXPECT_FALSE(lesson.Active("Part1/FadeHeart"));
  EXPECT_FALSE(lesson.Active("Part1/FadeHeartCounter"));
  EXPECT_FALSE(lesson.Active("Part1/Floating")) << "the floating word comes back only in part 3";
  EXPECT_EQ(lesson.Obj("Mascot")->Get<Skeleton>()->CurrentAnimation(), "win");
  // Still off just after wins and on half a second later, so the change animation has a delay of
  // its own.
  auto* change = lesson.Obj("ChangeAnim")->Get<Animator>();
  EXPECT_FALSE(change->GetBool("anim1"));
  lesson.game->RunFor(0.5);
  EXPECT_TRUE(change->GetBool("anim1"));
  EXPECT_FALSE(lesson.Active("Part1/Maani"));
  lesson.game->RunFor(0.75);
  EXPECT_TRUE(lesson.Active("Part1/Maani")) << "the meaning 1.2 s after wins";
  // Ends 3.9 s after wins, just before the old page is hidden; the 0.2 s that follow go past the 4
  // s.
  lesson.game->RunFor(2.6);
  EXPECT_TRUE(lesson.Active("Part1"));
  lesson.game->RunFor(0.2);
  EXPECT_FALSE(lesson.Active("Part1")) << "hidden 4 s after wins";
  EXPECT_TRUE(lesson.Active("Part2"));
  EXPECT_EQ(lesson.Obj("Mascot")->Get<Skeleton>()->CurrentAnimation(), "normal");
}

TEST(WordPageTest, PartOneAtZeroHeartsShowsTheLossAndStillWins) {
  WordLesson lesson(OnPage(1, 0));
  ASSERT_TRUE(lesson.ok);
  // Gives the page time to act on its zero hearts while it is still undecided. Part 2 would show
  // its loss here, as it is scored at every step.
  lesson.game->RunFor(0.2);
  EXPECT_FALSE(LossShown(lesson, 1)) << "part 1 shows its loss only when decided";
  Solve(lesson, 1);
  EXPECT_TRUE(LossShown(lesson, 1));
  EXPECT_FALSE(lesson.Active("Part1/Word"));
  // HasKey proves that a 0 was really written; the number alone could not be told from a score
  // that was never stored.
  EXPECT_TRUE(lesson.game->prefs->HasKey("heartsScore1"));
  EXPECT_EQ(lesson.game->prefs->GetInt("heartsScore1"), 0);
  lesson.game->RunFor(1.05);
  EXPECT_GE(lesson.Coins(), 1) << "a loss does not cancel wins";
  EXPECT_TRUE(lesson.Active("Part2"));
}

TEST(WordPageTest, APartIsDecidedOnceEachTimeItsPageIsShown) {
  WordLesson lesson(OnPage(1, 3));
  ASSERT_TRUE(lesson.ok);
  Solve(lesson, 1);
  // The decision, 1 s until wins, 4 s until the page is hidden, and 0.2 s to spare.
  lesson.game->RunFor(5.2);
  ASSERT_FALSE(lesson.Active("Part1")) << "hidden 1 s + 4 s after the decision";
  int paid = lesson.Coins();
  ASSERT_GE(paid, 1);
  // A score of 7 is none that the hearts can give, so finding 500 later proves that the second
  // decision wrote it anew.
  lesson.game->prefs->SetInt("heartsScore1", 7);

  // Showing the page again clears its decision but not the memory of having paid: win starts as
  // false while Paid() stays true.
  lesson.Obj("Part1")->SetActive(true);
  EXPECT_FALSE(lesson.Page(1).win) << "shown again, the page starts undecided";
  Solve(lesson, 1);
  EXPECT_EQ(lesson.game->prefs->GetInt("heartsScore1"), 500) << "decided again";
  lesson.game->RunFor(1.1);
  EXPECT_EQ(lesson.Coins(), paid) << "a solved page pays once per visit of the scene";
  EXPECT_TRUE(lesson.Active("Part1/Cheer")) << "the rest of the win plays as before";
  EXPECT_TRUE(lesson.Page(1).Paid());
}

TEST(WordPageTest, APieceCountThatOvershootsStillWins) {
  // Part 2 is left out because it is won by its choice and not by a piece count.
  for (int part : {1, 3, 4}) {
    SCOPED_TRACE("part " + std::to_string(part));
    WordLesson lesson(OnPage(part, 2));
    ASSERT_TRUE(lesson.ok);
    // Five pieces where three are needed: the page must compare with "at least", for a test on
    // equality would never be met once the count has passed 3.
    Solve(lesson, part, 5);
    lesson.game->RunFor(part == 4 ? 3.6 : 1.1);
    EXPECT_GE(lesson.Coins(), 1);
  }
}

struct ScoreCase {
  const char* what;
  int part;
  int hearts;  // as the pieces left them, maybe below 0
  int score;   // -1: nothing stored
  bool loss;
};
void PrintTo(const ScoreCase& c, std::ostream* os) { *os << c.what; }

class HeartScoreTest : public ::testing::TestWithParam<ScoreCase> {};

// Sets the hearts, lets the part be decided and then checks the stored score, the loss display,
// the other parts' keys and the heart text in one go.
TEST_P(HeartScoreTest, StoredWhenThePartIsDecided) {
  const ScoreCase& c = GetParam();
  WordLesson lesson(OnPage(c.part, 3));
  ASSERT_TRUE(lesson.ok);
  GameManager& gm = lesson.Page(c.part);
  // Set after the load because a scene with hearts below 0 is refused when it loads; values such
  // as -2 can only be tried on a running page.
  gm.heart = c.hearts;
  if (c.part == 2) {
    // No piece count is needed for part 2's score, and without its choice the page would not be
    // won, so Solve would wait in vain.
    lesson.game->RunFor(0.1);  // decided at every step
  } else {
    Solve(lesson, c.part);
  }
  // A score of -1 asks for a missing key, which is not the same as a stored 0: three hearts in
  // part 2 leave no key, while no hearts leave a 0.
  if (c.score < 0)
    EXPECT_FALSE(lesson.game->prefs->HasKey("heartsScore" + std::to_string(c.part)));
  else
    EXPECT_EQ(lesson.game->prefs->GetInt("heartsScore" + std::to_string(c.part)), c.score);
  EXPECT_EQ(LossShown(lesson, c.part), c.loss);
  // Each part writes under its own number only, so the three other keys must still be missing.
  for (int other = 1; other <= 4; ++other)
    if (other != c.part)
      EXPECT_FALSE(lesson.game->prefs->HasKey("heartsScore" + std::to_string(other)));
  std::string shown =
      lesson.Obj("Part" + std::to_string(c.part) + "/GameManager")->Get<Text>()->text;
  // Hearts of -2 read "0" here, while the count itself may stay below 0.
  EXPECT_EQ(gm.MyText, std::to_string(std::max(c.hearts, 0)))
      << "the heart text never shows below 0";
  // The manager keeps plain digits in MyText and only the shown text is converted: "3" is kept and
  // "۳" is shown.
  EXPECT_EQ(shown, PersianDigits(gm.MyText)) << "shown in Persian digits";
}

// The hearts map to fixed scores: 3 gives 500, 2 gives 300, 1 gives 100, and 0 or less gives 0
// with the loss display. Three hearts are the exception in parts 2 and 4, which store nothing for
// them.
INSTANTIATE_TEST_SUITE_P(
    Parts, HeartScoreTest,
    ::testing::Values(
        ScoreCase{"part1_three_500", 1, 3, 500, false},
        ScoreCase{"part1_two_300", 1, 2, 300, false}, ScoreCase{"part1_one_100", 1, 1, 100, false},
        ScoreCase{"part1_zero_loss", 1, 0, 0, true},
        ScoreCase{"part1_below_zero_reads_zero", 1, -2, 0, true},
        ScoreCase{"part1_four_writes_nothing", 1, 4, -1, false},
        ScoreCase{"part2_three_writes_nothing", 2, 3, -1, false},
        ScoreCase{"part2_two_300", 2, 2, 300, false}, ScoreCase{"part2_one_100", 2, 1, 100, false},
        ScoreCase{"part2_zero_loss", 2, 0, 0, true},
        ScoreCase{"part2_below_zero_reads_zero", 2, -1, 0, true},
        ScoreCase{"part3_three_500", 3, 3, 500, false}, ScoreCase{"part3_zero_loss", 3, 0, 0, true},
        ScoreCase{"part3_below_zero_reads_zero", 3, -3, 0, true},
        ScoreCase{"part4_three_writes_nothing", 4, 3, -1, false},
        ScoreCase{"part4_two_300", 4, 2, 300, false}, ScoreCase{"part4_one_100", 4, 1, 100, false},
        ScoreCase{"part4_zero_loss", 4, 0, 0, true},
        ScoreCase{"part4_below_zero_reads_zero", 4, -1, 0, true}),
    test_support::NameByWhat());

TEST(WordPageTest, TheHeartTextFollowsEveryChange) {
  WordLesson lesson(OnPage(1, 3));
  ASSERT_TRUE(lesson.ok);
  Text* text = lesson.Obj("Part1/GameManager")->Get<Text>();
  EXPECT_EQ(text->text, "۳") << "set when the page starts, in Persian digits";
  // Goes below 0 and then back to 1, so the text must follow the count again after it was held at
  // 0.
  for (int h : {2, 1, 0, -1, 1}) {
    lesson.Page(1).heart = h;
    lesson.game->RunFor(0.05);
    EXPECT_EQ(text->text, PersianDigits(std::to_string(std::max(h, 0))));
  }
}

TEST(WordPageTest, TheHeartTextMayBeAChildOfTheManager) {
  WordSceneSpec spec = OnPage(1, 2);
  // Puts the Text on the child "Hearts" and not beside the manager, so the manager has to find it
  // in either place.
  spec.pages[0].textOnChild = true;
  WordLesson lesson(spec);
  ASSERT_TRUE(lesson.ok);
  lesson.Page(1).heart = 1;
  lesson.game->RunFor(0.05);
  EXPECT_EQ(lesson.Obj("Part1/GameManager/Hearts")->Get<Text>()->text, "۱");
}

TEST(WordPageTest, LosingAHeartForGoodStopsAtZero) {
  WordLesson lesson(OnPage(2, 2));
  ASSERT_TRUE(lesson.ok);
  GameManager& gm = lesson.Page(2);
  // From two hearts the calls give 1, 0, 0, 0: LoseHeart stops at zero, unlike the direct writes
  // in the tests above, which can go below.
  for (int expected : {1, 0, 0, 0}) {
    gm.LoseHeart();
    EXPECT_EQ(gm.heart, expected);
  }
}

TEST(WordPageTest, PartTwoIsWonOnceThroughItsChoice) {
  WordLesson lesson(OnPage(2, 3));
  ASSERT_TRUE(lesson.ok);
  GameManager& gm = lesson.Page(2);
  // Half a second without an answer: three hearts alone must not start the win.
  lesson.game->RunFor(0.5);
  EXPECT_FALSE(gm.IsInvoking("wins"));
  // Stands for the right answer. The page then counts it in changeJustOnce2to3 and calls wins 1 s
  // later, which is why IsInvoking is true first and false after the next second.
  gm.change2to3 = true;
  lesson.game->RunFor(0.05);
  EXPECT_EQ(gm.changeJustOnce2to3, 1);
  EXPECT_TRUE(gm.IsInvoking("wins"));
  lesson.game->RunFor(1.0);
  EXPECT_FALSE(gm.IsInvoking("wins"));
  int paid = lesson.Coins();
  EXPECT_GE(paid, 1);
  EXPECT_TRUE(lesson.Active("Part3"));
  EXPECT_FALSE(lesson.Active("Part2/Kalame"));
  // A second win would be waiting out its 1 s delay when the next half second ends, so IsInvoking
  // would show it. The counter, already at 1, keeps it from starting.
  gm.change2to3 = true;  // a second right answer
  lesson.game->RunFor(0.5);
  EXPECT_FALSE(gm.IsInvoking("wins")) << "acted on once";
  EXPECT_TRUE(lesson.Obj("ChangeAnim")->Get<Animator>()->GetBool("anim2"));
}

TEST(WordPageTest, PartThreeHidesTheHintAndBringsBackTheFloatingWord) {
  WordLesson lesson(OnPage(3, 3));
  ASSERT_TRUE(lesson.ok);
  Solve(lesson, 3);
  // Already set in the step that decides the page; the hint goes and the counter rises within the
  // next 0.05 s, before wins.
  EXPECT_TRUE(lesson.Page(3).change3to4);
  lesson.game->RunFor(0.05);
  EXPECT_FALSE(lesson.Active("Part3/Kamrang"));
  EXPECT_EQ(lesson.Page(3).changeJustOnce3to4, 1);
  // Reaches 1.05 s after the decision, just past wins, which brings the floating word and opens
  // part 4.
  lesson.game->RunFor(1.0);
  EXPECT_TRUE(lesson.Active("Part3/Floating"));
  EXPECT_TRUE(lesson.Active("Part3/Kalame"));
  EXPECT_TRUE(lesson.Active("Part4"));
  lesson.game->RunFor(0.5);
  EXPECT_TRUE(lesson.Obj("ChangeAnim")->Get<Animator>()->GetBool("anim3"));
}

TEST(WordPageTest, TheSentenceComesAfterFourSecondsOrTwelveAndAHalfWhenGuided) {
  for (bool guided : {false, true}) {
    SCOPED_TRACE(guided ? "guided" : "not guided");
    WordSceneSpec spec = OnPage(4, 3);
    // The entry is a field of the page's GameManager in the scene data, so it holds from the
    // page's first step.
    spec.pages[3].manager["isGuide"] = guided;
    WordLesson lesson(spec);
    ASSERT_TRUE(lesson.ok);
    double at = guided ? 12.5 : 4.0;
    // Looks just before and just after the moment: 3.9 s and 4.05 s without the guide, 12.4 s and
    // 12.55 s with it.
    lesson.game->RunFor(at - 0.1);
    EXPECT_FALSE(lesson.Active("Part4/Jomle"));
    lesson.game->RunFor(0.15);
    EXPECT_TRUE(lesson.Active("Part4/Jomle"));
  }
}

TEST(WordPageTest, PartFourStopsTheTimerAndShowsTheResultInTheSameStepThenAgainFourSecondsLater) {
  // Starting from 40 coins makes the new total, 41 or 42, differ from the award itself, so a panel
  // that showed just the award would fail.
  WordLesson lesson(OnPage(4, 3), [](PreferenceStore& p) { p.SetInt("coins", 40); });
  ASSERT_TRUE(lesson.ok);
  timer& t = *lesson.Obj("Timer")->Get<timer>();
  lesson.game->RunFor(1.0);
  // The timer must be running first, or the stop checked below would prove nothing.
  ASSERT_TRUE(t.counter);
  lesson.Page(4).CurPuzzleCount = 3;
  // Waits for whichever comes first, the stopped timer or the panel. Both are then checked with no
  // frame between them, so an effect that came even one step later would fail.
  ASSERT_TRUE(
      lesson.FramesUntil([&] { return !t.counter || lesson.Active("ResultPanel/YouWin"); }, 0.5));
  EXPECT_FALSE(t.counter) << "StopTimer ran";
  EXPECT_TRUE(lesson.Active("ResultPanel/YouWin")) << "ShowResult ran in the same step";
  EXPECT_TRUE(lesson.Active("Part4/MaaniJomle"));
  EXPECT_TRUE(lesson.Active("Part4/ReplayButton"));
  EXPECT_TRUE(lesson.Page(4).win);
  EXPECT_EQ(lesson.game->prefs->GetInt("c7"), 3);

  // The coins come before the panel's text is set, so the panel shows the new total.
  int coins = lesson.Coins();
  EXPECT_GE(coins, 41);
  EXPECT_LE(coins, 42);
  auto* titr = lesson.Obj("ResultPanel/YouWin/Coins/Titr");
  EXPECT_EQ(titr->Get<SpriteText>()->MyText, std::to_string(coins));
  // The panel's plain text is set at once, but the Persian digits reach the shown text only with
  // the next frame.
  lesson.game->Frame();
  EXPECT_EQ(titr->Get<Text>()->text, PersianDigits(std::to_string(coins)));

  // Emptied so that only a second ShowResult can fill it again; the right number left in place
  // would hide a missing call.
  titr->Get<SpriteText>()->MyText = "";
  lesson.game->RunFor(3.9);
  EXPECT_EQ(titr->Get<SpriteText>()->MyText, "") << "not yet";
  // The two runs end at about 3.9 s and 4.05 s after the first result, on either side of the 4 s
  // delay.
  lesson.game->RunFor(0.15);
  EXPECT_EQ(titr->Get<SpriteText>()->MyText, std::to_string(coins))
      << "ShowResult again, 3.5 s + 0.5 s later";
  EXPECT_EQ(lesson.Coins(), coins) << "wins pays nothing more";
  EXPECT_FALSE(lesson.Active("Part4/ReplayButton"));
  EXPECT_FALSE(lesson.Active("Part4/BackTopart"));
  EXPECT_FALSE(lesson.Active("Part4/Kamrang"));
}

TEST(WordPageTest, APageSolvedBeforeItStartsIsDecidedOnce) {
  WordSceneSpec spec = OnPage(4, 3);
  // The scene itself says that all three pieces are placed, so the page is complete before its
  // first step.
  spec.pages[3].manager["CurPuzzleCount"] = 3;
  WordLesson lesson(spec);
  ASSERT_TRUE(lesson.ok);
  // Long enough for the second ShowResult, 4 s after the first, so a second stop or rating caused
  // by it would be counted too.
  lesson.game->RunFor(5);
  EXPECT_TRUE(lesson.Active("ResultPanel/YouWin"));
  size_t stops = 0, ratings = 0;
  for (auto& e : lesson.game->EventsOf("log")) {
    stops += e.text == "timer stop";
    // rfind from position 0 tests whether the text starts with these words, so the rest of the
    // line may vary.
    ratings += e.text.rfind("level rated", 0) == 0;
  }
  EXPECT_EQ(stops, 1u);
  EXPECT_EQ(ratings, 1u);
}

struct FieldCase {
  const char* what;
  nlohmann::json manager;  // fields of the first page's GameManager
  int puzzles;
  int hearts;
  const char* mention;  // in the load's error
};
void PrintTo(const FieldCase& c, std::ostream* os) { *os << c.what; }

class GameManagerFieldTest : public ::testing::TestWithParam<FieldCase> {};

// The load must fail, and one error must hold both the behaviour's name and the field or rule; two
// errors with one of them each are not enough.
TEST_P(GameManagerFieldTest, ASceneMistakeFailsTheLoad) {
  const FieldCase& c = GetParam();
  WordSceneSpec spec;
  spec.pages[0].manager = c.manager;
  spec.pages[0].puzzles = c.puzzles;
  spec.pages[0].hearts = c.hearts;
  WordLesson lesson(spec);
  EXPECT_FALSE(lesson.ok);
  bool named = false;
  for (auto& e : lesson.game->EventsOf("error"))
    if (e.text.find(c.mention) != std::string::npos &&
        e.text.find("GameManager") != std::string::npos)
      named = true;
  EXPECT_TRUE(named) << "the error names the behaviour and \"" << c.mention << "\"";
}

// The first page has its move1 flag set, so adding move2 makes two flags and clearing move1 leaves
// none. The timer case swaps move1 for move4, because the timer is needed by the last part.
INSTANTIATE_TEST_SUITE_P(
    Mistakes, GameManagerFieldTest,
    ::testing::Values(FieldCase{"two_flags", {{"move2", true}}, 3, 3, "exactly one"},
                      FieldCase{"no_flag", {{"move1", false}}, 3, 3, "exactly one"},
                      FieldCase{"no_pieces", nlohmann::json::object(), 0, 3, "PuzzleCount"},
                      FieldCase{"ten_hearts", nlohmann::json::object(), 3, 10, "heart"},
                      FieldCase{"hearts_below_zero", nlohmann::json::object(), 3, -1, "heart"},
                      FieldCase{"last_part_without_timer",
                                {{"move1", false}, {"move4", true}, {"Timer", nullptr}},
                                3,
                                3,
                                "Timer"}),
    test_support::NameByWhat());

TEST(WordPageTest, PartTwoNeedsNoPieceCount) {
  // Zero pieces fail the load on page 1 in the "no_pieces" case above, but must load here, since
  // part 2 is won by its choice.
  WordSceneSpec spec = OnPage(2, 3, 0);
  WordLesson lesson(spec);
  EXPECT_TRUE(lesson.ok);
}

}  // namespace
}  // namespace alefba
