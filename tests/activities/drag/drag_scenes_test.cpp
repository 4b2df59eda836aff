// The game's own drag scenes: the pen of the free-drawing page, the drag menu's road to a
// lesson, and moves of a pointer that was never pressed on the drawing pages.
#include <gtest/gtest.h>

#include "activities/drag/button_drop_controller.h"
#include "activities/draw_line.h"
#include "engine/core/scene.h"
#include "engine/ui/scroll_view.h"
#include "tests/activities/tracing_support.h"
#include "tests/support/game_fixture.h"
#include "tests/support/param_name.h"

namespace alefba {
namespace {
using test_support::GameFixture;
using test_support::NameByWhat;

// Drives the game's input with world positions, so the tests can aim at objects directly. Each
// event gets its own frame, which lets the scene react to it before the next one arrives.
struct Pointer {
  GameFixture& game;
  void Down(Vec2 world) { Send(world, &Input::PointerDown); }
  void Move(Vec2 world) { Send(world, &Input::PointerMove); }
  void Up(Vec2 world) { Send(world, &Input::PointerUp); }
  // Six equal moves, the last one exactly on the target, then the lift at the same point. From (6,
  // 0) to (-6, 0) each move covers 2 units.
  void Drag(Vec2 from, Vec2 to) {
    Down(from);
    for (int i = 1; i <= 6; ++i) Move(from + (to - from) * (i / 6.f));
    Up(to);
  }
  // Takes the Input method as a member pointer, so press, move and lift share one conversion from
  // world to screen and one frame.
  void Send(Vec2 world, void (Input::*fn)(Vec2)) {
    (game.engine->GetInput().*fn)(game.ScreenOf(world));
    game.Frame();
  }
};

// Collects the texts of the logged error events. The tests stream front() after checking for an
// empty list; gtest evaluates that part only when the check fails, so front() is not called on an
// empty list.
std::vector<std::string> Errors(const GameFixture& game) {
  std::vector<std::string> out;
  for (auto& e : game.EventsOf("error")) out.push_back(e.text);
  return out;
}

TEST(DrawingPage, ThePenFollowsTheFingerThatTookIt) {
  GameFixture game;
  ASSERT_TRUE(game.Start("drawing"));
  game.RunFor(0.2);
  auto* pen = game.Object("Pen");
  Vec2 home = pen->WorldPosition();
  Pointer p{game};
  // The pen is taken 0.3 off its centre on both axes and keeps that offset, so a finger ending at
  // (1.3, 0.8) leaves it at (1.0, 0.5).
  p.Drag(home + Vec2{0.3f, 0.3f}, {1.3f, 0.8f});
  EXPECT_NEAR(pen->WorldPosition().x, 1.0f, 1e-3);
  EXPECT_NEAR(pen->WorldPosition().y, 0.5f, 1e-3);
  // A drag elsewhere draws without taking the pen along.
  p.Drag({-3, 1}, {-1, 1});
  EXPECT_NEAR(pen->WorldPosition().x, 1.0f, 1e-3);
  EXPECT_TRUE(Errors(game).empty()) << Errors(game).front();
}

TEST(DrawingPage, MovesAndALiftBeforeAnyPressDrawNothing) {
  GameFixture game;
  ASSERT_TRUE(game.Start("drawing"));
  game.Frame();
  Pointer p{game};
  // These are moves with no press before them, and the lift that follows has no press to end
  // either. Neither may leave a current line or a stored point behind.
  for (Vec2 at : {Vec2{0, 0}, Vec2{1, 1}, Vec2{2, -1}}) p.Move(at);
  p.Up({2, -1});
  game.RunFor(0.2);
  auto& drawer = *game.Object("Drawer")->Get<DrawLine>();
  EXPECT_EQ(drawer.currentLine, nullptr);
  EXPECT_TRUE(drawer.fingerPosition.empty());
  EXPECT_TRUE(Errors(game).empty()) << Errors(game).front();
  p.Drag({-2, 0}, {2, 0});  // and the page still draws afterwards
  ASSERT_NE(drawer.currentLine, nullptr);
  // A press alone stores two points, so three or more show that the moves of this drag were added
  // too.
  EXPECT_GE(drawer.fingerPosition.size(), 3u);
}

// The dot-to-dot page's trail and the following line, fed moves before any press.
class MovesBeforeAPress : public test_support::PointerTest {};
TEST_F(MovesBeforeAPress, LeaveTheTrailPagesAsTheyWere) {
  ASSERT_TRUE(Load(R"({"objects": [
    {"name": "Cam", "tag": "MainCamera", "components": [{"type": "Camera", "orthographicSize": 4.5}]},
    {"name": "Drawer", "components": [{"type": "DrawLine", "lineTemplate": "Line"}]},
    {"name": "Hand", "position": [0, 0]},
    {"name": "Manager", "components": [{"type": "DrawManager", "drawTemplate": "Trail", "letterMove": 4,
      "hand": "Hand", "xLeft": -5, "xRight": 5, "yUp": 4, "yDown": -4}]}],
    "templates": {"Line": {"name": "Line", "components": [{"type": "LineRenderer"}, {"type": "Collider", "shape": "edge"}]},
                  "Trail": {"name": "Trail", "components": [{"type": "LineRenderer"}, {"type": "Trail"}]}}})"))
      << (errors.empty() ? "" : errors.front());
  Frame();
  MoveTo({1, 1});
  MoveTo({2, 2});
  Lift({2, 2});
  MoveTo({3, 1});
  // Copies of either template would appear directly under the scene root with the template's name,
  // so counting those names shows whether a stray move or lift created a line.
  int made = 0;
  for (auto& c : engine->ActiveScene()->Root().Children())
    made += c->name == "Line" || c->name == "Trail";
  EXPECT_EQ(made, 0);
  EXPECT_TRUE(errors.empty()) << errors.front();
}

// 1280 x 720 shows 16 x 9 world units on the drag menu.
TEST(DragMenu, TheFirstPlaceReachedDropsInTheLessonsAndTheFirstOpensItsScene) {
  GameFixture game;
  ASSERT_TRUE(game.Start("dragmenu"));
  game.RunFor(0.5);
  Pointer p{game};
  auto* apple = game.Object("Page/Content/Part1/Apple");
  auto* place = game.Object("Page/Content/Part1/Place/Apple");
  // The apple is dropped on the object of the same name under Place. Reaching it shows the lessons
  // and the next place, hides the hand and stores the hint as done.
  p.Drag(apple->WorldPosition(), place->WorldPosition());
  game.RunFor(0.2);
  auto* lesson1 = game.Object("Page/Content/Part1/Lesson1");
  ASSERT_TRUE(lesson1->ActiveSelf());
  EXPECT_TRUE(game.Object("Page/Content/Part2/Place/Key")->ActiveSelf());
  EXPECT_FALSE(game.Object("Page/Content/Hand")->ActiveSelf());
  EXPECT_EQ(game.prefs->GetString("guidemain"), "done");
  // Four seconds outlast the drop-in of all three lessons, so the presses below meet settled
  // buttons and test the lesson lock, not the drop-in delay.
  game.RunFor(4);
  for (int n : {1, 2, 3})
    EXPECT_TRUE(game.Object("Page/Content/Part1/Lesson" + std::to_string(n))
                    ->Get<buttonDropController>()
                    ->Settled())
        << n;
  // Lesson 2 is shut until lesson 1 is finished: a press wobbles it and opens nothing.
  p.Down(game.Object("Page/Content/Part1/Lesson2")->WorldPosition());
  p.Up(game.Object("Page/Content/Part1/Lesson2")->WorldPosition());
  game.RunFor(0.5);
  // Half a second after the press on lesson 2 the menu must still be the active scene. The same
  // press on lesson 1 then opens scene "1".
  EXPECT_EQ(game.engine->ActiveSceneName(), "dragmenu");
  p.Down(lesson1->WorldPosition());
  p.Up(lesson1->WorldPosition());
  EXPECT_TRUE(game.RunUntilScene("1"));
  EXPECT_TRUE(Errors(game).empty()) << Errors(game).front();
}

TEST(DragMenu, DraggingTheMascotHoldsThePageAndASwipeScrollsIt) {
  GameFixture game;
  ASSERT_TRUE(game.Start("dragmenu"));
  game.RunFor(0.5);
  Pointer p{game};
  auto* content = game.Object("Page/Content");
  auto* mascot = game.Object("Page/Content/Mascot");
  // The press lands one unit above the mascot's origin with the same x, so a drag of 3 to the
  // right must move the mascot's x by 3 as well.
  Vec2 at = mascot->WorldPosition() + Vec2{0, 1};
  p.Drag(at, at + Vec2{3, 0});
  EXPECT_NEAR(content->transform.position.x, 0, 1e-4);
  EXPECT_NEAR(mascot->WorldPosition().x, at.x + 3, 1e-3);
  // A yaw of 180 is the pose for moving right.
  EXPECT_EQ(mascot->transform.yaw, 180);
  // This swipe starts away from the mascot and scrolls the content one to one: 12 units to the
  // left take it from 0 to -12. The earlier check of 0 shows that the mascot's drag had not moved
  // it.
  p.Drag({6, 0}, {-6, 0});
  EXPECT_NEAR(content->transform.position.x, -12, 1e-3);
  EXPECT_TRUE(Errors(game).empty()) << Errors(game).front();
}

TEST(FirstMenu, HasAWayToTheDragMenu) {
  GameFixture game;
  ASSERT_TRUE(game.Start("menu"));
  game.RunFor(0.5);
  auto* button = game.Object("DragMenuButton");
  ASSERT_NE(button, nullptr);
  // Tap takes screen coordinates, unlike Pointer, so the button's world position is converted
  // first.
  game.Tap(game.ScreenOf(button->WorldPosition()));
  EXPECT_TRUE(game.RunUntilScene("dragmenu"));
}

}  // namespace
}  // namespace alefba
