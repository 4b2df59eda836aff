// The dot-to-dot page, free lines, the following line and the pointer follower.
#include <gtest/gtest.h>

#include <array>
#include <cmath>

#include "activities/draw_line.h"
#include "activities/draw_manager.h"
#include "activities/line_draw.h"
#include "engine/core/scene.h"
#include "engine/physics/physics.h"
#include "engine/render/line_renderer.h"
#include "tests/activities/tracing_support.h"
#include "tests/support/param_name.h"

namespace alefba {
namespace {
using test_support::NameByWhat;

// Four dots on a row at x = -2, 0, 2, 4 (y = 2). Chained, only dot 1 is shown at first and each
// shows the next, as the lessons' pages are built; otherwise all four are shown.
std::string DotsScene(int letterMove, float handX = 0, bool chained = false) {
  // Joined with commas between entries only, as JSON allows none after the last; the finished text
  // is spliced into the "objects" list below.
  std::string dots;
  for (int i = 1; i <= 4; ++i) {
    if (i > 1) dots += ", ";
    // Dot 4 gets no nextCollider, so the chain ends there.
    std::string next =
        chained && i < 4 ? R"(, "nextCollider": "Dot)" + std::to_string(i + 1) + "\"" : "";
    dots += R"({"name": "Dot)" + std::to_string(i) + R"(", "active": )" +
            (chained && i > 1 ? "false" : "true") + R"(, "position": [)" +
            std::to_string(-4 + 2 * i) +
            R"(, 2], "components": [{"type": "Collider", "shape": "circle", "radius": 0.4},
               {"type": "PointTopoint", "DM": "Manager", "button": )" +
            std::to_string(i) + next + "}]}";
  }
  // The trail box runs from -5 to 5 across and -4 to 4 up. `handX` puts the hand inside it, on its
  // edge or outside it. The manager stands at (1, 1), away from the points the tests press, so a
  // line that wrongly began there would show.
  return R"({"objects": [
    {"name": "Cam", "tag": "MainCamera", "components": [{"type": "Camera", "orthographicSize": 5}]},
    {"name": "Hand", "position": [)" +
         std::to_string(handX) + R"(, 0]},
    {"name": "Next", "active": false},
    {"name": "Manager", "position": [1, 1], "components": [{"type": "DrawManager", "drawTemplate": "Trail", "letterMove": )" +
         std::to_string(letterMove) +
         R"(, "NextLevel": "Next", "hand": "Hand", "xLeft": -5, "xRight": 5, "yUp": 4, "yDown": -4}]},
    )" + dots +
         R"(],
    "templates": {"Trail": {"name": "Trail", "components": [{"type": "LineRenderer"}, {"type": "Trail"}]}}})";
}

// Lets a test load a scene text, move a pointer in world units and look at the objects by name.
class Drawing : public test_support::PointerTest {
 protected:
  GameObject* Obj(const std::string& path) { return engine->ActiveScene()->Root().FindPath(path); }
  DrawManager& Manager() { return *Obj("Manager")->Get<DrawManager>(); }
  // Presses and lifts at one point with no move between, so whatever a tap reaches comes from the
  // press itself and not from a drawn way.
  void Tap(Vec2 world) {
    Press(world);
    Lift(world);
  }
  // Counts only direct children of the root that bear the template's name. The template itself
  // stands under "templates", outside the scene's objects, so an untouched scene gives 0.
  int Trails() {
    int n = 0;
    for (auto& c : engine->ActiveScene()->Root().Children()) n += c->name == "Trail";
    return n;
  }
};

// With `letterMove` 3 the button needs dots 1 to 3 and not dot 4. All dots are shown here, so they
// may be tapped out of turn: 1, 3, then 2.
TEST_F(Drawing, ButtonShowsOneSecondAfterTheLastNeededDot) {
  ASSERT_TRUE(Load(DotsScene(3))) << (errors.empty() ? "" : errors.front());
  Frame();
  Tap(Obj("Dot1")->WorldPosition());
  Tap(Obj("Dot3")->WorldPosition());
  // Longer than the one-second delay, so a button set off by two dots alone would be showing by
  // now.
  RunFor(2);
  EXPECT_FALSE(Obj("Next")->ActiveSelf());
  Tap(Obj("Dot2")->WorldPosition());
  // This wait and the one below bracket the delay: still hidden at 0.9 s, shown at 1.1 s.
  RunFor(0.9);
  EXPECT_FALSE(Obj("Next")->ActiveSelf());
  // Scheduled once, not again at every physics step.
  EXPECT_LE(engine->PendingCalls(), 1u);
  RunFor(0.2);
  EXPECT_TRUE(Obj("Next")->ActiveSelf());
}

// A `letterMove` with no matching dot count on a page of four dots.
struct MoveCase {
  const char* what;
  int letterMove;
};
class OutOfRangeLetterMove : public Drawing, public ::testing::WithParamInterface<MoveCase> {};
// Every dot is tapped and the wait is three times the button's delay, so neither a missing dot nor
// a short wait can explain a hidden button.
TEST_P(OutOfRangeLetterMove, NeverShowsTheButton) {
  ASSERT_TRUE(Load(DotsScene(GetParam().letterMove)));
  Frame();
  for (int i = 1; i <= 4; ++i) Tap(Obj("Dot" + std::to_string(i))->WorldPosition());
  RunFor(3);
  EXPECT_FALSE(Obj("Next")->ActiveSelf());
}
INSTANTIATE_TEST_SUITE_P(Cases, OutOfRangeLetterMove,
                         ::testing::Values(MoveCase{"zero", 0}, MoveCase{"five", 5}), NameByWhat());

// The press is at (-3, -2) and the manager at (1, 1). The line's first point must be the press; a
// trail made at the manager and then moved would begin at x = 1.
TEST_F(Drawing, TrailStartsWhereTheFingerIsAndFollowsIt) {
  ASSERT_TRUE(Load(DotsScene(4)));
  Frame();
  Press({-3, -2});
  ASSERT_EQ(Trails(), 1);
  EXPECT_NEAR(Manager().theTrail->WorldPosition().x, -3, 1e-3);
  EXPECT_NEAR(Manager().startPos.y, -2, 1e-3);
  MoveTo({2, -1});
  EXPECT_NEAR(Manager().theTrail->WorldPosition().x, 2, 1e-3);
  Lift({2, -1});
  auto* line = Manager().theTrail->Get<LineRenderer>();
  ASSERT_GE(line->PointCount(), 2u);
  EXPECT_NEAR(line->Position(0).x, -3, 1e-3);  // no streak from the manager's place
}

// The hand's x equals `xLeft`, which pins the edge itself as outside the box: the comparison has
// to be strict.
TEST_F(Drawing, HandExactlyOnTheLeftEdgeDrawsNothing) {
  ASSERT_TRUE(Load(DotsScene(4, -5)));
  Frame();
  Press({0, 0});
  MoveTo({1, 1});
  EXPECT_EQ(Trails(), 0);
  EXPECT_TRUE(errors.empty());
}

// Whether a hold draws is settled at the press. Here the hand is at x = -6 then, so bringing it
// into the box later must neither make a trail nor make the moves reach for one that does not
// exist.
TEST_F(Drawing, HoldThatBeganOutsideTheBoxMovesNoTrail) {
  ASSERT_TRUE(Load(DotsScene(4, -6)));
  Frame();
  Press({0, 0});
  Obj("Hand")->transform.position = {0, 0};  // the hand comes into the box mid-hold
  MoveTo({1, 1});
  MoveTo({2, 1});
  EXPECT_EQ(Trails(), 0);
  EXPECT_EQ(Manager().theTrail, nullptr);
  EXPECT_TRUE(errors.empty());
}

// Drawn lines over the chained row of dots. A way is pressed at its first point, moved through
// the rest and lifted at its last; `step` > 0 moves in frames of at most that many units, 0 moves
// to each point in one frame.
struct DragCase {
  // Becomes part of the test's name, where gtest takes only letters, digits and underscores.
  const char* what;
  std::vector<Vec2> way;
  float step;
  // Index 0 is dot 1; the flags expected once the finger has lifted.
  std::array<bool, 4> reached;
};
class DrawnOverTheDots : public Drawing, public ::testing::WithParamInterface<DragCase> {};
TEST_P(DrawnOverTheDots, ReachesTheDotsItMeetsInTurn) {
  const DragCase& c = GetParam();
  ASSERT_TRUE(Load(DotsScene(4, 0, true))) << (errors.empty() ? "" : errors.front());
  Frame();
  Press(c.way.front());
  for (size_t i = 1; i < c.way.size(); ++i) {
    Vec2 a = c.way[i - 1], b = c.way[i];
    // From (-2, 2) to (4, 2) at step 0.1 gives 60 moves of 0.1 each. The minimum of 1 keeps a
    // repeated point from dividing by zero in the next line.
    int n = c.step > 0 ? std::max(1, int(std::ceil((b - a).Length() / c.step))) : 1;
    for (int k = 1; k <= n; ++k) MoveTo(a + (b - a) * (float(k) / n));
  }
  Lift(c.way.back());
  DrawManager& m = Manager();
  // Compared as one array, so a failure prints all four dots' states together.
  EXPECT_EQ((std::array<bool, 4>{m.HasBeenClicked1, m.HasBeenClicked2, m.HasBeenClicked3,
                                 m.HasBeenClicked4}),
            c.reached);
  // Outlasts the one-second delay. `letterMove` is 4 here, so the button must show exactly when
  // all four dots were reached.
  RunFor(1.2);
  bool all = c.reached == std::array<bool, 4>{true, true, true, true};
  EXPECT_EQ(Obj("Next")->ActiveSelf(), all);
  EXPECT_TRUE(errors.empty());
}
// The ways are laid out against the dots' radius of 0.4. In "round_dot_two" the finger passes
// about 0.83 from dot 2's centre and misses it; it then crosses dots 3 and 4, but they stay hidden
// because dot 2 never showed the next one.
INSTANTIATE_TEST_SUITE_P(
    Cases, DrawnOverTheDots,
    ::testing::Values(
        DragCase{
            "from_dot_one_through_every_dot", {{-2, 2}, {4, 2}}, 0.1f, {true, true, true, true}},
        DragCase{
            "started_beside_the_first_dot", {{-3.5f, 2}, {4, 2}}, 0.1f, {true, true, true, true}},
        // Every frame's finger lands beside a dot, never on one.
        DragCase{"crossing_each_dot_between_two_frames",
                 {{-2, 2}, {-1, 2}, {1, 2}, {3, 2}, {4, 2}},
                 0,
                 {true, true, true, true}},
        DragCase{"all_in_one_frame", {{-2, 2}, {4.5f, 2}}, 0, {true, true, true, true}},
        DragCase{"round_dot_two",
                 {{-2, 2}, {-1, 2}, {0, 3.5f}, {1, 2}, {4, 2}},
                 0.1f,
                 {true, false, false, false}},
        // Dot 3 is met before dot 2, so it is still hidden; dot 4 too when it is met.
        DragCase{"one_three_two_four",
                 {{-2, 2}, {-2, 0.5f}, {2, 0.5f}, {2, 2}, {0, 2}, {0, 0.5f}, {4, 0.5f}, {4, 2}},
                 0.1f,
                 {true, true, false, false}},
        // One frame's move meets dot 3 and then dot 2: only dot 2 counts.
        DragCase{"three_then_two_in_one_frame",
                 {{-2, 2}, {-2, 0.5f}, {3, 0.5f}, {3, 2}, {-1, 2}},
                 0,
                 {true, true, false, false}},
        DragCase{"never_on_dot_one",
                 {{-2, 0.5f}, {4, 0.5f}, {4, 2}, {0.5f, 2}},
                 0.1f,
                 {false, false, false, false}}),
    NameByWhat());

TEST_F(Drawing, TapsOnTheChainedDotsInTurnFinishTheDrawing) {
  ASSERT_TRUE(Load(DotsScene(4, 0, true)));
  Frame();
  Tap({2, 2});  // dot 3, still hidden
  EXPECT_FALSE(Manager().HasBeenClicked3);
  // Left to right matters: each tap shows the dot that the following tap needs.
  for (float x : {-2.f, 0.f, 2.f, 4.f}) Tap({x, 2});
  // The dots count as done at once; only the button waits for its second.
  EXPECT_TRUE(Manager().DotsDone());
  RunFor(1.1);
  EXPECT_TRUE(Obj("Next")->ActiveSelf());
}

TEST_F(Drawing, DrawingOverTheDotsCountsWithTheHandOutsideTheBox) {
  // As a press on a dot does: the box decides only where the trail is drawn.
  ASSERT_TRUE(Load(DotsScene(4, -6, true)));
  Frame();
  Press({-3, 2});
  // The bound lies half a step past 4, so rounding summed over some seventy additions cannot drop
  // the last move, the one at dot 4's centre.
  for (float x = -2.9f; x <= 4.05f; x += 0.1f) MoveTo({x, 2});
  Lift({4, 2});
  EXPECT_TRUE(Manager().DotsDone());
  EXPECT_EQ(Trails(), 0);
}

// The line template pairs a LineRenderer with an edge collider, as the tests expect the drawn
// points in both.
const char* kLineScene = R"({"objects": [
    {"name": "Cam", "tag": "MainCamera", "components": [{"type": "Camera", "orthographicSize": 5}]},
    {"name": "Drawer", "components": [{"type": "DrawLine", "lineTemplate": "Line"}]}],
  "templates": {"Line": {"name": "Line", "components": [{"type": "LineRenderer"}, {"type": "Collider", "shape": "edge"}]}}})";

// The press alone gives two points in the same place, and holding still adds none. Each of the two
// moves then adds one, making four, in the finger's list and the collider alike.
TEST_F(Drawing, FreeLinePressWithoutMovementKeepsTwoEqualPoints) {
  ASSERT_TRUE(Load(kLineScene));
  Frame();
  Press({1, 1});
  auto& d = *Obj("Drawer")->Get<DrawLine>();
  ASSERT_NE(d.currentLine, nullptr);
  RunFor(0.2);  // held still
  EXPECT_EQ(d.fingerPosition.size(), 2u);
  EXPECT_EQ(d.lineRenderer->PointCount(), 2u);
  MoveTo({2, 1});
  MoveTo({3, 0});
  EXPECT_EQ(d.fingerPosition.size(), 4u);
  EXPECT_EQ(d.edgeCollider->points.size(), 4u);
  EXPECT_NEAR(d.lineRenderer->Position(3).x, 3, 1e-3);
}

// The line is drawn along y = 0 and the ball has radius 0.3, so its centre comes to rest at 0.3.
// Without a collider that follows the drawing it would fall past.
TEST_F(Drawing, FreeLinesCarryBodies) {
  ASSERT_TRUE(Load(R"({"objects": [
    {"name": "Cam", "tag": "MainCamera", "components": [{"type": "Camera", "orthographicSize": 5}]},
    {"name": "Drawer", "components": [{"type": "DrawLine", "lineTemplate": "Line"}]},
    {"name": "Ball", "position": [0, 2], "components": [{"type": "Collider", "shape": "circle", "radius": 0.3}, {"type": "Body"}]}],
  "templates": {"Line": {"name": "Line", "components": [{"type": "LineRenderer"}, {"type": "Collider", "shape": "edge"}]}}})"));
  Press({-3, 0});
  MoveTo({0, 0});
  MoveTo({3, 0});
  Lift({3, 0});
  RunFor(2);
  EXPECT_NEAR(Obj("Ball")->WorldPosition().y, 0.3f, 0.05f);  // resting on the drawn line
}

// Nothing is pressed here: the line and the pen follow the bare pointer. Five still frames must
// leave one point, so points come from movement and not from frames.
TEST_F(Drawing, FollowingLineAddsNoPointWhileThePointerStaysStill) {
  ASSERT_TRUE(Load(R"({"objects": [
    {"name": "Cam", "tag": "MainCamera", "components": [{"type": "Camera", "orthographicSize": 5}]},
    {"name": "Line", "components": [{"type": "LineRenderer"}, {"type": "LineDraw"}]},
    {"name": "Pen", "components": [{"type": "FollowCamera"}]}]})"));
  MoveTo({1, 1});
  Frames(5);
  auto& l = *Obj("Line")->Get<LineDraw>();
  EXPECT_EQ(l.linePoints.size(), 1u);
  MoveTo({2, 1});
  EXPECT_EQ(l.linePoints.size(), 2u);
  EXPECT_EQ(l.lineCount, 2);
  EXPECT_NEAR(Obj("Pen")->WorldPosition().x, 2, 1e-3);
}

}  // namespace
}  // namespace alefba
