// The tracing controller's steps on a small letter: a radial stroke round the origin (fill from
// the bottom, clockwise, start point straight below), a vertical linear stroke at x = 3 from
// y = 1 down to y = -1, and a point stroke at (-3, 0).
#include <gtest/gtest.h>

#include <cmath>

#include "activities/find_by_tag.h"
#include "activities/my_shape_manager.h"
#include "activities/path.h"
#include "activities/shape.h"
#include "engine/anim/animator.h"
#include "engine/core/scene.h"
#include "engine/physics/physics.h"
#include "engine/render/sprite.h"
#include "tests/activities/tracing_support.h"
#include "tests/support/param_name.h"

namespace alefba {
namespace test_support {
// Registers Hit under the name that the "call" entries of the scene below use. The component name
// on the next line matches their targets' "type".
void HitCounter::Declare(Declarer<HitCounter>& d) { d.Op("Hit", &HitCounter::Hit); }
ALEFBA_COMPONENT(HitCounter, "HitCounter")
}  // namespace test_support

namespace {
using test_support::NameByWhat;

// Builds the JSON of one stroke. The start position is relative to the stroke: at [3, 0] with
// start [0, 1] it is pressed at (3, 1). The extra text goes in right after the position, so it
// must begin with a comma.
std::string Stroke(const std::string& name, const std::string& path, const std::string& at,
                   const std::string& start, const std::string& extra = "") {
  return R"({"name": ")" + name + R"(", "position": )" + at + extra + R"(, "components": [)" +
         path + R"(],
    "children": [
      {"name": "Fill", "tag": "Fill", "components": [{"type": "Sprite", "fillMethod": "radial360", "fillAmount": 0, "size": [2, 2]}]},
      {"name": "Start", "tag": "Start", "z": -1, "position": )" +
         start + R"(, "components": [{"type": "Collider", "shape": "circle", "radius": 0.3}]},
      {"name": "Numbers", "children": [{"name": "N", "tag": "Number", "components": [{"type": "Sprite"}]}]}]})";
}

// strokes: which of radial (R), linear (L) and point (P) the shape has, in order.
std::string Scene(const std::string& strokes, const std::string& managerExtra = "") {
  // One list collects the stroke objects, the other the names by which the Shape refers to them,
  // in the same order. managerExtra lands behind the last field of the MyShapeManager component,
  // so it too must begin with a comma.
  std::string children, paths;
  for (char k : strokes) {
    std::string name = std::string("Path") + k;
    if (!paths.empty()) paths += ", ", children += ", ";
    paths += "\"Letter-1/" + name + "\"";
    if (k == 'R') children += Stroke(name, R"({"type": "Path"})", "[0, 0]", "[0, -1]");
    if (k == 'L')
      children += Stroke(name, R"({"type": "Path", "fillMethod": "Linear"})", "[3, 0]", "[0, 1]",
                         R"(, "rect": {"size": [0.5, 2]})");
    if (k == 'P')
      children += Stroke(name, R"({"type": "Path", "fillMethod": "Point"})", "[-3, 0]", "[0, 0]");
  }
  return R"({"objects": [
    {"name": "Cam", "tag": "MainCamera", "components": [{"type": "Camera", "orthographicSize": 5}]},
    {"name": "Part", "components": [{"type": "HitCounter"}]},
    {"name": "Done", "components": [{"type": "HitCounter"}]},
    {"name": "Later", "components": [{"type": "HitCounter"}]},
    {"name": "Hand", "active": false},
    {"name": "WinPanel", "children": [{"name": "Panel", "active": false}]},
    {"name": "Manager", "components": [{"type": "MyShapeManager", "shape": "Letter-1", "hand": "Hand",
      "OnCompletedPartCallback": [{"target": "Part", "call": "Hit"}],
      "OnCompletedCallback": [{"target": "Done", "call": "Hit"}],
      "OnCompletedWithDelay": [{"target": "Later", "call": "Hit"}])" +
         managerExtra + R"(}]},
    {"name": "Letter-1", "components": [{"type": "Shape", "paths": [)" +
         paths + R"(]}], "children": [)" + children + R"(]}]})";
}

class Tracing : public test_support::PointerTest {
 protected:
  MyShapeManager& Manager() { return *Obj("Manager")->Get<MyShapeManager>(); }
  Path& P(const std::string& name) { return *Obj("Letter-1/" + name)->Get<Path>(); }
  float Fill(const std::string& name) { return P(name).FillImage()->fillAmount; }
  GameObject* Obj(const std::string& path) { return engine->ActiveScene()->Root().FindPath(path); }
  // The world point at `degrees` of a clockwise sweep from straight below the origin.
  static Vec2 AtAngle(float degrees, float r = 1) {
    // 0 degrees gives (0, -1), 90 gives (-1, 0) and 180 gives (0, 1).
    float a = degrees * 3.14159265f / 180;
    return {-std::sin(a) * r, -std::cos(a) * r};
  }
  // Runs two frames after loading, before the test touches the scene. Tests that must change an
  // object first call Load themselves and run the frames after the change.
  void Start(const std::string& strokes, const std::string& extra = "") {
    ASSERT_TRUE(Load(Scene(strokes, extra))) << (errors.empty() ? "" : errors.front());
    Frames(2);
  }
};

// 306 degrees is 0.85 of the circle. The finger stops one degree short of it, at 305 / 360 =
// 0.847, and then goes one degree past, to 307 / 360 = 0.853.
TEST_F(Tracing, RadialCompletesAt306DegreesAfterSweepingOnward) {
  Start("RL");
  Press(AtAngle(0));
  ASSERT_EQ(Manager().path, &P("PathR"));
  // No step is wider than 45 degrees. A larger jump can land beyond the part of the sweep that is
  // open, as the next test shows.
  for (float a : {20.f, 45.f, 70.f, 90.f, 120.f, 135.f, 180.f, 225.f, 270.f, 305.f})
    MoveTo(AtAngle(a));
  EXPECT_FALSE(P("PathR").completed);
  EXPECT_NEAR(Manager().fillAmount, 305.f / 360, 1e-3);
  MoveTo(AtAngle(307));
  EXPECT_TRUE(P("PathR").completed);
  EXPECT_EQ(Manager().path, nullptr);
  EXPECT_EQ(Hits("Part"), 1);  // the linear stroke is still to do
}

TEST_F(Tracing, QuarterRestrictionShowsAnEmptyFillUntilTheFingerComesBack) {
  Start("R");
  Press(AtAngle(0));
  MoveTo(AtAngle(30));
  EXPECT_NEAR(Fill("PathR"), 30.f / 360, 1e-3);
  // 200 degrees would be a fill of 0.556, but coming from 30 the image is emptied instead. The
  // stroke stays taken, so going back to 80 fills it again without a new press.
  MoveTo(AtAngle(200));  // beyond the open range
  EXPECT_EQ(Fill("PathR"), 0);
  EXPECT_EQ(Manager().path, &P("PathR"));  // still held
  MoveTo(AtAngle(80));
  EXPECT_NEAR(Fill("PathR"), 80.f / 360, 1e-3);
}

// The finger goes to this point after a press on the start. The fill is (1 - y) / 2 with y held
// between 1 and -1: y = 0 gives 0.5, while y = 3 counts as 1 and gives 0. It is not compared when
// the stroke completes.
struct LinearCase {
  const char* what;
  Vec2 finger;
  float fill;
  bool completes;
};
// Tracing already derives from googletest's Test class, so the parameter comes in through
// WithParamInterface; TestWithParam would bring a second Test base.
class LinearFill : public Tracing, public ::testing::WithParamInterface<LinearCase> {};

TEST_P(LinearFill, ClampsTheFingerIntoTheStrokesBox) {
  Start("L");
  Press({3, 1});
  MoveTo(GetParam().finger);
  EXPECT_EQ(P("PathL").completed, GetParam().completes);
  if (!GetParam().completes) EXPECT_NEAR(Fill("PathL"), GetParam().fill, 1e-3);
}
INSTANTIATE_TEST_SUITE_P(
    Cases, LinearFill,
    ::testing::Values(LinearCase{"half way", {3, 0}, 0.5f, false},
                      LinearCase{"beside the line is clamped onto it", {4.5f, 0}, 0.5f, false},
                      LinearCase{"above the start gives nothing", {3, 3}, 0.f, false},
                      LinearCase{"beyond the end completes", {3, -3}, 1.f, true}),
    NameByWhat());

TEST_F(Tracing, FlippedLinearStrokeStartsAtItsOtherEnd) {
  ASSERT_TRUE(Load(Scene("L")));
  // Direction and start point are changed before the two frames run, which is why this test does
  // not go through Start.
  P("PathL").flip = true;
  Obj("Letter-1/PathL/Start")->transform.position = {0, -1};
  Frames(2);
  Press({3, -1});
  MoveTo({3, 0.5f});
  // The fill now counts from the lower end: from -1 to 0.5 is 1.5 of 2 units.
  EXPECT_NEAR(Fill("PathL"), 0.75f, 1e-3);
}

TEST_F(Tracing, PointStrokeCompletesInTheFrameItIsTaken) {
  Start("P");
  Press({-3, 0});
  EXPECT_TRUE(P("PathP").completed);
  EXPECT_TRUE(Obj("Letter-1")->Get<Shape>()->completed);
}

TEST_F(Tracing, WithPriorityTheSecondStrokeCannotBeTakenFirst) {
  Start("RL");
  EXPECT_FALSE(P("PathL").StartCollider()->enabled());
  // Even with its start point pressable, the stroke is not the current one.
  P("PathL").EnableStartCollider();
  // The same press and drag complete this stroke when it stands alone, so what stops it here is
  // the radial stroke still ahead of it.
  Press({3, 1});
  MoveTo({3, -3});
  EXPECT_EQ(Manager().path, nullptr);
  EXPECT_FALSE(P("PathL").completed);
  EXPECT_EQ(Fill("PathL"), 0);
}

TEST_F(Tracing, ReleasingAHalfFilledStrokeDrainsItAndShowsItsMarkers) {
  Start("RL");
  Press(AtAngle(0));
  for (float a : {40.f, 80.f, 120.f, 160.f}) MoveTo(AtAngle(a));
  float before = Fill("PathR");
  Lift(AtAngle(160));
  EXPECT_EQ(Manager().path, nullptr);
  EXPECT_TRUE(Obj("Letter-1/PathR/Numbers/N")->ActiveSelf());
  Frame();
  // Before the lift the fill is 160 / 360, about 0.444. Two frames take 0.04 from it, so the drain
  // is 0.02 a frame, and it must end at exactly 0, not below.
  EXPECT_NEAR(Fill("PathR"), before - 0.04f, 1e-4);  // the release frame and this one
  RunFor(1);
  EXPECT_EQ(Fill("PathR"), 0);
}

TEST_F(Tracing, OneStrokeShapeNeverRaisesThePartCallback) {
  Start("L");
  Press({3, 1});
  MoveTo({3, -3});
  Frame();
  EXPECT_TRUE(Obj("Letter-1")->Get<Shape>()->completed);
  // The part callback marks a finished stroke with others still to do, as in the radial test
  // above. Finishing the only stroke completes the shape, and Done is raised instead.
  EXPECT_EQ(Hits("Part"), 0);
  EXPECT_EQ(Hits("Done"), 1);
}

TEST_F(Tracing, CompletionIsHandledOncePerAttemptAndReplayWorksAfterAgain) {
  Start("L");
  Press({3, 1});
  MoveTo({3, -3});
  // The finger rests on the finished stroke through all these frames, and Done must still count 1.
  // The two seconds also outlast the delay before Later is raised.
  RunFor(2);
  EXPECT_EQ(Hits("Done"), 1);
  EXPECT_EQ(Hits("Later"), 1);
  EXPECT_TRUE(Obj("WinPanel/Panel")->ActiveSelf());
  Lift({3, -3});
  // The reset is delayed: the shape is still complete after 0.4 seconds and cleared by 0.6. The
  // old touch is lifted first, so the second attempt begins with a press of its own.
  Manager().Again();
  RunFor(0.4);
  EXPECT_TRUE(Obj("Letter-1")->Get<Shape>()->completed);  // not yet
  RunFor(0.2);
  EXPECT_FALSE(Obj("Letter-1")->Get<Shape>()->completed);
  EXPECT_FALSE(P("PathL").completed);
  RunFor(1.5);
  Press({3, 1});
  MoveTo({3, -3});
  Frame();
  EXPECT_EQ(Hits("Done"), 2);
}

TEST_F(Tracing, FingerRestingOnTheNextStartCarriesStraightOn) {
  // The linear stroke's end is the point stroke's start: one press does both.
  ASSERT_TRUE(Load(Scene("LP")));
  // The start point of PathP sits at the stroke's own origin, so moving the stroke puts that start
  // on the lower end of PathL.
  Obj("Letter-1/PathP")->transform.position = {3, -1};
  Frames(2);
  Press({3, 1});
  MoveTo({3, -1});
  EXPECT_TRUE(P("PathL").completed);
  EXPECT_EQ(Manager().path, &P("PathP"));  // taken by the second probe, without a press
  // A stroke taken over this way needs one more frame to complete, while a pressed point stroke
  // completes in the frame of the press.
  Frame();
  EXPECT_TRUE(P("PathP").completed);
}

struct GuideCase {
  const char* what;
  bool keyStored;
  bool handShown;
};
class GuideHand : public Tracing, public ::testing::WithParamInterface<GuideCase> {};

TEST_P(GuideHand, ShowsAfterTheFirstLetterOnlyWhileTheKeyIsAbsent) {
  if (GetParam().keyStored) prefs_->SetInt("guidedakheli", 1);
  Start("P", R"(, "firstletter": true)");
  Press({-3, 0});
  // The hand is still hidden at 1.4 seconds in both cases. The next 0.2 seconds cross the moment
  // at which it appears if the key is absent.
  RunFor(1.4);
  EXPECT_FALSE(Obj("Hand")->ActiveSelf());
  RunFor(0.2);
  EXPECT_EQ(Obj("Hand")->ActiveSelf(), GetParam().handShown);
}
INSTANTIATE_TEST_SUITE_P(Cases, GuideHand,
                         ::testing::Values(GuideCase{"key absent", false, true},
                                           GuideCase{"key stored", true, false}),
                         NameByWhat());

TEST_F(Tracing, HintHandIsAskedForAndStoppedThroughTheShapesAnimator) {
  std::string scene = Scene("RL");
  // An animator with the shape's trigger and one bool per stroke, named by the path keys.
  std::string anim = R"({"type": "Animator", "states": [{"name": "idle"}], "parameters": [
      {"name": "Letter-1", "type": "trigger"}, {"name": "LetterR", "type": "bool"}, {"name": "LetterL", "type": "bool"},
      {"name": "Completed", "type": "bool"}]}, )";
  // The animator goes in front of the Shape in the same component list, hence the comma at the end
  // of its text. The search does not stop at the manager, whose type is MyShapeManager.
  scene.replace(scene.find(R"({"type": "Shape")"), 0, anim);
  ASSERT_TRUE(Load(scene));
  auto* a = Obj("Letter-1")->Get<Animator>();
  Frames(2);
  EXPECT_FALSE(a->GetBool("LetterR"));
  // The hint is not yet asked for after two frames but has been by 0.3 seconds. A press stops it
  // at once, and after the lift it is back within 1.1 seconds.
  RunFor(0.3);
  EXPECT_TRUE(a->GetBool("LetterR"));
  Press(AtAngle(0));
  EXPECT_FALSE(a->GetBool("LetterR"));
  Lift(AtAngle(0));
  RunFor(1.1);
  EXPECT_TRUE(a->GetBool("LetterR"));
  EXPECT_EQ(P("PathL").PathKey(), "LetterL");
}

TEST(FindByTag, FirstAndAllDirectChildren) {
  GameObject parent("p");
  for (const char* tag : {"A", "B", "A"}) {
    auto c = std::make_unique<GameObject>(std::string("c") + tag);
    c->tag = tag;
    // Every child gets a grandchild tagged B. A search that went deeper would return the first
    // child's grandchild instead of Child(1), and would count four matches instead of one.
    auto grand = std::make_unique<GameObject>("g");
    grand->tag = "B";
    c->AddChild(std::move(grand));
    parent.AddChild(std::move(c));
  }
  EXPECT_EQ(FindChildByTag(&parent, "B"), parent.Child(1));
  EXPECT_EQ(FindChildrenByTag(&parent, "A").size(), 2u);
  EXPECT_EQ(FindChildrenByTag(&parent, "B").size(), 1u);  // direct children only
  EXPECT_EQ(FindChildByTag(&parent, ""), nullptr);
  EXPECT_EQ(FindChildByTag(nullptr, "A"), nullptr);
  EXPECT_TRUE(FindChildrenByTag(&parent, "C").empty());
}

}  // namespace
}  // namespace alefba
