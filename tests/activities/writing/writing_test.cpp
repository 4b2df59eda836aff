// A writing page driven by scripted pointer input on a small letter of its own: which strokes
// are kept, what a wrong one costs, the finished letter, the letter list and the controls.
#include <gtest/gtest.h>

#include <fstream>

#include "activities/words/game_manager.h"
#include "activities/writing/events.h"
#include "activities/writing/inputs_handler.h"
#include "activities/writing/line_renderer_attributes.h"
#include "activities/writing/tracing_part.h"
#include "activities/writing/writing_handler.h"
#include "engine/core/scene.h"
#include "engine/media/audio_source.h"
#include "engine/render/line_renderer.h"
#include "engine/render/sprite.h"
#include "tests/activities/tracing_support.h"
#include "tests/support/game_fixture.h"
#include "tests/support/param_name.h"

namespace alefba {
namespace {
using test_support::NameByWhat;

// The test letter: a body stroke along y = 0 through points 1, 2, 3; a dot (point 4) below
// it; a short top stroke through points 5 and 6. Stroke priorities are set per test.
constexpr Vec2 kP1{-2, 0}, kP2{0, 0}, kP3{2, 0}, kDot{0, -1.5f}, kP5{-2, 1.5f}, kP6{2, 1.5f};
// It lies 0.8 above point 2, whose radius is 0.3, and inside the 6 by 4 body, which reaches up to
// y = 2.
constexpr Vec2 kOnLetter{0, 0.8f};      // on the letter between the points
// Above the body's edge at y = 2 and below the background's edge at y = 4.5.
constexpr Vec2 kOnBackground{0, 3.5f};  // outside the letter, inside the writing area

// The triggers overlap, and z sets them apart: points at -1, the letter's body at 1 and the
// background at 2. The tests rely on a touch at a point being taken as that point and not as the
// letter around it.
std::string Point(int index, Vec2 at, bool single = false) {
  return R"({"name": "Point)" + std::to_string(index) +
         R"(", "tag": "TracingPoint", "position": [)" + std::to_string(at.x) + ", " +
         std::to_string(at.y) + R"(], "z": -1, "components": [
           {"type": "Collider", "shape": "circle", "radius": 0.3, "isTrigger": true},
           {"type": "TracingPoint", "index": )" +
         std::to_string(index) + R"(, "single_touch": )" + (single ? "true" : "false") + "}]}";
}

// The body stroke always has priority 1; the other two are passed in, so a test can decide which
// strokes have to wait. Stroke2 is the dot, the one stroke with a single point.
std::string Letter(const std::string& name, bool active, int dotPriority, int topPriority) {
  return R"({"name": ")" + name + R"(", "active": )" + (active ? "true" : "false") +
         R"(, "children": [
      {"name": "Body", "tag": "Letter", "z": 1, "components": [
        {"type": "Collider", "shape": "box", "size": [6, 4], "isTrigger": true}]},
      {"name": "Stroke1", "components": [{"type": "TracingPart", "order": [1, 2, 3], "priority": 1}]},
      {"name": "Stroke2", "components": [{"type": "TracingPart", "order": [4], "priority": )" +
         std::to_string(dotPriority) + R"(}]},
      {"name": "Stroke3", "components": [{"type": "TracingPart", "order": [5, 6], "priority": )" +
         std::to_string(topPriority) + R"(}]},
      {"name": "Points", "children": [)" +
         Point(1, kP1) + ", " + Point(2, kP2) + ", " + Point(3, kP3) + ", " + Point(4, kDot, true) +
         ", " + Point(5, kP5) + ", " + Point(6, kP6) + "]}]}";
}

// A letter whose body is one pen motion of two strokes: the body as above, then a short stroke
// from beside its end (within the page's start tolerance) down to the left, through points 7
// and 8. The dot and the top stroke come after; the top stroke touches neither.
constexpr Vec2 kP7{2.4f, -1}, kP8{1.2f, -2};
std::string PenLetter(const std::string& name) {
  return R"({"name": ")" + name + R"(", "children": [
      {"name": "Body", "tag": "Letter", "z": 1, "components": [
        {"type": "Collider", "shape": "box", "size": [7, 5], "isTrigger": true}]},
      {"name": "Stroke1", "components": [{"type": "TracingPart", "order": [1, 2, 3], "priority": 1}]},
      {"name": "Stroke2", "components": [{"type": "TracingPart", "order": [7, 8], "priority": 2}]},
      {"name": "Stroke3", "components": [{"type": "TracingPart", "order": [4], "priority": 3}]},
      {"name": "Stroke4", "components": [{"type": "TracingPart", "order": [5, 6], "priority": 3}]},
      {"name": "Points", "children": [)" +
         Point(1, kP1) + ", " + Point(2, kP2) + ", " + Point(3, kP3) + ", " + Point(4, kDot, true) +
         ", " + Point(5, kP5) + ", " + Point(6, kP6) + ", " + Point(7, kP7) + ", " + Point(8, kP8) +
         "]}]}";
}

struct PageOptions {
  bool penLetter = false;  // PenLetter in place of Letter
  int dotPriority = 2, topPriority = 2;
  bool withGM = true;
  int letters = 1;
  bool hidesPage = true;
  std::string extraHandler;  // more fields of the WritingHandler, with a leading comma
};

std::string PageScene(const PageOptions& o) {
  std::string letters, paths;
  for (int i = 0; i < o.letters; ++i) {
    std::string name = "L" + std::to_string(i);
    letters += (i ? ", " : "") +
               (o.penLetter ? PenLetter(name) : Letter(name, i == 0, o.dotPriority, o.topPriority));
    paths += std::string(i ? ", " : "") + "\"Page/Letters/" + name + "\"";
  }
  return R"({"objects": [
    {"name": "Cam", "tag": "MainCamera", "components": [{"type": "Camera", "orthographicSize": 5}]},
    {"name": "GameManager", "components": [{"type": "GameManager", "move1": true, "PuzzleCount": 5, "heart": 3}]},
    {"name": "Page", "children": [
      {"name": "Background", "tag": "Background", "z": 2, "components": [
        {"type": "Collider", "shape": "box", "size": [14, 9], "isTrigger": true}]},
      {"name": "Hand", "children": [{"name": "Picture", "components": [{"type": "Sprite", "size": [1, 1]}]}]},
      {"name": "Sounds", "children": [
        {"name": "Positive", "components": [{"type": "AudioSource", "clip": "sounds/click.ogg"}]},
        {"name": "Wrong", "components": [{"type": "AudioSource", "clip": "sounds/click.ogg"}]},
        {"name": "Cheer", "components": [{"type": "AudioSource", "clip": "sounds/click.ogg"}]}]},
      {"name": "Letters", "components": [{"type": "WritingHandler", "letters": [)" +
         paths + R"(],)" + (o.withGM ? R"("GM": "GameManager",)" : "") + R"(
        "lastpart": )" +
         (o.hidesPage ? "\"Page\"" : "null") +
         R"(, "hand": "Page/Hand", "strokeLineTemplate": "Line", "circlePointTemplate": "Dot",
        "positiveSound": "Page/Sounds/Positive", "wrongSound": "Page/Sounds/Wrong", "cheeringSound": "Page/Sounds/Cheer")" +
         o.extraHandler + R"(}],
       "children": [)" +
         letters + R"(]}]}],
    "templates": {
      "Line": {"name": "Line", "tag": "LineRenderer", "components": [
        {"type": "LineRenderer", "worldSpace": true, "width": 0.2},
        {"type": "LineRendererAttributes", "colors": ["#3fa7d6", "#59cd90"]}]},
      "Dot": {"name": "Dot", "tag": "CirclePoint", "components": [{"type": "Sprite", "size": [0.3, 0.3]}]}}})";
}

// Opens a generated page and writes on it with scripted strokes. The helpers read the results back
// from the scene: the hearts, play counts, written flags, lines and dots.
class Writing : public test_support::PointerTest {
 protected:
  void SetUp() override {
    WritingHandler::currentLetterIndex = 0;
    // The page's sounds name their clip relative to the test's own directory, so the clip has to
    // be copied there before Open loads the scene.
    std::filesystem::create_directories(dir_ / "sounds");
    std::filesystem::copy_file(test_support::GameFixture::GameContentDir() / "sounds" / "click.ogg",
                               dir_ / "sounds" / "click.ogg");
  }
  // The static index would otherwise carry over into the next test that opens a writing page.
  void TearDown() override { WritingHandler::currentLetterIndex = 0; }
  void Open(const PageOptions& o = {}) {
    ASSERT_TRUE(Load(PageScene(o))) << (errors.empty() ? "" : errors.front());
    Frame();
  }
  GameObject* Obj(const std::string& path) { return engine->ActiveScene()->Root().FindPath(path); }
  WritingHandler& Handler() { return *Obj("Page/Letters")->Get<WritingHandler>(); }
  int Hearts() { return Obj("GameManager")->Get<GameManager>()->heart; }
  int Plays(const std::string& sound) {
    return Obj("Page/Sounds/" + sound)->Get<AudioSource>()->PlayCount();
  }
  bool Written(int stroke, const std::string& letter = "L0") {
    return Obj("Page/Letters/" + letter + "/Stroke" + std::to_string(stroke))
        ->Get<TracingPart>()
        ->succeded;
  }
  // The lines still on the page (a destroyed one goes at the end of its frame).
  std::vector<GameObject*> Lines() {
    // Drawn lines are looked for directly under the scene's root and not under the page. They come
    // in child order, which is why tests take back() as the newest line.
    std::vector<GameObject*> out;
    for (auto& c : engine->ActiveScene()->Root().Children())
      if (c->tag == "LineRenderer" && !c->PendingDestroy()) out.push_back(c.get());
    return out;
  }
  // Counts the circles attached to one line, leaving out those already marked for destruction.
  static int Dots(GameObject* line) {
    int n = 0;
    for (auto& c : line->Children()) n += c->tag == "CirclePoint" && !c->PendingDestroy();
    return n;
  }
  // Moves the held finger to `to` in steps of 0.08 world units, one frame each.
  void Slide(Vec2 from, Vec2 to) {
    Vec2 d = to - from;
    // At least one step, so a slide between equal points does not divide by zero. A leg of 2
    // units, as from point 1 to point 2, takes 25 moves.
    int n = std::max(1, int(d.Length() / 0.08f));
    // Starts at i = 1 because the finger is already at `from`; the caller has to have pressed or
    // moved there first.
    for (int i = 1; i <= n; ++i) MoveTo(from + d * (float(i) / float(n)));
  }
  // A stroke: a press at the first waypoint, a slide through the others, a lift at the last.
  void Stroke(const std::vector<Vec2>& way) {
    // The way must not be empty. With a single waypoint there is no slide, and the stroke is the
    // same as a tap.
    Press(way.front());
    for (size_t i = 1; i < way.size(); ++i) Slide(way[i - 1], way[i]);
    Lift(way.back());
  }
  void Tap(Vec2 at) {
    Press(at);
    Lift(at);
  }
  void WriteBody() { Stroke({kP1, kP2, kP3}); }
};

// A stroke can fail without losing a heart: one that never began on a point is not judged at all,
// so `written` and `heartsLost` are given separately.
struct StrokeCase {
  const char* what;
  std::vector<Vec2> way;
  bool written;
  int heartsLost;
};

class StrokeOrder : public Writing, public ::testing::WithParamInterface<StrokeCase> {};

TEST_P(StrokeOrder, KeepsTheStrokeOnlyWhenItsPointsComeInOrder) {
  Open();
  const StrokeCase& c = GetParam();
  Stroke(c.way);
  Frame();
  EXPECT_EQ(Written(1), c.written);
  EXPECT_EQ(3 - Hearts(), c.heartsLost);
  // A wrong stroke has to take its line with it, so a line remains only for a written one.
  EXPECT_EQ(Lines().size(), c.written ? 1u : 0u);
  EXPECT_EQ(Plays("Positive"), c.written ? 1 : 0);
  // A lost heart and the wrong sound go together, one for each judged stroke, so the same number
  // serves for both.
  EXPECT_EQ(Plays("Wrong"), c.heartsLost);
  // Every stroke leaves the page ready for the next one.
  EXPECT_TRUE(Handler().currentTracingPoints.empty());
  // The letter's points count from 1, so 0 stands for no previous point. A leftover value here
  // would run into the next stroke.
  EXPECT_EQ(Handler().previousTracingPointIndex, 0);
  EXPECT_FALSE(Handler().currentLineRender);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, StrokeOrder,
    ::testing::Values(
        StrokeCase{"in_order", {kP1, kP2, kP3}, true, 0},
        // Off point 2 onto the letter and back: the repeat is recorded once, 1 2 3 matches.
        StrokeCase{"a_point_passed_twice_counts_once", {kP1, kP2, {0.6f, 0}, kP2, kP3}, true, 0},
        // Round point 2 over the letter: 1 3.
        StrokeCase{
            "a_skipped_point", {kP1, {-1, 0}, {-0.5f, 0.8f}, {0.5f, 0.8f}, {1, 0}, kP3}, false, 1},
        StrokeCase{"backwards", {kP3, kP2, kP1}, false, 1},
        StrokeCase{"stopped_short", {kP1, kP2}, false, 1},
        // Kept on reaching point 3; going back over it is a stroke of its own, and wrong.
        StrokeCase{"past_the_end_and_back", {kP1, kP2, kP3, {2.6f, 0}, kP2}, true, 1},
        // A press away from the points begins nothing: the moves that follow draw no line.
        StrokeCase{"pressed_on_the_letter_off_the_points", {kOnLetter, kP1, kP2, kP3}, false, 0},
        StrokeCase{"pressed_on_the_background", {kOnBackground, kP1, kP2, kP3}, false, 0}),
    NameByWhat());

// Each way is one press, slide and lift; the strokes written and the hearts lost after them all.
struct MotionCase {
  const char* what;
  std::vector<std::vector<Vec2>> ways;
  std::vector<int> written;  // strokes of PenLetter written at the end
  int heartsLost;
};

class PenMotion : public Writing, public ::testing::WithParamInterface<MotionCase> {};

TEST_P(PenMotion, TouchingStrokesAreWrittenOnWithoutALift) {
  Open({.penLetter = true});
  const MotionCase& c = GetParam();
  for (auto& way : c.ways) Stroke(way);
  Frame();
  for (int s = 1; s <= 4; ++s)
    EXPECT_EQ(Written(s), std::count(c.written.begin(), c.written.end(), s) > 0) << "stroke " << s;
  EXPECT_EQ(3 - Hearts(), c.heartsLost);
  EXPECT_EQ(Plays("Positive"), int(c.written.size()));
  EXPECT_EQ(Lines().size(), c.written.size()) << "one kept line a stroke, nothing else";
  EXPECT_FALSE(Handler().currentLineRender);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PenMotion,
    ::testing::Values(
        MotionCase{"both_strokes_in_one_motion", {{kP1, kP2, kP3, kP7, kP8}}, {1, 2}, 0},
        MotionCase{"lifted_between_them", {{kP1, kP2, kP3}, {kP7, kP8}}, {1, 2}, 0},
        // The top stroke touches neither: running on into it is not one pen stroke.
        MotionCase{"on_past_the_pen_strokes_end", {{kP1, kP2, kP3, kP7, kP8, kP5, kP6}}, {1, 2}, 1},
        MotionCase{"the_second_backwards_in_the_motion", {{kP1, kP2, kP3, kP8, kP7}}, {1}, 1},
        MotionCase{"the_second_backwards_on_its_own", {{kP1, kP2, kP3}, {kP8, kP7}}, {1}, 1},
        MotionCase{"the_second_before_the_first", {{kP7, kP8}}, {}, 1},
        // A pen starts at the tip, 0.8 before the first point; 1.3 away is too far.
        MotionCase{"begun_on_the_letter_near_the_start", {{{-2.8f, 0}, kP1, kP2, kP3}}, {1}, 0},
        MotionCase{"begun_too_far_from_the_start", {{{-2, -1.3f}, kP1, kP2, kP3}}, {}, 0},
        MotionCase{"begun_on_the_second_point_near_the_start", {{kP3, kP7, kP8}}, {}, 1},
        MotionCase{"a_touching_stroke_begun_near_its_start_on_its_own",
                   {{kP1, kP2, kP3}, {{2.5f, -0.5f}, kP7, kP8}},
                   {1, 2},
                   0},
        // Near its start but nearer its end: a short stroke begun there begins nothing.
        MotionCase{"a_short_stroke_begun_near_its_end",
                   {{kP1, kP2, kP3}, {{1.65f, -1.6f}, kP8, kP7}},
                   {1},
                   0},
        MotionCase{
            "a_press_near_the_start_that_goes_nowhere", {{{-2.8f, 0}, {-2.6f, 0.2f}}}, {}, 0},
        // The points in order, but by way of a place 1 away from every stroke.
        MotionCase{"a_detour_far_off_the_letters_way", {{kP1, {-1, -1.3f}, kP2, kP3}}, {}, 1},
        MotionCase{"a_wobble_near_the_way", {{kP1, {-1, -0.5f}, kP2, {1, 0.5f}, kP3}}, {1}, 0}),
    NameByWhat());

TEST_F(Writing, AHigherPriorityStrokeWaitsForTheLongerLowerOne) {
  Open();
  // The points are followed correctly, yet the stroke is refused and costs a heart, because the
  // body with its lower priority number is still unwritten. The same movement succeeds after
  // WriteBody and costs nothing more.
  Stroke({kP5, kP6});  // priority 2 before the priority 1 body
  EXPECT_FALSE(Written(3));
  EXPECT_EQ(Hearts(), 2);
  WriteBody();
  Stroke({kP5, kP6});
  EXPECT_TRUE(Written(1));
  EXPECT_TRUE(Written(3));
  EXPECT_EQ(Hearts(), 2);
}

TEST_F(Writing, ADotHoldsNoStrokeBackAndWaitsForItsBody) {
  // The top stroke has priority 3; the only stroke below it with more than one point is the body.
  Open({.dotPriority = 2, .topPriority = 3});
  // The body, priority 1, is unwritten, so the tap is judged wrong and costs a heart.
  Tap(kDot);
  EXPECT_FALSE(Written(2)) << "the dot comes after its body";
  EXPECT_EQ(Hearts(), 2);
  WriteBody();
  // Written while the dot is still missing. With its priority 2 below the top stroke's 3, the dot
  // would block it if strokes of one point counted.
  Stroke({kP5, kP6});
  EXPECT_TRUE(Written(3)) << "an unwritten one-point stroke holds nothing back";
  Tap(kDot);
  EXPECT_TRUE(Written(2));
}

// A tap leaves the circle but no line points, so both the attributes and the renderer have to
// report 0. The body is written first, which makes the dot's line the last of the two.
TEST_F(Writing, ADotWrittenByATapKeepsASingleDot) {
  Open();
  WriteBody();
  Tap(kDot);
  Frame();
  ASSERT_TRUE(Written(2));
  std::vector<GameObject*> lines = Lines();
  ASSERT_EQ(lines.size(), 2u);
  GameObject* dotLine = lines.back();
  EXPECT_EQ(Dots(dotLine), 1);
  EXPECT_EQ(dotLine->Get<LineRendererAttributes>()->numberOfPoints, 0);
  EXPECT_EQ(dotLine->Get<LineRenderer>()->PointCount(), 0u);
}

TEST_F(Writing, AStrokeAfterAWrittenDotDrawsALineOfItsOwn) {
  // The dot's line is finished: a wrong stroke after it must not take the dot away with it.
  Open({.dotPriority = 1});
  // With priority 1, the same as the body, the dot may be written first.
  Tap(kDot);
  ASSERT_TRUE(Written(2));
  // The backwards stroke is wrong and its line is removed. Exactly one line with its dot has to be
  // left, which shows that the stroke did not go on drawing into the dot's finished line.
  Stroke({kP3, kP2, kP1});
  Frame();
  ASSERT_EQ(Lines().size(), 1u);
  EXPECT_EQ(Dots(Lines()[0]), 1);
}

TEST_F(Writing, AWrittenStrokeIsSmoothedWithADotAtEachEnd) {
  Open();
  WriteBody();
  Frame();
  ASSERT_EQ(Lines().size(), 1u);
  GameObject* line = Lines()[0];
  auto* attrs = line->Get<LineRendererAttributes>();
  // Sampled every 0.1 to 0.16 units over 4 units: about 30 points before, ten times that after.
  EXPECT_GT(attrs->numberOfPoints, 200);
  // The attributes and the renderer each hold a count, and the two have to agree after smoothing
  // has replaced the points.
  EXPECT_EQ(size_t(attrs->numberOfPoints), line->Get<LineRenderer>()->PointCount());
  EXPECT_EQ(Dots(line), 2);
  // The first and last points are compared with the outer tracing points, as smoothing must not
  // shorten the stroke; 0.2 leaves room for the sampling distance.
  EXPECT_NEAR(attrs->points.front().x, kP1.x, 0.2f);
  EXPECT_NEAR(attrs->points.back().x, kP3.x, 0.2f);
}

TEST_F(Writing, SlidingOntoTheBackgroundLosesTheLineAndAHeartBeforeTheLift) {
  Open();
  Press(kP1);
  Slide(kP1, kP2);
  ASSERT_EQ(Lines().size(), 1u);
  // Going straight up from point 2, the finger leaves the body at y = 2 and meets no other point,
  // as 5 and 6 lie 2 units to the side. The stroke has to end there, while the finger is still
  // down.
  Slide(kP2, kOnBackground);
  EXPECT_TRUE(Lines().empty());
  EXPECT_EQ(Hearts(), 2);
  EXPECT_EQ(Plays("Wrong"), 1);
  // The finger stays down and ends on point 3. Since the stroke is already over, neither these
  // moves nor the lift may draw a line or take a second heart.
  Slide(kOnBackground, kP3);
  Lift(kP3);
  EXPECT_EQ(Hearts(), 2) << "the lift ends nothing more";
  EXPECT_FALSE(Written(1));
  EXPECT_TRUE(Lines().empty());
}

TEST_F(Writing, TheFinishedLetterCheersKeepsItsLinesAndHidesThePageLater) {
  Open();
  WriteBody();
  Tap(kDot);
  // Two of the three strokes are written, and the letter must not count as done before the last.
  ASSERT_FALSE(Handler().letterDone);
  Stroke({kP5, kP6});
  // Taken when the last stroke has returned, as the base for the timing at the end of the test.
  double done = engine->Time();
  EXPECT_TRUE(Handler().letterDone);
  EXPECT_EQ(Plays("Cheer"), 1);
  // Just the sprite of the hand is switched off, so the check looks at the component and not at
  // the object.
  EXPECT_FALSE(Obj("Page/Hand/Picture")->Get<Sprite>()->enabled());
  std::vector<GameObject*> lines = Lines();
  ASSERT_EQ(lines.size(), 3u);
  for (GameObject* l : lines) EXPECT_TRUE(l->Get<LineRenderer>()->enabled());
  // Touches now change nothing.
  Press(kP3);
  Slide(kP3, kP2);
  Lift(kP2);
  EXPECT_EQ(Lines().size(), 3u);
  EXPECT_EQ(Hearts(), 3);
  // The touches above used up part of the delay. This makes sure that at least 0.2 s remain, so
  // the wait computed next is positive.
  ASSERT_LT(engine->Time() - done, 1.2);
  // Brackets the hiding of the page: it is still active 1.4 s after the letter was done and gone
  // 0.15 s later, at 1.55 s.
  RunFor(1.4 - (engine->Time() - done));
  EXPECT_TRUE(Obj("Page")->ActiveSelf());
  RunFor(0.15);
  EXPECT_FALSE(Obj("Page")->ActiveSelf());
}

TEST_F(Writing, AFinishedLetterCanCountAsASolvedPiece) {
  // The listed reaction calls "hide" on the GameManager, so its inactive object shows that the
  // reactions ran. The count going to 1 shows that the letter was reported as a piece.
  Open(
      {.extraHandler =
           R"(, "solvesPiece": true, "onLetterDone": [{"target": "GameManager", "call": "hide"}])"});
  WriteBody();
  Tap(kDot);
  Stroke({kP5, kP6});
  EXPECT_EQ(Obj("GameManager")->Get<GameManager>()->CurPuzzleCount, 1);
  EXPECT_FALSE(Obj("GameManager")->ActiveSelf());
}

// Five wrong strokes against three hearts: the count has to stop at 0 and not reach -2, while the
// sound still plays for each stroke.
TEST_F(Writing, WrongStrokesStopAtNoHearts) {
  Open();
  for (int i = 0; i < 5; ++i) Stroke({kP3, kP2, kP1});
  EXPECT_EQ(Hearts(), 0);
  EXPECT_EQ(Plays("Wrong"), 5);
}

TEST_F(Writing, WithoutAWordGameAWrongStrokeCostsOnlyTheSound) {
  // The handler gets no "GM" field, and the page has to load without an error all the same. The
  // wrong stroke then still loses its line and plays its sound.
  Open({.withGM = false});
  EXPECT_TRUE(errors.empty()) << errors.front();
  Stroke({kP3, kP2, kP1});
  EXPECT_EQ(Plays("Wrong"), 1);
  EXPECT_TRUE(Lines().empty());
  WriteBody();
  EXPECT_TRUE(Written(1));
}

TEST_F(Writing, ErasingRemovesTheLinesAndUnwritesTheStrokes) {
  Open();
  WriteBody();
  Tap(kDot);
  Stroke({kP5, kP6});
  ASSERT_TRUE(Handler().letterDone);
  // Called directly, as the erase control would lead to it. The state is asserted as done just
  // before, so the checks that follow show a real change.
  Handler().RefreshProcess();
  Frame();
  EXPECT_TRUE(Lines().empty());
  EXPECT_FALSE(Handler().letterDone);
  EXPECT_FALSE(Written(1));
  EXPECT_TRUE(Obj("Page/Hand/Picture")->Get<Sprite>()->enabled());
  // Writing the body again proves that the page accepts strokes after the erase and has not merely
  // cleared its flags.
  WriteBody();
  EXPECT_TRUE(Written(1));
}

TEST_F(Writing, TheHandFollowsTheFinger) {
  Open();
  // Runs a frame without any pointer event, so a hand that jumped to a default pointer position
  // would show.
  Frame();
  EXPECT_EQ(Obj("Page/Hand")->WorldPosition(), (Vec2{0, 0}))
      << "no pointer yet: the hand stays put";
  Press({1.5f, -1});
  Vec2 at = Obj("Page/Hand")->WorldPosition();
  EXPECT_NEAR(at.x, 1.5f, 0.02f);
  EXPECT_NEAR(at.y, -1, 0.02f);
  // Following the finger sets x and y, but the hand has to keep its own depth and not take one
  // from the touch.
  EXPECT_EQ(Obj("Page/Hand")->transform.z, WritingHandler::kHandDepth);
}

TEST_F(Writing, AStrokeThroughAPointTheLetterLacksIsNamed) {
  std::string scene = PageScene({});
  std::string from = R"("order": [5, 6])";
  // Puts point 9 into Stroke3, though the letter has points 1 to 6. The page has one letter, so
  // the text found belongs to L0, the path that the error has to name.
  scene.replace(scene.find(from), from.size(), R"("order": [5, 9])");
  ASSERT_TRUE(Load(scene));
  Frame();
  // The problem is reported once, when the page starts, before anything is written.
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_NE(errors[0].find("Page/Letters/L0/Stroke3"), std::string::npos) << errors[0];
  EXPECT_NE(errors[0].find("point 9"), std::string::npos) << errors[0];
}

// The moves pass over points 1, 2 and 3 in the right order, so it is the missing press alone that
// keeps them from counting as a stroke.
TEST_F(Writing, AReleaseOrMoveWithoutAPressDoesNothing) {
  Open();
  MoveTo(kP1);
  Slide(kP1, kP3);
  Lift(kP3);
  EXPECT_TRUE(Lines().empty());
  EXPECT_EQ(Hearts(), 3);
  EXPECT_TRUE(errors.empty()) << errors.front();
}

TEST_F(Writing, TheLettersLinesShareTheColourTheFirstOneDrew) {
  Open();
  WriteBody();
  Tap(kDot);
  std::vector<GameObject*> lines = Lines();
  ASSERT_EQ(lines.size(), 2u);
  // The template offers two colours, and the first line's choice holds for the letter: the dot's
  // line has to repeat it, and the renderer has to show the same colour as the stored material.
  Color first = lines[0]->Get<LineRendererAttributes>()->material;
  EXPECT_EQ(lines[1]->Get<LineRendererAttributes>()->material, first);
  EXPECT_EQ(lines[0]->Get<LineRenderer>()->color, first);
  Color a, b;
  ParseColor("#3fa7d6", a);
  ParseColor("#59cd90", b);
  // Which of the two colours is drawn is not fixed, so either one is accepted.
  EXPECT_TRUE(first == a || first == b);
}

// --- The letter list ---

struct IndexCase {
  const char* what;
  int index;  // the shared index before the page starts
  int shown;  // the letter shown
};
class SharedLetterIndex : public Writing, public ::testing::WithParamInterface<IndexCase> {};

TEST_P(SharedLetterIndex, StartsOnAValidLetter) {
  // Set after SetUp has put it to 0 and before the page opens, so the page has to bring it into
  // range itself. With three letters, 7 becomes 2 and -4 becomes 0.
  WritingHandler::currentLetterIndex = GetParam().index;
  Open({.letters = 3});
  EXPECT_EQ(WritingHandler::currentLetterIndex, GetParam().shown);
  // Also checks that the other letters are off, including L0, which the scene file has active from
  // the start.
  for (int i = 0; i < 3; ++i)
    EXPECT_EQ(Obj("Page/Letters/L" + std::to_string(i))->ActiveSelf(), i == GetParam().shown) << i;
  // The shown letter takes strokes.
  WriteBody();
  EXPECT_TRUE(Written(1, "L" + std::to_string(GetParam().shown)));
}

INSTANTIATE_TEST_SUITE_P(Cases, SharedLetterIndex,
                         ::testing::Values(IndexCase{"first", 0, 0}, IndexCase{"middle", 1, 1},
                                           // Left by a page with a longer list.
                                           IndexCase{"past_the_end", 7, 2},
                                           IndexCase{"negative", -4, 0}),
                         NameByWhat());

TEST_F(Writing, NextAndPreviousMoveThroughTheLettersAndNextWrapsToTheFirst) {
  Open({.letters = 3});
  WriteBody();
  Handler().LoadNextLetter();
  EXPECT_EQ(WritingHandler::currentLetterIndex, 1);
  EXPECT_FALSE(Obj("Page/Letters/L0")->ActiveSelf());
  EXPECT_TRUE(Obj("Page/Letters/L1")->ActiveSelf());
  Frame();
  EXPECT_TRUE(Lines().empty()) << "a new letter starts with no lines";
  // Two more steps from letter 1: first to 2, the last of the three, and then round to 0.
  Handler().LoadNextLetter();
  Handler().LoadNextLetter();  // from the last letter
  EXPECT_EQ(WritingHandler::currentLetterIndex, 0);
  EXPECT_TRUE(Obj("Page/Letters/L0")->ActiveSelf());
  EXPECT_FALSE(Obj("Page/Letters/L2")->ActiveSelf());
  WriteBody();
  EXPECT_TRUE(Written(1, "L0"));
  Handler().LoadPreviousLetter();  // at the first: stays
  // Previous does not wrap, unlike Next. It does not reload the letter either, so the body written
  // a moment ago is still there; going away and coming back below does clear it.
  EXPECT_EQ(WritingHandler::currentLetterIndex, 0);
  EXPECT_TRUE(Written(1, "L0"));
  Handler().LoadNextLetter();
  Handler().LoadPreviousLetter();
  EXPECT_EQ(WritingHandler::currentLetterIndex, 0);
  EXPECT_TRUE(Obj("Page/Letters/L0")->ActiveSelf());
  EXPECT_FALSE(Written(1, "L0")) << "loading a letter starts it afresh";
}

TEST_F(Writing, ALoadedLetterTakesStrokesAgainAfterTheLastOneWasDone) {
  // The page is not hidden here, as the delayed hiding after the first letter would take away the
  // page on which the second one is written.
  Open({.letters = 2, .hidesPage = false});
  WriteBody();
  Tap(kDot);
  Stroke({kP5, kP6});
  ASSERT_TRUE(Handler().letterDone);
  Handler().LoadNextLetter();
  // The done flag belongs to the handler and not to the letter, so loading has to clear it; while
  // it is set, touches change nothing.
  EXPECT_FALSE(Handler().letterDone);
  WriteBody();
  EXPECT_TRUE(Written(1, "L1"));
}

}  // namespace
}  // namespace alefba
