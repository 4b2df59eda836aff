// The writing pages' controls: a button sends its message when released over itself, a finger
// that slides off sends nothing, the back key sends the escape message, and the letter buttons
// open the writing page at their letter.
#include <gtest/gtest.h>

#include <fstream>

#include "activities/writing/events.h"
#include "activities/writing/inputs_handler.h"
#include "activities/writing/writing_handler.h"
#include "engine/core/scene.h"
#include "engine/render/sprite.h"
#include "tests/activities/tracing_support.h"
#include "tests/support/param_name.h"

namespace alefba {
namespace {
using test_support::NameByWhat;

// The name and message go into the JSON unescaped, so they must not contain quotes or backslashes.
// The collider's radius of 0.5 decides which test positions count as being over the button.
std::string Button(const std::string& name, Vec2 at, const std::string& message) {
  return R"({"name": ")" + name + R"(", "position": [)" + std::to_string(at.x) + ", " +
         std::to_string(at.y) +
         R"(], "components": [{"type": "Sprite", "size": [1, 1], "color": "#ffffff"},
           {"type": "Collider", "shape": "circle", "radius": 0.5, "isTrigger": true},
           {"type": "WritingButton", "message": ")" +
         message + R"("}]})";
}

// The stroke consists of point 1 alone, and that point has no position of its own, so a tap at the
// origin finishes the active letter.
std::string OneStrokeLetter(const std::string& name, bool active) {
  return R"({"name": ")" + name + R"(", "active": )" + (active ? "true" : "false") +
         R"(, "children": [
      {"name": "Stroke1", "components": [{"type": "TracingPart", "order": [1]}]},
      {"name": "Point1", "tag": "TracingPoint", "components": [
        {"type": "Collider", "shape": "circle", "radius": 0.3, "isTrigger": true},
        {"type": "TracingPoint", "index": 1, "single_touch": true}]}]})";
}

// A scene with nothing but a camera is enough for the tests that follow a scene change, as they
// check just the name of the scene reached.
const char* kPlainScene =
    R"({"objects": [{"name": "Cam", "tag": "MainCamera", "components": [{"type": "Camera"}]}]})";

class Controls : public test_support::PointerTest {
 protected:
  void SetUp() override {
    WritingHandler::currentLetterIndex = 0;
    // Both target scenes are written before the page loads, so a button or the back key has
    // something to open.
    for (const char* scene : {"AlphabetWriting", "AlphabetMenu"})
      std::ofstream(dir_ / "scenes" / (std::string(scene) + ".json")) << kPlainScene;
    // The tests click by coordinates, so a button moved here has to be moved there too. The six
    // buttons lie at y = 3 or -3, well clear of the letters' dots at the origin.
    std::string scene = R"({"objects": [
      {"name": "Cam", "tag": "MainCamera", "components": [{"type": "Camera", "orthographicSize": 5}]},
      {"name": "Events", "components": [{"type": "Events"}]},
      {"name": "Controls", "components": [{"type": "InputsHandler", "eventObject": "Events",
                                           "escapeEventName": "LoadAlphabetMenu"}]},
      {"name": "Letters", "components": [{"type": "WritingHandler", "letters": ["Letters/A", "Letters/B"],
         "strokeLineTemplate": "Line", "circlePointTemplate": "Dot"}],
       "children": [)" + OneStrokeLetter("A", true) +
                        ", " + OneStrokeLetter("B", false) + R"(]},
      )" + Button("Next", {-5, 3}, "LoadTheNextLetter") +
                        ", " + Button("Previous", {5, 3}, "LoadThePreviousLetter") + ", " +
                        Button("Empty", {5, -3}, "") + ", " + Button("Odd", {-5, -3}, "Dance") +
                        ", " + Button("be-1", {0, 3}, "LoadLetter") + ", " +
                        Button("be", {0, -3}, "LoadLetter") + R"(],
      "templates": {"Line": {"name": "Line", "tag": "LineRenderer", "components": [{"type": "LineRenderer"}]},
                    "Dot": {"name": "Dot", "tag": "CirclePoint", "components": [{"type": "Sprite"}]}}})";
    ASSERT_TRUE(Load(scene)) << (errors.empty() ? "" : errors.front());
    Frame();
  }
  void TearDown() override { WritingHandler::currentLetterIndex = 0; }
  GameObject* Obj(const std::string& path) { return engine->ActiveScene()->Root().FindPath(path); }
  // The extra frame after the lift leaves time for what the message asked for, such as a scene
  // change, before the test looks.
  void Click(Vec2 at) {
    Press(at);
    Lift(at);
    Frame();
  }
};

// The scene gives the buttons no tag, so "UIButton" can come only from their own components.
TEST_F(Controls, EveryControlTagsItself) {
  for (const char* name : {"Next", "Previous", "Empty", "Odd", "be-1", "be"})
    EXPECT_EQ(Obj(name)->tag, "UIButton") << name;
}

// Next moves the index from 0 to 1 and Previous brings it back. The letter's active flag is
// checked as well, since the index alone does not show that the page followed.
TEST_F(Controls, AReleaseOverTheButtonSendsItsMessage) {
  Click({-5, 3});
  EXPECT_EQ(WritingHandler::currentLetterIndex, 1);
  EXPECT_TRUE(Obj("Letters/B")->ActiveSelf());
  Click({5, 3});
  EXPECT_EQ(WritingHandler::currentLetterIndex, 0);
  EXPECT_TRUE(Obj("Letters/A")->ActiveSelf());
  EXPECT_TRUE(errors.empty()) << errors.front();
}

// The finger first moves 0.1 from the button's centre, still within its radius of 0.5, and then 3
// units away, which is outside. The sprite starts white, so a lower red value shows the darkening,
// and the colour has to return before the lift, as soon as the finger is off.
TEST_F(Controls, APressedButtonDarkensAndAFingerSlidingOffSendsNothing) {
  Sprite* sprite = Obj("Next")->Get<Sprite>();
  Color normal = sprite->color;
  Press({-5, 3});
  MoveTo({-5.1f, 3});
  EXPECT_LT(sprite->color.r, normal.r);
  MoveTo({-2, 3});
  EXPECT_EQ(sprite->color, normal);
  Lift({-2, 3});
  Frame();
  EXPECT_EQ(WritingHandler::currentLetterIndex, 0);
  EXPECT_EQ(sprite->color, normal);
}

// The finger is pressed on Next and released on Previous. An index still at 0 shows that the
// pressed button did not send its message from afar.
TEST_F(Controls, AReleaseOverAnotherButtonSendsNothing) {
  Press({-5, 3});
  MoveTo({0, 0});
  MoveTo({5, 3});
  Lift({5, 3});
  Frame();
  EXPECT_EQ(WritingHandler::currentLetterIndex, 0);
  EXPECT_EQ(engine->ActiveSceneName(), "t");
}

// `at` is the centre of the button to click, and `error` is a part of the expected log text, not
// the whole of it.
struct BadMessage {
  const char* what;
  Vec2 at;
  const char* error;
};
class BadMessages : public Controls, public ::testing::WithParamInterface<BadMessage> {};

TEST_P(BadMessages, LogAndChangeNothing) {
  Click(GetParam().at);
  // Exactly one error is expected, and the assertion also guards the errors[0] that follows.
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_NE(errors[0].find(GetParam().error), std::string::npos) << errors[0];
  EXPECT_EQ(WritingHandler::currentLetterIndex, 0);
  EXPECT_EQ(engine->ActiveSceneName(), "t");
}

// The positions pick buttons from SetUp: (5, -3) is "Empty", (-5, -3) is "Odd" and (0, -3) is
// "be", whose name lacks the number that LoadLetter takes from it.
INSTANTIATE_TEST_SUITE_P(
    Cases, BadMessages,
    ::testing::Values(BadMessage{"empty", {5, -3}, "empty message on <i>Empty</i>click"},
                      BadMessage{"unknown", {-5, -3}, "no operation \"Dance\""},
                      BadMessage{
                          "letter_button_without_number", {0, -3}, "not named <word>-<number>"}),
    NameByWhat());

// The button at (0, 3) is "be-1", so the number in its name becomes the letter index 1.
TEST_F(Controls, ALetterButtonOpensTheWritingPageAtItsLetter) {
  Click({0, 3});
  EXPECT_EQ(WritingHandler::currentLetterIndex, 1);
  EXPECT_EQ(engine->ActiveSceneName(), "AlphabetWriting");
}

TEST_F(Controls, TheBackKeySendsTheEscapeMessage) {
  engine->GetInput().KeyBack();
  // Two frames, so the key and the scene change it asks for need not fall into the same one.
  Frame();
  Frame();
  EXPECT_EQ(engine->ActiveSceneName(), "AlphabetMenu");
}

TEST_F(Controls, EraseFromAReactionListRefreshesThePage) {
  // Letter A has one point, so this tap completes it. The assertion that it is done comes first,
  // as otherwise the false after the erase would prove nothing.
  Press({0, 0});  // the dot of letter A
  Lift({0, 0});
  ASSERT_TRUE(Obj("Letters")->Get<WritingHandler>()->letterDone);
  EXPECT_TRUE(Obj("Events")->Get<Events>()->Call("EraseLetter"));
  EXPECT_FALSE(Obj("Letters")->Get<WritingHandler>()->letterDone);
}

struct NameCase {
  const char* what;
  const char* name;
  int number;  // -1: none
};
class LetterButtonNames : public ::testing::TestWithParam<NameCase> {};

TEST_P(LetterButtonNames, GiveTheirNumber) {
  std::optional<int> n = Events::LetterNumber(GetParam().name);
  // Using -1 for "none" is unambiguous here, because a name with a negative number, "be--1", has
  // to give none as well.
  EXPECT_EQ(n ? *n : -1, GetParam().number);
}

// The word may contain a dash itself, so "he-jimi-3" gives 3, yet "be--1" gives none although a
// digit follows its last dash. The twelve digits of "too_long" exceed a 32-bit int and have to be
// refused, not wrapped.
INSTANTIATE_TEST_SUITE_P(
    Cases, LetterButtonNames,
    ::testing::Values(NameCase{"first", "alef-0", 0}, NameCase{"later", "he_jimi-22", 22},
                      NameCase{"dash_in_the_word", "he-jimi-3", 3}, NameCase{"no_dash", "be", -1},
                      NameCase{"no_number", "be-", -1}, NameCase{"no_word", "-3", -1},
                      NameCase{"not_a_number", "be-x1", -1}, NameCase{"negative", "be--1", -1},
                      NameCase{"too_long", "be-123456789012", -1}),
    NameByWhat());

}  // namespace
}  // namespace alefba
