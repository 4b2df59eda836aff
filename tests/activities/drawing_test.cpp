// The dot-to-dot page, free lines, the following line and the pointer follower.
#include <gtest/gtest.h>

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

// Builds four dots at y 2 with x = -4 + 2i, so they stand at -2, 0, 2 and 4 and carry the button
// numbers 1 to 4. letterMove says how many dots are needed. handX places the hand against the box
// whose left edge is -5. The manager stands at (1, 1), away from the presses, so a trail that
// started there would show.
std::string DotsScene(int letterMove, float handX = 0) {
  std::string dots;
  for (int i = 1; i <= 4; ++i) {
    if (i > 1) dots += ", ";
    dots += R"({"name": "Dot)" + std::to_string(i) + R"(", "position": [)" +
            std::to_string(-4 + 2 * i) +
            R"(, 2], "components": [{"type": "Collider", "shape": "circle", "radius": 0.4},
               {"type": "PointTopoint", "DM": "Manager", "button": )" +
            std::to_string(i) + "}]}";
  }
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

class Drawing : public test_support::PointerTest {
 protected:
  GameObject* Obj(const std::string& path) { return engine->ActiveScene()->Root().FindPath(path); }
  DrawManager& Manager() { return *Obj("Manager")->Get<DrawManager>(); }
  void Tap(Vec2 world) {
    Press(world);
    Lift(world);
  }
  // Counts the trails by name among the root's children, where the copies of the template are
  // placed.
  int Trails() {
    int n = 0;
    for (auto& c : engine->ActiveScene()->Root().Children()) n += c->name == "Trail";
    return n;
  }
};

TEST_F(Drawing, ButtonShowsOneSecondAfterTheLastNeededDot) {
  ASSERT_TRUE(Load(DotsScene(3))) << (errors.empty() ? "" : errors.front());
  Frame();
  Tap(Obj("Dot1")->WorldPosition());
  // The dots are tapped in the order 1, 3, 2, since the order does not matter. After two of the
  // three needed dots even a long wait must not show the button.
  Tap(Obj("Dot3")->WorldPosition());
  RunFor(2);
  EXPECT_FALSE(Obj("Next")->ActiveSelf());
  Tap(Obj("Dot2")->WorldPosition());
  // The checks at 0.9 and 1.1 seconds after the last dot close in on the delay of one second from
  // both sides.
  RunFor(0.9);
  EXPECT_FALSE(Obj("Next")->ActiveSelf());
  // Scheduled once, not again at every physics step.
  EXPECT_LE(engine->PendingCalls(), 1u);
  RunFor(0.2);
  EXPECT_TRUE(Obj("Next")->ActiveSelf());
}

struct MoveCase {
  const char* what;
  int letterMove;
};
// With four dots on the page, 0 and 5 lie just outside the usable range of 1 to 4. Tapping all the
// dots must leave the button hidden in both cases.
class OutOfRangeLetterMove : public Drawing, public ::testing::WithParamInterface<MoveCase> {};
TEST_P(OutOfRangeLetterMove, NeverShowsTheButton) {
  ASSERT_TRUE(Load(DotsScene(GetParam().letterMove)));
  Frame();
  for (int i = 1; i <= 4; ++i) Tap(Obj("Dot" + std::to_string(i))->WorldPosition());
  RunFor(3);
  EXPECT_FALSE(Obj("Next")->ActiveSelf());
}
INSTANTIATE_TEST_SUITE_P(Cases, OutOfRangeLetterMove,
                         ::testing::Values(MoveCase{"zero", 0}, MoveCase{"five", 5}), NameByWhat());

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
  // Two points are needed before the first one can be read, and the first must lie where the press
  // was, at x -3.
  ASSERT_GE(line->PointCount(), 2u);
  EXPECT_NEAR(line->Position(0).x, -3, 1e-3);  // no streak from the manager's place
}

TEST_F(Drawing, HandExactlyOnTheLeftEdgeDrawsNothing) {
  // The hand stands at -5, exactly on xLeft, which shows that the edge itself does not count as
  // inside the box.
  ASSERT_TRUE(Load(DotsScene(4, -5)));
  Frame();
  Press({0, 0});
  MoveTo({1, 1});
  EXPECT_EQ(Trails(), 0);
  EXPECT_TRUE(errors.empty());
}

TEST_F(Drawing, HoldThatBeganOutsideTheBoxMovesNoTrail) {
  // The hand starts at -6, outside the box, when the press comes. Whether a trail begins is
  // decided at the press, so a hand that enters later must not create or move one, and theTrail
  // stays null.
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

const char* kLineScene = R"({"objects": [
    {"name": "Cam", "tag": "MainCamera", "components": [{"type": "Camera", "orthographicSize": 5}]},
    {"name": "Drawer", "components": [{"type": "DrawLine", "lineTemplate": "Line"}]}],
  "templates": {"Line": {"name": "Line", "components": [{"type": "LineRenderer"}, {"type": "Collider", "shape": "edge"}]}}})";

TEST_F(Drawing, FreeLinePressWithoutMovementKeepsTwoEqualPoints) {
  ASSERT_TRUE(Load(kLineScene));
  Frame();
  Press({1, 1});
  auto& d = *Obj("Drawer")->Get<DrawLine>();
  ASSERT_NE(d.currentLine, nullptr);
  RunFor(0.2);  // held still
  // A press stores its point twice, and holding still adds nothing. The two moves below add one
  // point each, which makes 4 and puts the last one at index 3. The edge collider has to keep the
  // same count as the drawn line.
  EXPECT_EQ(d.fingerPosition.size(), 2u);
  EXPECT_EQ(d.lineRenderer->PointCount(), 2u);
  MoveTo({2, 1});
  MoveTo({3, 0});
  EXPECT_EQ(d.fingerPosition.size(), 4u);
  EXPECT_EQ(d.edgeCollider->points.size(), 4u);
  EXPECT_NEAR(d.lineRenderer->Position(3).x, 3, 1e-3);
}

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
  // The line lies at y 0 and the ball's radius is 0.3, so its centre rests near 0.3. A line
  // without a working collider would let it fall past.
  EXPECT_NEAR(Obj("Ball")->WorldPosition().y, 0.3f, 0.05f);  // resting on the drawn line
}

TEST_F(Drawing, FollowingLineAddsNoPointWhileThePointerStaysStill) {
  ASSERT_TRUE(Load(R"({"objects": [
    {"name": "Cam", "tag": "MainCamera", "components": [{"type": "Camera", "orthographicSize": 5}]},
    {"name": "Line", "components": [{"type": "LineRenderer"}, {"type": "LineDraw"}]},
    {"name": "Pen", "components": [{"type": "FollowCamera"}]}]})"));
  MoveTo({1, 1});
  // The pointer stays put for five frames without any press, and the line must still hold the
  // single point of its first move. The next move adds exactly one more.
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
