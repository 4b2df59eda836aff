// The drag-and-drop pieces: word-game pieces dragged onto their places, falling pieces, the
// dragged character, the drag menu's targets and its drop-in buttons.
#include <gtest/gtest.h>

#include "activities/drag/button_drop_controller.h"
#include "activities/drag/drag_main.h"
#include "activities/drag/drage_qollab.h"
#include "activities/drag/draging.h"
#include "activities/drag/maindrop_controller.h"
#include "activities/words/game_manager.h"
#include "engine/anim/skeleton.h"
#include "engine/core/scene.h"
#include "engine/media/audio_source.h"
#include "engine/physics/physics.h"
#include "engine/ui/scroll_view.h"
#include "tests/activities/tracing_support.h"
#include "tests/support/game_fixture.h"
#include "tests/support/param_name.h"

namespace alefba {
namespace {
using test_support::NameByWhat;
using test_support::Substitute;

// Counts physics steps, so a test can tell which step did something.
class StepCounter : public Behaviour {
 public:
  // Nothing is declared because no scene sets a field of this component; steps is read directly by
  // the tests.
  static void Declare(Declarer<StepCounter>& d) {}
  int steps = 0;
  void FixedUpdate() override { ++steps; }
};
ALEFBA_COMPONENT(StepCounter, "StepCounter")

const char* kAnimations =
    R"([{"name": "idle", "length": 1, "tracks": []}, {"name": "play", "length": 1, "tracks": []},
  {"name": "play2", "length": 1, "tracks": []}, {"name": "happy", "length": 1, "tracks": []},
  {"name": "sad", "length": 1, "tracks": []}, {"name": "normal", "length": 1, "tracks": []},
  {"name": "idle-left", "length": 1, "tracks": []}, {"name": "idle-right", "length": 1, "tracks": []}])";

// The animation name goes inside quotes, while the list replaces its mark unquoted because it is a
// JSON array already. The list holds the names that the tests later expect, such as "play2" and
// "idle-left".
std::string SkeletonJson(const std::string& animation = "idle") {
  return Substitute(R"({"type": "Skeleton", "animation": "@NAME", "animations": @LIST})",
                    {{"@NAME", animation}, {"@LIST", kAnimations}});
}

// A word page: the camera shows 16 x 9, the page's GameManager, the character and the burst.
std::string WordPage(const std::string& objects, int hearts = 5) {
  // The caller's objects come last in the array, so the text must hold at least one object, with
  // commas between several and none at the end. The place is a trigger at (3, 0), the point where
  // the right drops are aimed. PuzzleCount is 9, well above the single piece that these tests get
  // counted.
  return Substitute(
      R"({"objects": [
    {"name": "Cam", "tag": "MainCamera", "components": [{"type": "Camera", "orthographicSize": 4.5}]},
    {"name": "Steps", "components": [{"type": "StepCounter"}]},
    {"name": "GM", "components": [{"type": "GameManager", "move3": true, "heart": HEARTS, "PuzzleCount": 9}]},
    {"name": "Mivo", "components": [SKEL]},
    {"name": "Pop", "components": [SKEL]},
    {"name": "Kamrang"},
    {"name": "Places", "children": [
      {"name": "Apple", "position": [3, 0], "components": [{"type": "Collider", "size": [1, 1], "isTrigger": true}]}]},
    OBJECTS]})",
      {{"HEARTS", std::to_string(hearts)}, {"SKEL", SkeletonJson()}, {"OBJECTS", objects}});
}

// The piece sits under a parent of its own, so two pieces can both be called "Apple" and still be
// found by path, as in "First/Apple" and "Second/Apple". The parent has no position, which makes
// the given point the world position too.
std::string DragPiece(const std::string& name, Vec2 at, const std::string& pieceName = "Apple") {
  return Substitute(
      R"({"name": "NAME", "children": [{"name": "PIECE", "position": [X, Y], "components": [
      {"type": "Collider", "size": [1, 1], "isTrigger": true}, {"type": "AudioSource", "clip": "sounds/click.ogg"}, SKEL,
      {"type": "DragMain", "gm": "GM", "kamrang": "Kamrang", "skeletonAnimation": "NAME/PIECE", "pop": "Pop",
       "mivo": "Mivo"}]}]})",
      {{"NAME", name},
       {"PIECE", pieceName},
       {"X", std::to_string(at.x)},
       {"Y", std::to_string(at.y)},
       {"SKEL", SkeletonJson()}});
}

// Returns several objects, not one: the piece under its parent, then the boxes, the bubble and the
// sound that it refers to by name. A page with two falling pieces must therefore cut this scenery
// from one of them. The body starts kinematic, so the piece hangs still until it is released.
std::string FallingPiece(const std::string& name, Vec2 at) {
  return Substitute(
      R"({"name": "NAME", "children": [{"name": "Apple", "position": [X, Y], "components": [
      {"type": "Collider", "size": [1, 1], "isTrigger": true}, {"type": "Body", "bodyType": "kinematic"},
      {"type": "DrageQollab", "GM": "GM", "mivo": "Mivo", "pop": "Pop", "lastbox": "LastBox", "newbox": "NewBox",
       "bubble": "Bubble", "snd": "Snd"}]}]},
    {"name": "LastBox"}, {"name": "NewBox", "active": false},
    {"name": "Bubble", "components": [{"type": "AudioSource", "clip": "sounds/wheel.ogg", "loop": true}]},
    {"name": "Snd", "components": [{"type": "AudioSource", "clip": "sounds/cheer.ogg"}]})",
      {{"NAME", name}, {"X", std::to_string(at.x)}, {"Y", std::to_string(at.y)}});
}

// Centred at -4 and 1 high, the ground has its top at -3.5, so a piece 1 high rests with its
// centre near -3.
const char* kGround =
    R"({"name": "zamin", "position": [0, -4], "components": [{"type": "Collider", "size": [16, 1]}]})";

// Shared by the word-page, drag-menu and button tests. Obj looks up paths from the scene root, Gm
// needs a scene with "GM", and Steps needs one with "Steps", which WordPage supplies and MenuPage
// and ButtonPage do not.
class Drag : public test_support::PointerTest {
 protected:
  Drag() {
    // The scenes name clips such as "sounds/click.ogg", so the game's sounds folder is linked into
    // the test's directory under the same relative path.
    std::filesystem::create_symlink(std::filesystem::path(ALEFBA_CONTENT_DIR) / "sounds",
                                    dir_ / "sounds");
  }
  GameObject* Obj(const std::string& path) { return engine->ActiveScene()->Root().FindPath(path); }
  GameManager& Gm() { return *Obj("GM")->Get<GameManager>(); }
  int Steps() { return Obj("Steps")->Get<StepCounter>()->steps; }
  // Takes the object at `from`, moves it to `to` over a few frames and lets go there.
  void DragTo(Vec2 from, Vec2 to, bool release = true) {
    Press(from);
    // Four equal moves, the last one exactly on the target. With release set to false the pointer
    // stays down there, so a test can look at the held piece before it lifts.
    for (int i = 1; i <= 4; ++i) MoveTo(from + (to - from) * (i / 4.f));
    if (release) Lift(to);
  }
  // Runs frames until the step count changes, because a frame need not contain a physics step.
  // Checks placed after it see the effect of the first step since the call, whatever the frame
  // timing.
  void RunUntilStep() {
    int n = Steps();
    while (Steps() == n) Frame();
  }
  // Snapped pieces are compared with a tolerance of a thousandth of a unit, far below the 0.1 and
  // 0.2 offsets used for the drops.
  bool Near(Vec2 a, Vec2 b) { return (a - b).Length() < 1e-3f; }
};

// Each release costs a heart and the right one gives its own back: three wrong releases cost
// three hearts in all.
TEST_F(Drag, ThreeWrongReleasesAndARightOneCostThreeHeartsAndCountOnce) {
  ASSERT_TRUE(Load(WordPage(DragPiece("Pieces", {-3, 0}))))
      << (errors.empty() ? "" : errors.front());
  Frame();
  Vec2 at{-3, 0};
  for (Vec2 wrong : {Vec2{-1, 2}, Vec2{0, -2}, Vec2{-5, 1}}) {
    // A wrong release leaves the piece where it was dropped, so the next drag has to begin there;
    // that is why the loop carries the last point along in at.
    DragTo(at, wrong);
    RunFor(0.1);
    at = wrong;
  }
  EXPECT_EQ(Gm().heart, 2);
  DragTo(at, {3, 0});
  RunFor(1.5);
  // Traced from 5 hearts: three wrong releases leave 2, the right one takes it to 1 and gives one
  // back, which makes 2 again.
  EXPECT_EQ(Gm().heart, 2);
  EXPECT_EQ(Gm().CurPuzzleCount, 1);
  EXPECT_FALSE(Obj("Kamrang")->ActiveSelf());
  EXPECT_EQ(Obj("Mivo")->Get<Skeleton>()->CurrentAnimation(), "normal");
  EXPECT_FALSE(Obj("Pop")->Get<Skeleton>()->RendererEnabled());
  // Placed for good: no more drags, releases or counts.
  DragTo({3, 0}, {-2, -2});
  RunFor(0.5);
  EXPECT_TRUE(Near(Obj("Pieces/Apple")->WorldPosition(), {3, 0}));
  EXPECT_EQ(Gm().heart, 2);
  EXPECT_EQ(Gm().CurPuzzleCount, 1);
  EXPECT_TRUE(errors.empty()) << errors.front();
}

TEST_F(Drag, HeldPieceDoesNotSnapAndSnapsInTheFirstStepAfterRelease) {
  ASSERT_TRUE(Load(WordPage(DragPiece("Pieces", {-3, 0}))));
  Frame();
  // The drop point overlaps the place but is off its centre by 0.2 and 0.1, so a snap to (3, 0)
  // would be visible. Half a second covers many steps in which a held piece must not snap.
  DragTo({-3, 0}, {3.2f, 0.1f}, false);
  RunFor(0.5);  // held over the place
  auto* piece = Obj("Pieces/Apple");
  EXPECT_TRUE(Near(piece->WorldPosition(), {3.2f, 0.1f}));
  EXPECT_EQ(Gm().CurPuzzleCount, 0);
  EXPECT_EQ(Obj("Pieces/Apple")->Get<Skeleton>()->CurrentAnimation(), "play");
  Lift({3.2f, 0.1f});
  EXPECT_EQ(Gm().CurPuzzleCount, 0);  // the step of the release frame came before it
  // The release already marks the piece as being in the right place, but snapping and counting
  // wait for the next physics step.
  EXPECT_TRUE(piece->Get<DragMain>()->isRightPlace);
  RunUntilStep();
  EXPECT_TRUE(Near(piece->WorldPosition(), {3, 0}));
  EXPECT_EQ(Gm().CurPuzzleCount, 1);
  // A placed piece turns its collider off, so it can no longer be picked up.
  EXPECT_FALSE(piece->Get<Collider>()->enabled());
}

TEST_F(Drag, FallingPieceIsCaughtAtOnceWhileHeldAndStaysWhenLetGo) {
  ASSERT_TRUE(Load(WordPage(FallingPiece("Pieces", {-3, 2}))));
  Frame();
  // Unlike the dragged kind, a falling piece is caught by the place while the pointer is still
  // down, so the checks after one step come before the lift.
  DragTo({-3, 2}, {3.1f, 0.2f}, false);
  RunUntilStep();
  auto* piece = Obj("Pieces/Apple");
  auto& q = *piece->Get<DrageQollab>();
  EXPECT_TRUE(q.Caught());
  EXPECT_TRUE(Near(piece->WorldPosition(), {3, 0}));
  EXPECT_FALSE(Obj("LastBox")->ActiveSelf());
  EXPECT_TRUE(Obj("NewBox")->ActiveSelf());
  EXPECT_EQ(Gm().CurPuzzleCount, 0);  // counted 1.5 s later
  Lift({3.1f, 0.2f});
  // The count comes 1.5 seconds after the catch, and 1.6 seconds reach past it. The lift in
  // between must neither start a fall nor cost a heart, so the hearts stay at 5.
  RunFor(1.6);
  EXPECT_EQ(Gm().CurPuzzleCount, 1);
  EXPECT_TRUE(Near(piece->WorldPosition(), {3, 0}));  // the release after the catch drops nothing
  EXPECT_EQ(piece->Get<Body>()->Type(), BodyType::Kinematic);
  EXPECT_EQ(Gm().heart, 5);
}

TEST_F(Drag, FallingPieceReleasedOverTheGroundRestsWithoutWinning) {
  ASSERT_TRUE(Load(WordPage(FallingPiece("Pieces", {-3, 2}) + ", " + kGround)));
  Frame();
  DragTo({-3, 2}, {-1, 0});
  auto* piece = Obj("Pieces/Apple");
  // onDrag stays true after the lift, through the fall, and is cleared only once the piece has
  // come to rest. The bubble sound and the burst run during the fall and have ended by the check
  // two seconds later.
  EXPECT_TRUE(piece->Get<DrageQollab>()->onDrag);
  EXPECT_EQ(Obj("Mivo")->Get<Skeleton>()->CurrentAnimation(), "sad");
  EXPECT_TRUE(Obj("Bubble")->Get<AudioSource>()->IsPlaying());
  EXPECT_TRUE(Obj("Pop")->Get<Skeleton>()->RendererEnabled());
  RunFor(2);
  EXPECT_FALSE(Obj("Bubble")->Get<AudioSource>()->IsPlaying());
  EXPECT_FALSE(Obj("Pop")->Get<Skeleton>()->RendererEnabled());
  auto& q = *piece->Get<DrageQollab>();
  EXPECT_FALSE(q.onDrag);
  EXPECT_FALSE(q.Caught());
  // No delayed win may be waiting either; without this check a count that comes later could go
  // unnoticed.
  EXPECT_FALSE(q.IsInvoking("win"));
  EXPECT_EQ(piece->Get<Body>()->Type(), BodyType::Kinematic);
  float y = piece->WorldPosition().y;
  // The ground spans -4.5 to -3.5 and the piece is 1 high, so a resting centre near -3 lies well
  // inside these bounds. The second reading a second later shows that the piece no longer sinks or
  // slides.
  EXPECT_GT(y, -4.5f);
  EXPECT_LT(y, -2.5f);
  RunFor(1);
  EXPECT_NEAR(piece->WorldPosition().y, y, 1e-4);
  EXPECT_EQ(Gm().CurPuzzleCount, 0);
  EXPECT_EQ(Obj("Mivo")->Get<Skeleton>()->CurrentAnimation(), "normal");
  // It can be taken again from where it rests.
  Vec2 rest = piece->WorldPosition();
  // After resting, the piece has to be kinematic and draggable again, and a later drag onto the
  // place must still catch it.
  DragTo(rest, {3, 0}, false);
  RunUntilStep();
  EXPECT_TRUE(q.Caught());
}

TEST_F(Drag, FallingPieceThatMeetsNothingComesBackToItsStart) {
  ASSERT_TRUE(Load(WordPage(FallingPiece("Pieces", {-3, 2}))));
  Frame();
  DragTo({-3, 2}, {-1, 0});
  // With no ground on this page the fall has nothing to end it, so the piece is put back at its
  // start within these four seconds. It must also be kinematic again, or it would fall once more
  // during the extra second below.
  RunFor(4);
  auto* piece = Obj("Pieces/Apple");
  auto& q = *piece->Get<DrageQollab>();
  EXPECT_TRUE(Near(piece->WorldPosition(), {-3, 2}));
  EXPECT_FALSE(q.onDrag);
  EXPECT_EQ(piece->Get<Body>()->Type(), BodyType::Kinematic);
  RunFor(1);
  EXPECT_TRUE(Near(piece->WorldPosition(), {-3, 2}));  // and stays there
  // So the page can still be won.
  DragTo({-3, 2}, {3, 0}, false);
  RunUntilStep();
  EXPECT_TRUE(q.Caught());
}

// Runs the same steps for both kinds of piece, which take their place at different moments: the
// dragged kind after the lift, the falling kind while it is held.
struct SecondPieceCase {
  const char* what;
  bool falling;
};
class SecondPieceOnAFilledPlace : public Drag,
                                  public ::testing::WithParamInterface<SecondPieceCase> {};
TEST_P(SecondPieceOnAFilledPlace, IsNotTaken) {
  bool falling = GetParam().falling;
  auto piece = [&](const std::string& n, Vec2 at) {
    return falling ? FallingPiece(n, at) : DragPiece(n, at);
  };
  // For the falling kind the second text would repeat the boxes, the bubble and the sound. Cutting
  // it at the comma before "LastBox" keeps just the piece, and both pieces then share the scenery
  // of the first.
  std::string second = piece("Second", {-3, -2});
  if (falling)
    second = second.substr(0, second.find(R"(, {"name": "LastBox")"));  // one set of scenery
  ASSERT_TRUE(Load(WordPage(piece("First", {-3, 2}) + ", " + second)))
      << (errors.empty() ? "" : errors.front());
  Frame();
  DragTo({-3, 2}, {3, 0});
  RunFor(2);
  EXPECT_EQ(Gm().CurPuzzleCount, 1);
  DragTo({-3, -2}, {3.1f, 0.1f}, false);
  // The hold gives the falling kind time to be caught and the wait after the lift gives the
  // dragged kind time to snap, so both chances to fill the place twice are covered. Two seconds
  // also outlast the delayed count.
  RunFor(0.2);
  Lift({3.1f, 0.1f});
  RunFor(2);
  EXPECT_EQ(Gm().CurPuzzleCount, 1);
  auto* two = Obj("Second/Apple");
  EXPECT_FALSE(Near(two->WorldPosition(), {3, 0}));
  // An enabled collider shows that the second piece was not placed and can still be taken.
  EXPECT_TRUE(two->Get<Collider>()->enabled());
  // Nor is the placed piece a place for it.
  EXPECT_TRUE(Near(Obj("First/Apple")->WorldPosition(), {3, 0}));
}
INSTANTIATE_TEST_SUITE_P(Cases, SecondPieceOnAFilledPlace,
                         ::testing::Values(SecondPieceCase{"dragged", false},
                                           SecondPieceCase{"falling", true}),
                         NameByWhat());

// The drag menu: a character that turns, a scrolling page, a target and its buttons.
std::string MenuPage(const std::string& extra = "") {
  // The draggable "Key" at (0, 2) and the target "Key" at (4, 2) share a name because the target
  // ignores pieces of other names. The extra text goes straight after the last child of Content,
  // so it must begin with a comma. With maxX at 0 the content can scroll left from its start but
  // not right.
  return Substitute(R"({"objects": [
    {"name": "Cam", "tag": "MainCamera", "components": [{"type": "Camera", "orthographicSize": 4.5}]},
    {"name": "Page", "components": [{"type": "ScrollView", "content": "Page/Content", "minX": -16, "maxX": 0}],
     "children": [{"name": "Content", "children": [
       {"name": "Mascot", "position": [-4, -2], "components": [{"type": "Collider", "size": [1.5, 2]}, SKEL,
         {"type": "Draging", "skeletonAnimation": "Page/Content/Mascot", "Scroll": "Page", "Sound": "Page/Content/Sound",
          "HasRotation": true}]},
       {"name": "Sound", "active": false},
       {"name": "Key", "position": [0, 2], "components": [{"type": "Collider", "size": [1, 1]},
         {"type": "Draging", "Scroll": "Page"}]},
       {"name": "Targets", "children": [
         {"name": "Key", "position": [4, 2], "components": [{"type": "Collider", "size": [1, 1], "isTrigger": true},
           {"type": "maindropController", "btn1": "Page/Content/B1", "btn2": "Page/Content/B2", "btn3": "Page/Content/B3",
            "nextTarget": "Page/Content/Next", "hand": "Page/Content/Hand", "fisrtpage": true}]}]},
       {"name": "B1", "active": false}, {"name": "B2", "active": false}, {"name": "B3", "active": false},
       {"name": "Next", "active": false}, {"name": "Hand"}EXTRA]}]}]})",
                    {{"SKEL", SkeletonJson()}, {"EXTRA", extra}});
}

TEST_F(Drag, CharacterTurnsToFaceItsWayAndHoldsThePageStill) {
  ASSERT_TRUE(Load(MenuPage())) << (errors.empty() ? "" : errors.front());
  Frame();
  auto* mascot = Obj("Page/Content/Mascot");
  auto& page = *Obj("Page")->Get<ScrollView>();
  Press({-4, -2});
  // Pressing the mascot turns the scroll view off until the lift, so the same pointer cannot also
  // scroll the page.
  EXPECT_FALSE(page.enabled());
  MoveTo({-3, -2});
  // Moving right gives a yaw of 180 and moving left gives 0. A repeated position has no direction
  // and must keep the last yaw.
  EXPECT_EQ(mascot->transform.yaw, 180);
  EXPECT_TRUE(Obj("Page/Content/Sound")->ActiveSelf());
  EXPECT_EQ(mascot->Get<Skeleton>()->CurrentAnimation(), "play");
  MoveTo({-3, -2});  // no move, no turn
  EXPECT_EQ(mascot->transform.yaw, 180);
  MoveTo({-5, -1.5f});
  EXPECT_EQ(mascot->transform.yaw, 0);
  EXPECT_TRUE(mascot->Get<Draging>()->rot);
  EXPECT_NEAR(Obj("Page/Content")->transform.position.x, 0, 1e-5);  // the page did not scroll
  Lift({-5, -1.5f});
  // The idle pose follows the last direction moved, here left, and loops until the next drag.
  EXPECT_EQ(mascot->Get<Skeleton>()->CurrentAnimation(), "idle-left");
  EXPECT_TRUE(mascot->Get<Skeleton>()->Looping());
  EXPECT_FALSE(Obj("Page/Content/Sound")->ActiveSelf());
  EXPECT_TRUE(page.enabled());
  EXPECT_TRUE(Near(mascot->WorldPosition(), {-5, -1.5f}));
}

TEST_F(Drag, CharacterStaysWithinTheScreensHeight) {
  ASSERT_TRUE(Load(MenuPage()));
  Frame();
  auto* mascot = Obj("Page/Content/Mascot");
  // With an orthographic size of 4.5 the screen reaches from -4.5 to 4.5 in height. A drag to -8
  // therefore stops at -4.5 and one to 7 stops at 4.5, while x is left as dragged.
  DragTo({-4, -2}, {-4, -8});
  Frame();
  EXPECT_NEAR(mascot->WorldPosition().y, -4.5f, 1e-3);
  EXPECT_NEAR(mascot->WorldPosition().x, -4, 1e-3);
  Vec2 now = mascot->WorldPosition();
  // The second drag starts from the held-back position, because the mascot is there and not under
  // the point where the finger was lifted.
  DragTo(now, {-4, 7});
  Frame();
  EXPECT_NEAR(mascot->WorldPosition().y, 4.5f, 1e-3);
}

TEST_F(Drag, ADragOnTheEmptyPageScrollsItAndOneOnAButtonDoesNot) {
  ASSERT_TRUE(Load(MenuPage(
      R"(, {"name": "Button", "position": [2, 3], "components": [{"type": "Collider"}]})")));
  Frame();
  // The content follows the pointer one to one, so 4 units to the left take it from 0 to -4. The 8
  // units back would give 4, and the limit holds it at 0.
  DragTo({2, -3}, {-2, -3});
  EXPECT_NEAR(Obj("Page/Content")->transform.position.x, -4, 1e-3);
  DragTo({-2, -3}, {6, -3});  // held at its right end
  EXPECT_NEAR(Obj("Page/Content")->transform.position.x, 0, 1e-3);
  // The content is back at 0 here, so the button's collider lies at (2, 3) in the world and the
  // press hits it instead of the empty page.
  DragTo({2, 3}, {-3, 3});
  EXPECT_NEAR(Obj("Page/Content")->transform.position.x, 0, 1e-3);
}

// One row holds the stored hint and the kind of page before the drop, and the state of the hand
// and the hint after it.
struct TargetCase {
  const char* what;
  bool stored;  // "guidemain" is "done" before the drop
  bool firstPage;
  bool handStays;
  bool doneAfter;  // "guidemain" is "done" after it
};
class TargetReached : public Drag, public ::testing::WithParamInterface<TargetCase> {};
TEST_P(TargetReached, ShowsTheButtonsAndMarksTheHintOnce) {
  const TargetCase& c = GetParam();
  // Stored before the scene loads, as it would be after an earlier visit.
  if (c.stored) prefs_->SetString("guidemain", "done");
  std::string scene = MenuPage();
  // The flag is flipped in the scene text, so the later page differs from the first one in nothing
  // else.
  if (!c.firstPage) scene = Substitute(scene, {{R"("fisrtpage": true)", R"("fisrtpage": false)"}});
  ASSERT_TRUE(Load(scene));
  Frame();
  DragTo({0, 2}, {4, 2});
  RunFor(0.2);
  for (const char* b : {"B1", "B2", "B3", "Next"})
    EXPECT_TRUE(Obj(std::string("Page/Content/") + b)->ActiveSelf()) << b;
  // Of the three rows only the first visit to the first page hides the hand. With the hint already
  // stored, or on a later page, the hand stays as the scene has it.
  EXPECT_EQ(Obj("Page/Content/Hand")->ActiveSelf(), c.handStays);
  // Checks for the key itself, since a later page must not write "guidemain" at all.
  EXPECT_EQ(prefs_->HasKey("guidemain"), c.doneAfter);
  if (c.doneAfter) EXPECT_EQ(prefs_->GetString("guidemain"), "done");
}
INSTANTIATE_TEST_SUITE_P(
    Cases, TargetReached,
    ::testing::Values(TargetCase{"first_page_hint_already_done", true, true, true, true},
                      TargetCase{"first_page_first_time", false, true, false, true},
                      TargetCase{"later_page", false, false, true, false}),
    NameByWhat());

TEST_F(Drag, TargetIgnoresAPieceOfAnotherName) {
  ASSERT_TRUE(Load(MenuPage()));
  Frame();
  // The mascot is dropped right on the target, so the overlap is real and only the name differs
  // from "Key".
  DragTo({-4, -2}, {4, 2});
  RunFor(0.2);
  EXPECT_FALSE(Obj("Page/Content/B1")->ActiveSelf());
  EXPECT_TRUE(Obj("Page/Content/Hand")->ActiveSelf());
}

// A page of one drop-in button; pressing it counts a hit.
std::string ButtonPage(const std::string& mod, const std::string& extra = "") {
  // The page starts inactive, and the test starts the drop-in by opening it. The mod text is a
  // whole JSON member such as "mod1": true, and the extra text follows the button's components, so
  // it must begin with a comma. The press reaction adds to the counter on "Hits", which lies
  // outside the page.
  return Substitute(R"({"objects": [
    {"name": "Cam", "tag": "MainCamera", "components": [{"type": "Camera", "orthographicSize": 4.5}]},
    {"name": "Page", "active": false, "children": [
      {"name": "Button", "components": [{"type": "Collider", "size": [2, 2]}, {"type": "AudioSource", "clip": "sounds/click.ogg"}, SKEL,
        {"type": "buttonDropController", "Button": "Page/Button", MOD},
        {"type": "OnPress", "reactions": [{"target": "Hits", "call": "Hit"}]}]EXTRA}]},
    {"name": "Hits", "components": [{"type": "HitCounter"}]}]})",
                    {{"SKEL", SkeletonJson()}, {"MOD", mod}, {"EXTRA", extra}});
}

struct DropCase {
  const char* what;
  const char* mod;
  double settles;  // seconds after the page opens
  const char* extra;
};
class DropInButton : public Drag, public ::testing::WithParamInterface<DropCase> {};
TEST_P(DropInButton, CanBePressedOnlyOnceSettled) {
  const DropCase& c = GetParam();
  ASSERT_TRUE(Load(ButtonPage(c.mod, c.extra))) << (errors.empty() ? "" : errors.front());
  Frame();
  Obj("Page")->SetActive(true);
  double opened = engine->Time();
  // Runs frames until the given time since opening, taps the button's centre and returns all hits
  // so far. The times must rise from call to call, because time already passed cannot be tested
  // again.
  auto tapsAt = [&](double t) {
    while (engine->Time() - opened < t) Frame();
    Press({0, 0});
    Lift({0, 0});
    return Hits("Hits");
  };
  EXPECT_EQ(tapsAt(0.2), 0);
  // For mod1, which settles at 1.8, the taps come at about 0.2, 1.7 and 1.85 seconds. The first
  // two must do nothing, so the total of 1 comes from the last tap alone.
  EXPECT_EQ(tapsAt(c.settles - 0.1), 0);
  EXPECT_NE(Obj("Page/Button")->Get<Skeleton>()->CurrentAnimation(), "play2");
  EXPECT_EQ(tapsAt(c.settles + 0.05), 1);
  EXPECT_EQ(Obj("Page/Button")->Get<Skeleton>()->CurrentAnimation(), "play2");
  EXPECT_TRUE(Obj("Page/Button")->Get<Skeleton>()->Looping());
  EXPECT_TRUE(errors.empty()) << errors.front();
}
// A lesson gate that opens the button's collider every frame does not hurry the drop-in.
const char* kOpenGate = R"(, "children": [{"name": "Gate", "components": [{"type": "Sprite"},
    {"type": "LevelGate", "Lock": "Page/Button", "LockNumber": 1}]}])";
// The expected times are the mod's number plus 0.8 seconds: 1.8, 2.8 and 3.8. The gated row must
// match plain mod3.
INSTANTIATE_TEST_SUITE_P(Cases, DropInButton,
                         ::testing::Values(DropCase{"mod1", R"("mod1": true)", 1.8, ""},
                                           DropCase{"mod2", R"("mod2": true)", 2.8, ""},
                                           DropCase{"mod3", R"("mod3": true)", 3.8, ""},
                                           DropCase{"mod3_behind_an_open_gate", R"("mod3": true)",
                                                    3.8, kOpenGate}),
                         NameByWhat());

TEST_F(Drag, DropInButtonPlaysItsSoundAndDropsInAgainWhenItsPageReopens) {
  ASSERT_TRUE(Load(ButtonPage(R"("mod2": true)")));
  Frame();
  Obj("Page")->SetActive(true);
  // At 1.1 seconds the mod2 button is still dropping in: its sound has started once and it shows
  // "play". Two more seconds pass its settling time of 2.8.
  RunFor(1.1);
  auto* sound = Obj("Page/Button")->Get<AudioSource>();
  EXPECT_EQ(sound->PlayCount(), 1);
  EXPECT_EQ(Obj("Page/Button")->Get<Skeleton>()->CurrentAnimation(), "play");
  RunFor(2);
  EXPECT_TRUE(Obj("Page/Button")->Get<buttonDropController>()->Settled());
  Obj("Page")->SetActive(false);
  // A frame runs while the page is closed, so closing and opening are seen as separate changes.
  // Reopening must start the drop-in from the beginning, with the collider off again.
  Frame();
  Obj("Page")->SetActive(true);
  Frame();
  EXPECT_FALSE(Obj("Page/Button")->Get<buttonDropController>()->Settled());
  EXPECT_FALSE(Obj("Page/Button")->Get<Collider>()->enabled());
}

}  // namespace
}  // namespace alefba
