// The main menu's layout buttons and the pointing-hand hints.
#include <gtest/gtest.h>

#include <map>

#include "engine/anim/animator.h"
#include "engine/anim/skeleton.h"
#include "engine/media/audio_source.h"
#include "shell/go_anim_layout_main.h"
#include "shell/guide_control.h"
#include "shell/level_gate.h"
#include "tests/support/game_fixture.h"

namespace alefba {
namespace {

using test_support::GameFixture;
using test_support::Substitute;
using test_support::TempContent;

// Changes are seen only once a frame, so the time checks below let an event come up to this much
// late, or twice this for a scene load.
constexpr double kFrame = 1.0 / 60;

// A press on the screen's centre in one frame, its release in the next.
void Press(GameFixture& game) {
  // This pixel is the world origin for the cameras used here, so it hits the colliders of objects
  // that have no position.
  game.engine->GetInput().PointerDown({640, 360});
  game.Frame();
  game.engine->GetInput().PointerUp({640, 360});
  game.Frame();
}

// ---------------------------------------------------------------- guide hints

// "$flags" are the hint's role flags; the hand starts as "$hand" says.
const char* kHint = R"({"objects": [
  {"name": "Camera", "components": [{"type": "Camera", "orthographicSize": 5}]},
  {"name": "Hand", "active": $hand},
  {"name": "Guide", "components": [{"type": "Collider", "size": [2, 2]}, {"type": "GuideControl", "hand": "Hand", $flags}]}]})";

using Keys = std::map<std::string, std::string>;

// Opens one hint scene at a time in a game whose stored keys last as long as the fixture's game
// object. A test that needs empty storage replaces game; one that needs earlier keys calls Open
// again.
class Hints : public ::testing::Test {
 protected:
  void SetUp() override { game = std::make_unique<GameFixture>(content.Dir()); }
  // Opens a hint (in the same launch as the earlier ones, so stored keys carry over).
  void Open(const std::string& flags, bool handActive = false) {
    // The flags are pasted in as raw JSON members, so several roles go in one string separated by
    // commas.
    content.WriteScene(
        "hint", Substitute(kHint, {{"$hand", handActive ? "true" : "false"}, {"$flags", flags}}));
    // The streamed text is evaluated only on failure, so back() is not called on an empty list in
    // a good run.
    ASSERT_TRUE(game->Start("hint")) << game->EventsOf("error").back().text;
    // Read before the first frame, so that delays are measured from the scene's start.
    opened = game->engine->Time();
    game->Frame();
  }
  void Store(const Keys& keys) {
    for (auto& [k, v] : keys) game->prefs->SetString(k, v);
  }
  bool HandShown() { return game->Object("Hand")->ActiveSelf(); }
  // The hand's state after the first frame and each later change, by scene time, over `seconds`.
  std::vector<std::pair<double, bool>> HandTimeline(double seconds = 3.2) {
    // Open has already run one frame, and the state it left is recorded as time 0.
    std::vector<std::pair<double, bool>> seen{{0, HandShown()}};
    // The default of 3.2 s outlasts the longest hint delay, 2.5 s, so a hand that should stay
    // hidden has had its chance to appear.
    while (game->engine->Time() - opened < seconds) {
      // Taken before the frame, so a change carries the time at which its frame began. A 2 s delay
      // is then stamped between 2.0 and 2.0 + 1/60.
      double at = game->engine->Time() - opened;
      game->Frame();
      if (HandShown() != seen.back().second) seen.push_back({at, HandShown()});
    }
    return seen;
  }
  std::vector<PreferenceEntry> Entries() { return game->prefs->Entries(); }
  TempContent content;
  std::unique_ptr<GameFixture> game;
  double opened = 0;  // game time of the hint scene's first frame
};

// A timeline of one entry means that the hand kept its first state for the whole run.
struct HintCase {
  const char* what;
  const char* flags;
  Keys stored;
  bool handAtStart;
  std::vector<std::pair<double, bool>> timeline;  // as HandTimeline reports it
};

// Level roles go before the in-lesson role whatever their order in the scene: isdakheli with
// Level3 waits 2.5 s, not 0.7 s. A role whose key is stored passes to the next, so Level1 and
// Level2 with part 1 done show the hand at 2 s. The part 4 key comes before all of this: with it
// stored, even a "guidedakheli" of "done" no longer hides a main hand that the scene shows.
TEST_F(Hints, EachRoleShowsItsHandAfterItsDelayUnlessItsKeyIsStored) {
  // clang-format off
  const HintCase cases[] = {
      {"level 1 at once", R"("Level1": true)", {}, false, {{0, true}}},
      {"level 2 after 2 s", R"("Level2": true)", {}, false, {{0, false}, {2.0, true}}},
      {"level 3 after 2.5 s", R"("Level3": true)", {}, false, {{0, false}, {2.5, true}}},
      {"level 4 after 2.5 s", R"("Level4": true)", {}, false, {{0, false}, {2.5, true}}},
      {"in-lesson after 0.7 s", R"("isdakheli": true)", {}, false, {{0, false}, {0.7, true}}},
      {"main menu after 2.5 s", R"("isMain": true)", {}, false, {{0, false}, {2.5, true}}},
      {"level 3 seen", R"("Level3": true)", {{"GuideDakheli_part3", "done"}}, false, {{0, false}}},
      {"level 1 seen passes to level 2", R"("Level1": true, "Level2": true)",
       {{"GuideDakheli_part1", "done"}}, false, {{0, false}, {2.0, true}}},
      {"level 2 seen passes to in-lesson", R"("Level2": true, "isdakheli": true)",
       {{"GuideDakheli_part2", "done"}}, false, {{0, false}, {0.7, true}}},
      {"the first role decides", R"("isdakheli": true, "Level3": true)", {}, false,
       {{0, false}, {2.5, true}}},
      {"in-lesson stopped by any stored value", R"("isdakheli": true)",
       {{"guidedakheli", "later"}}, false, {{0, false}}},
      {"in-lesson done hides the main hand", R"("isMain": true)",
       {{"guidedakheli", "done"}}, true, {{0, false}}},
      {"in-lesson done hides the in-lesson hand", R"("isdakheli": true)",
       {{"guidedakheli", "done"}}, true, {{0, false}}},
      {"in-lesson done leaves level hands", R"("Level2": true)",
       {{"guidedakheli", "done"}}, true, {{0, false}, {2.0, true}}},
      {"level 4 seen ends every hint", R"("Level1": true)",
       {{"GuideDakheli_part4", "done"}}, false, {{0, false}}},
      {"level 4 seen keeps a shown main hand", R"("isMain": true)",
       {{"GuideDakheli_part4", "done"}, {"guidedakheli", "done"}}, true, {{0, true}}},
  };
  // clang-format on
  for (const HintCase& c : cases) {
    SCOPED_TRACE(c.what);
    // A new game for each case, so that keys stored for one do not decide the next.
    game = std::make_unique<GameFixture>(content.Dir());
    // Stored before the scene opens, because the first frame already acts on the keys.
    Store(c.stored);
    Open(c.flags, c.handAtStart);
    auto seen = HandTimeline();
    // Fatal on a mismatch, since the loop uses the same index for both lists.
    ASSERT_EQ(seen.size(), c.timeline.size());
    for (size_t i = 0; i < seen.size(); ++i) {
      EXPECT_EQ(seen[i].second, c.timeline[i].second) << "change " << i;
      // Each change must fall within one frame after its due time and never before it: 2.5 to
      // about 2.517 s for level 3. The 1e-6 absorbs rounding in the summed frame times.
      EXPECT_GE(seen[i].first, c.timeline[i].first - 1e-6) << "change " << i;
      EXPECT_LT(seen[i].first, c.timeline[i].first + kFrame + 1e-6) << "change " << i;
    }
  }
}

// With two roles the tap writes just the key of the role that decides: isdakheli with Level2
// stores part 2 and leaves "guidedakheli" alone.
TEST_F(Hints, ATapHidesTheHandAndRecordsTheFirstKeyOfItsRole) {
  struct Case {
    const char* flags;
    const char* key;  // nullptr: nothing is written
  };
  for (Case c : {Case{R"("Level1": true)", "GuideDakheli_part1"},
                 Case{R"("Level2": true)", "GuideDakheli_part2"},
                 Case{R"("Level3": true)", "GuideDakheli_part3"},
                 Case{R"("Level4": true)", "GuideDakheli_part4"},
                 Case{R"("isdakheli": true)", "guidedakheli"},
                 Case{R"("isdakheli": true, "Level2": true)", "GuideDakheli_part2"},
                 Case{R"("isMain": true)", nullptr}}) {
    SCOPED_TRACE(c.flags);
    game = std::make_unique<GameFixture>(content.Dir());
    // The hand is shown from the start, so the tap can be tested without waiting for the role's
    // delay.
    Open(c.flags, true);
    // Counted after opening, so the difference is due to the tap alone.
    auto before = Entries();
    Press(*game);
    EXPECT_FALSE(HandShown());
    auto after = Entries();
    // The main menu hint has no key of its own: the tap hides the hand and storage keeps its size.
    if (!c.key) {
      EXPECT_EQ(after.size(), before.size());
      continue;
    }
    // Exactly one new entry, and the next check tells which; together they rule out a second key
    // written by the same tap.
    ASSERT_EQ(after.size(), before.size() + 1);
    EXPECT_EQ(game->prefs->GetString(c.key), "done");
  }
}

// One game serves the whole test, so keys carry over from scene to scene. None of the first five
// hints is tapped, so none stores a key that could stop a later one.
TEST_F(Hints, ANewUserSeesEveryHintUntilTheLevelFourHintIsTapped) {
  const char* roles[] = {R"("isMain": true)", R"("isdakheli": true)", R"("Level1": true)",
                         R"("Level2": true)", R"("Level3": true)"};
  for (const char* role : roles) {
    SCOPED_TRACE(role);
    Open(role);
    // Just past the longest delay, 2.5 s, so one wait suits every role.
    game->RunFor(2.6);
    EXPECT_TRUE(HandShown());
  }
  Open(R"("Level4": true)");
  game->RunFor(2.6);
  ASSERT_TRUE(HandShown());
  // This tap stores the part 4 key, which ends the hints below.
  Press(*game);

  // Later starts leave every hand as their scene has it, shown or not.
  for (const char* role : roles) {
    // Both starts are needed: a hidden hand must not appear, and a shown one must not be taken
    // away.
    for (bool shown : {false, true}) {
      SCOPED_TRACE(std::string(role) + (shown ? ", hand shown" : ", hand hidden"));
      Open(role, shown);
      game->RunFor(3);
      EXPECT_EQ(HandShown(), shown);
    }
  }
}

TEST_F(Hints, TheInLessonStepShowsTheHandAndRetiresTheInLessonAndMainHands) {
  Open(R"("isdakheli": true)");
  // Called after a single frame, well before the 0.7 s delay, so the hand that shows comes from
  // this call and not from the timer.
  game->Object("Guide")->Get<GuideControl>()->Call("handindakheli");
  EXPECT_TRUE(HandShown());
  EXPECT_EQ(game->prefs->GetString("guidedakheli"), "done");

  Open(R"("isdakheli": true)");
  // The stored "done" stops the in-lesson timer: the hand stays hidden for the full 3.2 s.
  EXPECT_EQ(HandTimeline(), (std::vector<std::pair<double, bool>>{{0, false}}));
  // Here the scene shows the hand, and it must be gone by the end of the first frame.
  Open(R"("isMain": true)", true);
  EXPECT_EQ(HandTimeline(), (std::vector<std::pair<double, bool>>{{0, false}}));
}

// Three lesson buttons under gates: L1 and L2 shut unless "gate1"/"gate2" hold 1, L3 always open.
const char* kTargets = R"({"objects": [
  {"name": "Camera", "components": [{"type": "Camera", "orthographicSize": 5}]},
  {"name": "Hand", "active": false},
  $lessons
  {"name": "Guide", "components": [{"type": "GuideControl", "hand": "Hand", "isMain": true,
    "targets": ["L1", "L2", "L3"], "handOffset": [0.5, -1]}]}]})";

// A gate with LockNumber 2 is shut with nothing or 0 stored under its key and opens with 2; one
// with LockNumber 1 is open with nothing stored. The text ends in a comma so that lessons can be
// joined and followed by the Guide object.
std::string Lesson(int n, double x, bool alwaysOpen) {
  return Substitute(
      R"({"name": "L$n", "position": [$x, 2], "components": [{"type": "Collider", "size": [1, 1]}],
    "children": [{"name": "Body", "components": [{"type": "Sprite"},
      {"type": "LevelGate", "Lock": "L$n", "LockName": "gate$n", "LockNumber": $gateNumber}]}]},)",
      {{"$gateNumber", alwaysOpen ? "1" : "2"},
       {"$n", std::to_string(n)},
       {"$x", std::to_string(x)}});
}

// Targets are tried in their listed order, and the first whose gate is open gets the hand. With
// gate1 at 0 and gate2 at 2, L1 is passed over and L2 is chosen.
TEST(HintTargets, TheHandPointsAtTheFirstOpenLessonAndNeverAtALockedOne) {
  struct Case {
    const char* what;
    bool open1, open2;
    const char* pointsAt;  // "" keeps the hand hidden
  };
  TempContent content;
  for (Case c : {Case{"first open", true, true, "L1"}, Case{"first locked", false, true, "L2"},
                 Case{"two locked", false, false, "L3"}}) {
    SCOPED_TRACE(c.what);
    content.WriteScene(
        "menu", Substitute(kTargets, {{"$lessons", Lesson(1, -3, false) + Lesson(2, 0, false) +
                                                       Lesson(3, 3, true)}}));
    GameFixture game(content.Dir());
    // Stored before Start, so that the gates find their values when the scene opens.
    game.prefs->SetInt("gate1", c.open1 ? 2 : 0);
    game.prefs->SetInt("gate2", c.open2 ? 2 : 0);
    ASSERT_TRUE(game.Start("menu"));
    // The hand follows the main menu delay of 2.5 s here too.
    game.RunFor(2.6);
    GameObject* hand = game.Object("Hand");
    ASSERT_TRUE(hand->ActiveSelf());
    // The target's position plus the scene's handOffset: L2 at (0, 2) puts the hand at (0.5, 1).
    Vec2 expected = game.Object(c.pointsAt)->WorldPosition() + Vec2{0.5f, -1};
    EXPECT_NEAR(hand->WorldPosition().x, expected.x, 1e-4);
    EXPECT_NEAR(hand->WorldPosition().y, expected.y, 1e-4);
  }
  // Every lesson locked: no hand at all.
  content.WriteScene("menu",
                     Substitute(kTargets, {{"$lessons", Lesson(1, -3, false) + Lesson(2, 0, false) +
                                                            Lesson(3, 3, false)}}));
  // A new game holds no gate keys, and the third lesson now has LockNumber 2 as well, so the hint
  // finds no open target.
  GameFixture game(content.Dir());
  ASSERT_TRUE(game.Start("menu"));
  game.RunFor(3);
  EXPECT_FALSE(game.Object("Hand")->ActiveSelf());
}

// ---------------------------------------------------------------- layout buttons

// A layout button at the screen's centre with the character beside it and the cloud sound.
const char* kLayout = R"({"objects": [
  {"name": "Camera", "components": [{"type": "Camera", "orthographicSize": 5}]},
  {"name": "Cloud", "components": [{"type": "AudioSource", "clip": "sounds/wheel.ogg"}]},
  {"name": "Unit", "position": [3, 0], "components": [{"type": "Skeleton", "animation": "wait",
    "animations": [{"name": "wait", "length": 1}, {"name": "omadan", "length": 1}]}]},
  {"name": "Lesson", "components": [
    {"type": "Skeleton", "animation": "play2", "animations": [{"name": "touch", "length": 0.4}, {"name": "play2", "length": 1}]},
    {"type": "Collider", "size": [2, 2]},
    {"type": "AudioSource", "clip": "sounds/click.ogg"},
    {"type": "Animator", "enabled": false, "states": [{"name": "bob"}]},
    {"type": "GoAnimLayoutMain", "button": "Lesson", "skeleUnit": "Unit", "SceneName": $scene, "CloudSound": "Cloud",
     "ismain": $ismain, "firstbutton": $firstbutton}]}]})";

// The defaults describe the main menu's first button with a scene that exists; a test names just
// the fields it changes.
struct ButtonSetup {
  int scene = 5;
  bool ismain = true, firstbutton = true;
};

// Reopening the menu keeps the same game and its stored counts, which the visit test relies on.
class LayoutButton : public ::testing::Test {
 protected:
  void SetUp() override {
    // The button holds a number and the scene is looked up by that number as text, so scene 5
    // needs content named "5".
    content.WriteScene("5", R"({"objects": [{"name": "Lesson five"}]})");
    game = std::make_unique<GameFixture>(content.Dir());
  }
  void Open(const ButtonSetup& b = {}) {
    content.WriteScene("menu",
                       Substitute(kLayout, {{"$scene", std::to_string(b.scene)},
                                            {"$ismain", b.ismain ? "true" : "false"},
                                            {"$firstbutton", b.firstbutton ? "true" : "false"}}));
    ASSERT_TRUE(game->Start("menu")) << game->EventsOf("error").back().text;
    game->Frame();
  }
  Skeleton& Button() { return *game->Object("Lesson")->Get<Skeleton>(); }
  Skeleton& Unit() { return *game->Object("Unit")->Get<Skeleton>(); }
  // The time at which the latest frame did its work, as Time has moved on by one frame once Frame
  // returns. Press and effect are both read this way, so their difference is the true delay.
  double Now() { return game->engine->Time() - game->engine->DeltaTime(); }
  TempContent content;
  std::unique_ptr<GameFixture> game;
};

TEST_F(LayoutButton, APressPlaysTouchAndTheCloudThenOpensTheNumberedSceneAfterTwoSeconds) {
  Open({.scene = 5});
  // Opening the menu is enough to write this key; no press has happened yet.
  EXPECT_EQ(game->prefs->GetInt("unlock1"), 1);
  EXPECT_TRUE(Button().Looping());
  game->engine->GetInput().PointerDown({640, 360});
  game->Frame();
  double pressed = Now();
  // Queued but not yet handled: the checks up to the next frame see the state that the press alone
  // left.
  game->engine->GetInput().PointerUp({640, 360});
  EXPECT_EQ(Button().CurrentAnimation(), "touch");
  EXPECT_TRUE(Button().Looping()) << "the touch plays with the loop flag the button had";
  // One sound, and it is the cloud's; the button's own click clip stays silent on a press.
  ASSERT_EQ(game->EventsOf("sound").size(), 1u);
  EXPECT_EQ(game->EventsOf("sound")[0].text, "sounds/wheel.ogg");

  ASSERT_TRUE(game->RunUntil([&] { return Unit().CurrentAnimation() == "omadan"; }, 1));
  EXPECT_GE(Now() - pressed, 0.5 - 1e-6);
  EXPECT_LT(Now() - pressed, 0.5 + kFrame + 1e-6);
  // The touch lasts 0.4 s, so by the time the character moves at 0.5 s the button is back to its
  // resting animation.
  EXPECT_EQ(Button().CurrentAnimation(), "play2");
  EXPECT_FALSE(Button().Looping()) << "after a press the button plays once";

  ASSERT_TRUE(game->RunUntilScene("5", 3));
  double opened = game->FirstEvent("scene", "5")->time - pressed;
  // The scene opens 2.08 s after the press, with up to two frames of slack: at most about 2.113 s.
  EXPECT_GE(opened, 2.08 - 1e-6);
  EXPECT_LT(opened, 2.08 + 2 * kFrame + 1e-6);
}

// The count is kept in storage, so each Open in the same game is a new visit that adds one to the
// stored value. The fourth visit finds 3 and leaves it there.
TEST_F(LayoutButton, TheFirstLessonCountsOneVisitPerPressUpToThree) {
  for (int expected : {1, 2, 3, 3}) {
    Open();
    Press(*game);
    Press(*game);  // a second press in the same visit writes the same value
    EXPECT_EQ(game->prefs->GetInt("counterrr"), expected);
  }
}

// Each case turns one of the two flags off, which shows that both are needed for counting. The
// unlock key does not depend on either.
TEST_F(LayoutButton, OnlyTheMainMenusFirstButtonCounts) {
  for (ButtonSetup b : {ButtonSetup{.ismain = true, .firstbutton = false},
                        ButtonSetup{.ismain = false, .firstbutton = true}}) {
    SCOPED_TRACE(std::string("ismain ") + (b.ismain ? "on" : "off") + ", firstbutton " +
                 (b.firstbutton ? "on" : "off"));
    // A fresh game, so the key's absence cannot be blurred by a count from the case before.
    game = std::make_unique<GameFixture>(content.Dir());
    Open(b);
    Press(*game);
    EXPECT_FALSE(game->prefs->HasKey("counterrr"));
    EXPECT_EQ(game->prefs->GetInt("unlock1"), 1);
  }
}

TEST_F(LayoutButton, GoAnimMainOpensTheSceneWithoutAnimatingOrCounting) {
  Open();
  game->Object("Lesson")->Get<GoAnimLayoutMain>()->Call("GoAnimMain");
  // The call runs between frames, so Time is already the moment of the call and no frame length is
  // taken off.
  double called = game->engine->Time();
  // The cloud still sounds, as it does for a press.
  EXPECT_EQ(game->EventsOf("sound").size(), 1u);
  ASSERT_TRUE(game->RunUntilScene("5", 3));
  EXPECT_GE(game->FirstEvent("scene", "5")->time - called, 2.08 - 1e-6);
  EXPECT_FALSE(game->prefs->HasKey("counterrr"));
}

// No content named "17" is written. The load is tried once its delay is over, fails with a single
// error, and leaves the menu running.
TEST_F(LayoutButton, ALessonWithoutItsSceneSaysSoOnceAndTheMenuStays) {
  Open({.scene = 17});
  Press(*game);
  // Longer than the 2.08 s delay, so the failed load has happened before the checks.
  game->RunFor(3);
  EXPECT_EQ(game->engine->ActiveSceneName(), "menu");
  auto errors = game->EventsOf("error");
  ASSERT_EQ(errors.size(), 1u);
  // The quotes are part of the search, so a 17 inside some other number or path does not match.
  EXPECT_NE(errors[0].text.find("\"17\""), std::string::npos) << errors[0].text;
}

TEST_F(LayoutButton, TheDelayStepSoundsAndRunsTheButtonsAnimatorForOneSecond) {
  Open();
  auto* animator = game->Object("Lesson")->Get<Animator>();
  // The scene disables the animator. Were it running already, the check after the call would prove
  // nothing.
  ASSERT_FALSE(animator->enabled());
  game->Object("Lesson")->Get<GoAnimLayoutMain>()->Call("delay");
  double called = game->engine->Time();
  // The source on the button itself plays here, not the cloud.
  EXPECT_EQ(game->Object("Lesson")->Get<AudioSource>()->PlayCount(), 1);
  EXPECT_TRUE(animator->enabled());
  ASSERT_TRUE(game->RunUntil([&] { return !animator->enabled(); }, 2));
  // The animator is switched off again within one frame after a full second: 1.0 to about 1.017 s.
  EXPECT_GE(Now() - called, 1.0 - 1e-6);
  EXPECT_LT(Now() - called, 1.0 + kFrame + 1e-6);
}

}  // namespace
}  // namespace alefba
