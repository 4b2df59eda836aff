// Buttons, input fields and sliders driven by pointer and typed input, as a child uses them.
#include "engine/ui/ui_controls.h"

#include <gtest/gtest.h>

#include "engine/core/behaviour.h"
#include "engine/physics/physics.h"
#include "tests/support/game_fixture.h"

namespace alefba {
namespace {

using test_support::GameFixture;
using test_support::TempContent;

// Sits beside the ball's collider and counts the pointer callbacks that reach it, so a test can
// tell a press that got through from one the canvas took.
class PressCounter : public Behaviour {
 public:
  static void Declare(Declarer<PressCounter>&) {}
  // ups and clicks are separate counts because a release off the object raises ups but not clicks.
  int downs = 0, ups = 0, clicks = 0;
  void OnPointerDown() override { ++downs; }
  void OnPointerUp() override { ++ups; }
  void OnPointerUpAsButton() override { ++clicks; }
};
ALEFBA_COMPONENT(PressCounter, "PressCounter")

const char* kScene = R"({"objects": [
  {"name": "Camera", "components": [{"type": "Camera", "orthographicSize": 5}]},
  {"name": "Ball", "components": [{"type": "Collider", "shape": "circle", "radius": 2}, {"type": "PressCounter"}]},
  {"name": "Panel", "active": false},
  {"name": "Canvas", "components": [{"type": "Canvas"}], "children": [
    {"name": "Go", "rect": {"anchor": [0.5, 0.5], "size": [100, 100]},
     "components": [{"type": "Button", "onClick": [{"target": "Panel", "call": "show"}]}]},
    {"name": "Name", "rect": {"anchor": [0.5, 0.1], "size": [400, 60]},
     "components": [{"type": "InputField", "placeholder": "نام", "characterLimit": 6}]}]}]})";

class UiControls : public ::testing::Test {
 protected:
  void SetUp() override {
    content.WriteScene("ui", kScene);
    game = std::make_unique<GameFixture>(content.Dir());
    ASSERT_TRUE(game->Start("ui"));
    game->Frame();
  }
  // Runs a frame after the press and another after the release, so the engine handles them as two
  // steps. Different points for down and up make a press that slides off its target.
  void Tap(Vec2 down, Vec2 up) {
    game->engine->GetInput().PointerDown(down);
    game->Frame();
    game->engine->GetInput().PointerUp(up);
    game->Frame();
  }
  TempContent content;
  std::unique_ptr<GameFixture> game;
};

TEST_F(UiControls, AButtonOverAColliderTakesThePressAndReleasingOffItIsNoClick) {
  PressCounter* ball = game->Object("Ball")->Get<PressCounter>();
  Button* go = game->Object("Canvas/Go")->Get<Button>();
  Tap({640, 360}, {640, 360});  // on the button, which lies over the ball
  EXPECT_EQ(go->clicks, 1);
  EXPECT_TRUE(game->Object("Panel")->ActiveSelf());
  EXPECT_EQ(ball->downs, 0);
  // The camera shows 10 world units over 720 pixels, so the ball's radius of 2 covers 144 pixels.
  // A point 100 pixels from the centre is past the button's half width of 50 and still on the
  // ball.
  Tap({640 + 100, 360}, {640 + 100, 360});  // on the ball beside the button
  EXPECT_EQ(ball->downs, 1);
  EXPECT_EQ(ball->clicks, 1);
  Tap({640 + 100, 360}, {20, 20});  // pressed on the ball, released far away
  // The ball that took the press also hears its release far away, so ups goes from 1 to 2 while
  // clicks stays at 1.
  EXPECT_EQ(ball->ups, 2);
  EXPECT_EQ(ball->clicks, 1);
}

TEST_F(UiControls, AnInputFieldTakesPersianTypingWithinItsLimit) {
  InputField* field = game->Object("Canvas/Name")->Get<InputField>();
  // The anchor's 0.1 is measured from the bottom and pointer y from the top: 0.1 * 720 = 72, so
  // the field's middle is at 648.
  Vec2 at{640, 720 - 72};
  Tap(at, at);
  ASSERT_TRUE(field->Focused());
  game->engine->GetInput().Type("سارا");
  game->Frame();
  EXPECT_EQ(field->text, "سارا");
  game->engine->GetInput().Backspace();
  game->Frame();
  // Each of these letters takes two bytes in UTF-8; dropping one byte would leave a broken
  // character at the end.
  EXPECT_EQ(field->text, "سار") << "one letter, not one byte";
  // Three letters are in the field and five characters are typed, the space included. The first
  // three fit under the limit of 6 and the rest are dropped.
  game->engine->GetInput().Type("ا جان");
  game->Frame();
  EXPECT_EQ(field->text, "سارا ج") << "six letters at most";
  Tap({20, 20}, {20, 20});
  EXPECT_FALSE(field->Focused()) << "a press elsewhere ends the typing";
  game->engine->GetInput().Type("x");
  game->Frame();
  EXPECT_EQ(field->text, "سارا ج");
}

TEST(SliderTest, ValuesStayInRange) {
  Slider s;
  // -1 is raised to 0, 0.25 lies inside the default range and 2 is cut to 1. The order matters:
  // ending on 2 leaves the 1 that the NaN check below expects to find unchanged.
  for (float v : {-1.f, 0.25f, 2.f}) {
    s.SetValue(v);
    EXPECT_GE(s.value, 0.f);
    EXPECT_LE(s.value, 1.f);
  }
  s.SetValue(std::nanf(""));
  EXPECT_FLOAT_EQ(s.value, 1.f) << "nonsense is ignored";
  // The fields are set directly to get a range that doesn't start at 0: (15 - 10) / (20 - 10) =
  // 0.5.
  s.minValue = 10, s.maxValue = 20, s.value = 15;
  EXPECT_FLOAT_EQ(s.Normalized(), 0.5f);
}

}  // namespace
}  // namespace alefba
