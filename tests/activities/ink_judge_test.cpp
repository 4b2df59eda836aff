// The ink judge on lines of its own: what a finger must do to write a stroke, and the ways it
// must not get there. Units are an ink one wide, so the band's sizes read as shares of it.
#include "activities/ink_judge.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "tests/support/param_name.h"

namespace alefba {
namespace {

constexpr float kInk = 1;  // the ink's width

// A straight stroke 20 inks long, left to right.
std::vector<Vec2> Straight() { return {{0, 0}, {20, 0}}; }

// Up a tooth 4 inks high at x = 10 and back down, on a 20-ink base.
std::vector<Vec2> Tooth() { return {{0, 0}, {10, 0}, {10, 4}, {10, 0}, {20, 0}}; }

// Nearly a whole circle of radius 6, from the top, anticlockwise, ending beside its start.
std::vector<Vec2> Loop() {
  std::vector<Vec2> out;
  for (int i = 0; i <= 60; ++i) {
    float a = 1.5708f + 6.0f * float(i) / 60;  // 6 of 2 pi radians
    out.push_back({6 * std::cos(a), 6 * std::sin(a)});
  }
  return out;
}

// Feeds `moves` in small steps, as frames would; the verdict of the last one.
InkJudge::Verdict Play(InkJudge& judge, const std::vector<Vec2>& moves) {
  InkJudge::Verdict v = InkJudge::Verdict::Following;
  for (size_t i = 1; i < moves.size() && v == InkJudge::Verdict::Following; ++i) {
    Vec2 a = moves[i - 1], b = moves[i];
    int n = std::max(1, int(std::ceil((b - a).Length() / 0.2f)));
    for (int k = 1; k <= n && v == InkJudge::Verdict::Following; ++k)
      v = judge.Move(a + (b - a) * (float(k) / float(n)));
  }
  return v;
}

struct Case {
  const char* what;
  std::function<std::vector<Vec2>()> line;
  std::vector<Vec2> finger;  // pressed at the first point, then moved through the rest
  bool taken;
  InkJudge::Verdict verdict;
  float strictness = 0.85f;
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.what; }

class InkJudgeCases : public ::testing::TestWithParam<Case> {};

TEST_P(InkJudgeCases, WritesOnlyAStrokeFollowedOnTheInk) {
  const Case& c = GetParam();
  InkLine line(c.line());
  InkJudge judge;
  bool taken = judge.Begin(&line, InkBand::For(kInk, c.strictness), c.finger.front());
  ASSERT_EQ(taken, c.taken);
  if (!taken) return;
  EXPECT_EQ(Play(judge, c.finger), c.verdict);
}

using V = InkJudge::Verdict;
INSTANTIATE_TEST_SUITE_P(
    Cases, InkJudgeCases,
    ::testing::Values(
        Case{"along_the_line", Straight, {{0, 0}, {20, 0}}, true, V::Done},
        Case{"short_of_the_end_by_a_third_of_the_ink",
             Straight,
             {{0, 0}, {19.67f, 0}},
             true,
             V::Done},
        Case{"short_of_the_end_by_an_ink", Straight, {{0, 0}, {19, 0}}, true, V::Following},
        Case{"wobbling_a_quarter_ink_either_side",
             Straight,
             {{0, 0}, {4, 0.25f}, {8, -0.25f}, {12, 0.25f}, {16, -0.25f}, {20, 0}},
             true,
             V::Done},
        Case{"begun_half_an_ink_in", Straight, {{0.5f, 0.3f}, {20, 0}}, true, V::Done},
        Case{"begun_two_inks_from_the_start", Straight, {{2, 0}, {20, 0}}, false, V::Lost},
        Case{"begun_at_the_end", Straight, {{20, 0}, {20, 0.1f}}, false, V::Lost},
        Case{"an_arc_off_the_ink_to_the_end", Straight, {{0, 0}, {10, 3}, {20, 0}}, true, V::Lost},
        Case{"a_slip_off_and_straight_back",
             Straight,
             {{0, 0}, {8, 0}, {8, 1.1f}, {8.2f, 0}, {20, 0}},
             true,
             V::Done},
        Case{"off_for_more_than_an_ink", Straight, {{0, 0}, {8, 0}, {8, 2.5f}}, true, V::Lost},
        Case{"back_over_what_was_written_then_on",
             Straight,
             {{0, 0}, {12, 0}, {4, 0}, {20, 0}},
             true,
             V::Done},
        Case{"up_the_tooth_and_back_then_on",
             Tooth,
             {{0, 0}, {10, 0}, {10, 4}, {10, 0}, {20, 0}},
             true,
             V::Done},
        Case{"the_base_without_the_tooth", Tooth, {{0, 0}, {20, 0}}, true, V::Lost},
        Case{"round_the_loop", Loop,
             [] {
               std::vector<Vec2> w = Loop();
               return w;
             }(),
             true, V::Done},
        Case{"a_little_way_and_back_to_the_loop's_end", Loop,
             [] {
               std::vector<Vec2> w = Loop();
               return std::vector<Vec2>{w[0], w[3], w[0], w.back()};
             }(),
             true, V::Following},
        Case{"three_quarters_of_an_ink_beside_it",
             Straight,
             {{0, 0}, {1, 0.75f}, {20, 0.75f}},
             true,
             V::Done},
        Case{"the_same_with_easy_parents",
             Straight,
             {{0, 0}, {1, 0.75f}, {20, 0.75f}},
             true,
             V::Done,
             0.6f},
        Case{"the_same_with_strict_parents",
             Straight,
             {{0, 0}, {1, 0.75f}, {20, 0.75f}},
             true,
             V::Lost,
             0.95f}),
    test_support::NameByWhat());

TEST(InkJudge, ATapNearTheEndOfAShortStrokeDoesNotWriteIt) {
  // Shorter than the start's reach: the end lies within reach of the start.
  InkLine line({{0, 0}, {1.2f, 0}});
  InkJudge judge;
  ASSERT_TRUE(judge.Begin(&line, InkBand::For(kInk, 0.85f), {1.1f, 0}));
  EXPECT_NE(judge.Move({1.1f, 0}), InkJudge::Verdict::Done);
  EXPECT_EQ(judge.Move({1.2f, 0}), InkJudge::Verdict::Following);
}

TEST(InkJudge, TheBandFollowsTheParentsStrictnessWithinItsRange) {
  float easy = InkBand::For(kInk, 0.6f).halfWidth, usual = InkBand::For(kInk, 0.85f).halfWidth,
        strict = InkBand::For(kInk, 0.95f).halfWidth;
  EXPECT_GT(easy, usual);
  EXPECT_GT(usual, strict);
  EXPECT_GT(strict, 0.5f * kInk) << "the ink itself always counts";
  EXPECT_FLOAT_EQ(InkBand::For(kInk, 0.2f).halfWidth, easy) << "below the range reads as easy";
  EXPECT_FLOAT_EQ(InkBand::For(kInk, NAN).halfWidth, usual) << "a broken setting reads as usual";
}

}  // namespace
}  // namespace alefba
