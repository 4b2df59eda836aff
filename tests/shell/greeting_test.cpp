// The main menu's time-of-day greeting and its touchable character.
#include <gtest/gtest.h>

#include <optional>

#include "engine/anim/animator.h"
#include "engine/anim/skeleton.h"
#include "engine/media/audio_source.h"
#include "engine/physics/physics.h"
#include "engine/text/text.h"
#include "shell/sytem_time.h"
#include "shell/touchmain.h"
#include "tests/support/game_fixture.h"

namespace alefba {
namespace {

using test_support::GameFixture;
using test_support::Substitute;
using test_support::TempContent;

constexpr double kFrame = 1.0 / 60;

// The greeter with every object it drives; each narration has its own clip so that the sound
// events tell them apart. "$mascot" takes more objects.
const char* kMenu = R"({"objects": [
  {"name": "Camera", "components": [{"type": "Camera", "orthographicSize": 5}]},
  {"name": "Background", "components": [{"type": "Skeleton", "animation": "scene",
    "animations": [{"name": "scene", "length": 1}, {"name": "day", "length": 1}, {"name": "night", "length": 1}]}]},
  {"name": "Canvas", "components": [{"type": "Canvas"}], "children": [
    {"name": "Greeting", "rect": {"size": [600, 80]}, "components": [{"type": "Text"}]},
    {"name": "Box", "active": false, "rect": {"size": [600, 200]}, "components": [{"type": "Animator",
      "parameters": [{"name": "anim", "type": "bool"}], "states": [{"name": "still"}]}]}]},
  {"name": "Morning", "active": false, "components": [{"type": "AudioSource", "clip": "sounds/click.ogg", "playOnAwake": true}]},
  {"name": "Afternoon", "active": false, "components": [{"type": "AudioSource", "clip": "sounds/pop.ogg", "playOnAwake": true}]},
  {"name": "Night", "active": false, "components": [{"type": "AudioSource", "clip": "sounds/drop.ogg", "playOnAwake": true}]},
  {"name": "GoToBed", "active": false, "components": [{"type": "AudioSource", "clip": "sounds/wheel.ogg", "playOnAwake": true}]},
  {"name": "Greeter", "components": [{"type": "sytemTime", "ismain": $ismain, "background": "Background",
    "timeofday": "Canvas/Greeting", "NaritionMorning": "Morning", "NaritionAfternon": "Afternoon",
    "NaritionNight": "Night", "gotobed": "GoToBed", "box": "Canvas/Box", "mybox": "Canvas/Box"}]}$mascot]})";

// ActiveNarrations lists what is on in this order.
const char* const kNarrations[] = {"Morning", "Afternoon", "Night", "GoToBed"};

// An empty optional leaves its key out of the preferences altogether, which differs from storing
// 0: a first launch has no keys yet.
struct Launch {
  int hour = 10;
  std::optional<int> phoneee;
  std::optional<int> issayhello;
  std::optional<std::string> timeofday;
};

class Greeting : public ::testing::Test {
 protected:
  // The hour and the preferences are set before the scene starts, because the greeter reads them
  // as it runs. The mascot text must bring its own leading comma, since it lands right after the
  // last object of the list.
  void Open(const Launch& launch, bool ismain = true, const std::string& mascot = "") {
    content.WriteScene(
        "menu", Substitute(kMenu, {{"$ismain", ismain ? "true" : "false"}, {"$mascot", mascot}}));
    game = std::make_unique<GameFixture>(content.Dir());
    game->device.hour = launch.hour;
    if (launch.phoneee) game->prefs->SetInt("phoneee", *launch.phoneee);
    if (launch.issayhello) game->prefs->SetInt("Issayhello", *launch.issayhello);
    if (launch.timeofday) game->prefs->SetString("timeofday", *launch.timeofday);
    Visit();
  }
  // Opens the menu again in the same launch.
  void Visit() {
    // The message is evaluated just when the start fails, so back() is not called on an empty list
    // of errors after a good start.
    ASSERT_TRUE(game->Start("menu")) << game->EventsOf("error").back().text;
    // Taken before the first frame runs, so that frame has scene time 0 and the next one 1/60 s.
    visited = game->engine->Time();
    game->Frame();
  }
  // The time since the visit began of the frame that ran last.
  double SceneTime() { return game->engine->Time() - game->engine->DeltaTime() - visited; }
  // Runs until `done` holds; the scene time of the frame in which it first did, -1 if never.
  double SceneTimeWhen(const std::function<bool()>& done, double limit = 8) {
    // A condition that is not met within the limit gives -1, which is below every due time and so
    // fails ExpectDue.
    if (!game->RunUntil(done, limit)) return -1;
    return SceneTime();
  }
  // The type needs its namespace here, because inside the class this method hides the name Text.
  std::string Text() { return game->Object("Canvas/Greeting")->Get<alefba::Text>()->text; }
  GameObject* Box() { return game->Object("Canvas/Box"); }
  std::string Background() {
    return game->Object("Background")->Get<Skeleton>()->CurrentAnimation();
  }
  // The narration objects that were switched on.
  std::vector<std::string> ActiveNarrations() {
    std::vector<std::string> on;
    for (const char* n : kNarrations)
      if (game->Object(n)->ActiveSelf()) on.push_back(n);
    return on;
  }
  TempContent content;
  std::unique_ptr<GameFixture> game;
  double visited = 0;  // game time of the visit's first frame
};

// Due at `expected` s; `frames` frames of slack because chained delays start from frame times.
void ExpectDue(double at, double expected, int frames = 2) {
  // With one frame of slack, 0.01 s allows times up to about 0.0267 s. Frames start at 0 and
  // 0.0167 s, so the second frame is the one that passes. The tiny margin absorbs rounding in the
  // summed frame times.
  EXPECT_GE(at, expected - 1e-6);
  EXPECT_LT(at, expected + frames * kFrame + 1e-6);
}

TEST_F(Greeting, EveryHourGreetsAndLooksAsItsRowSays) {
  struct Row {
    int hour;
    const char* text;       // "" for none
    const char* narration;  // nullptr for none
    const char* look;       // nullptr: background and stored look unchanged
  };
  // Rows must stay sorted by hour and begin at 0, because the lookup below takes the last row that
  // is not later than the hour. The text and the look change at different hours: 7 already says
  // good morning but has no look, and 20 turns to night while the text is still the afternoon's.
  const Row rows[] = {
      {0, "", nullptr, nullptr},
      {1, "Go To Bed", "GoToBed", nullptr},
      {6, "Go To Bed", "GoToBed", nullptr},
      {7, "Good Morning", "Morning", nullptr},
      {8, "Good Morning", "Morning", "day"},
      {11, "Good Morning", "Morning", "day"},
      {12, "Good Afternoon", "Afternoon", "day"},
      {19, "Good Afternoon", "Afternoon", "day"},
      {20, "Good Afternoon", "Afternoon", "night"},
      {21, "Good Afternoon", "Afternoon", "night"},
      {22, "Good Night", "Night", "night"},
      {23, "Good Night", "Night", "night"},
  };
  // The rows name the edges; the hours between them follow their lower edge.
  for (int hour = 0; hour < 24; ++hour) {
    // Hour 15, for example, passes the rows 0 to 12 and stops short of 19, so it gets the row of
    // 12.
    const Row* row = nullptr;
    for (const Row& r : rows)
      if (r.hour <= hour) row = &r;
    SCOPED_TRACE("hour " + std::to_string(hour));
    // "earlier" is a look that no row stores, so finding it afterwards proves that the preference
    // was left alone.
    Open({.hour = hour, .phoneee = 1, .timeofday = "earlier"});
    // The text is due at 0.01 s, so a tenth of a second is enough, and the box is still far off.
    game->RunFor(0.1);
    EXPECT_EQ(Text(), row->text);
    EXPECT_EQ(ActiveNarrations(), row->narration ? std::vector<std::string>{row->narration}
                                                 : std::vector<std::string>{});
    // "scene" is the animation the background starts with in the scene file.
    EXPECT_EQ(Background(), row->look ? row->look : "scene");
    EXPECT_EQ(game->prefs->GetString("timeofday"), row->look ? row->look : "earlier");
    // This comes to about 1.6 s, after the box opens at 1.51 s and well before it closes at 4.61
    // s.
    game->RunFor(1.5);
    EXPECT_EQ(Box()->ActiveSelf(), row->narration != nullptr) << "the box follows the narration";
    EXPECT_TRUE(game->EventsOf("error").empty()) << game->EventsOf("error")[0].text;
  }
}

// The delays are chained: text and narration at 0.01 s, the box 1.5 s later at 1.51 s, its
// animation 2 s after that at 3.51 s, and its closing another 1.1 s on at 4.61 s.
TEST_F(Greeting, ANarratedGreetingRunsItsTimelineAndPlaysOncePerLaunch) {
  Open({.hour = 9, .phoneee = 1});
  EXPECT_EQ(game->prefs->GetInt("Issayhello"), 0);
  EXPECT_TRUE(game->prefs->HasKey("Issayhello"))
      << "a missing flag is written as 0 when the greeting starts";

  ExpectDue(SceneTimeWhen([&] { return !Text().empty(); }), 0.01, 1);
  EXPECT_EQ(Text(), "Good Morning");
  EXPECT_TRUE(game->Object("Morning")->ActiveSelf()) << "the narration starts with the text";
  game->Frame();
  // One sound and no more: click.ogg belongs to the morning object, so no other hour's narration
  // was started.
  ASSERT_EQ(game->EventsOf("sound").size(), 1u);
  EXPECT_EQ(game->EventsOf("sound")[0].text, "sounds/click.ogg");

  ExpectDue(SceneTimeWhen([&] { return Box()->ActiveSelf(); }), 1.51);
  auto* anim = Box()->Get<Animator>();
  ExpectDue(SceneTimeWhen([&] { return anim->GetBool("anim"); }), 3.51);
  EXPECT_EQ(game->prefs->GetInt("Issayhello"), 0) << "the flag waits for the box to close";
  ExpectDue(SceneTimeWhen([&] { return !Box()->ActiveSelf(); }), 4.61);
  // The flag is set with the closing, so a visit that ends sooner would not count as greeted.
  EXPECT_EQ(game->prefs->GetInt("Issayhello"), 1);

  // The second visit finds the flag at 1. Six seconds outlast the whole 4.61 s timeline, so a
  // greeting that started after all would have left its text and narration behind.
  Visit();
  game->RunFor(6);
  EXPECT_EQ(Text(), "");
  EXPECT_TRUE(ActiveNarrations().empty());
  EXPECT_FALSE(Box()->ActiveSelf());
  EXPECT_EQ(Background(), "day") << "the look changes on every visit";
}

TEST_F(Greeting, WithoutTheNarrationFlagOnlyTheTextIsSetOnEveryVisit) {
  Open({.hour = 15, .phoneee = 0, .issayhello = 0});
  bool boxShown = false;
  // The box is watched in each of the 360 frames. A look at the end alone would miss it, since a
  // narrated greeting opens it at 1.51 s and has closed it again by 4.61 s.
  for (int i = 0; i < 6 * 60; ++i) {
    game->Frame();
    boxShown = boxShown || Box()->ActiveSelf();
  }
  EXPECT_EQ(Text(), "Good Afternoon");
  EXPECT_FALSE(boxShown);
  EXPECT_TRUE(ActiveNarrations().empty());
  EXPECT_TRUE(game->EventsOf("sound").empty());
  EXPECT_EQ(game->prefs->GetInt("Issayhello"), 0);

  // Nothing was narrated, so the flag is still 0 and the text comes again. The new scene begins
  // with an empty text and fills it once 0.01 s has passed.
  Visit();
  EXPECT_EQ(Text(), "");
  game->RunFor(0.1);
  EXPECT_EQ(Text(), "Good Afternoon");
}

TEST_F(Greeting, AGreetingPlayedThisLaunchSetsNeitherTextNorNarrationButTheLook) {
  // The flag is already 1, as after a finished greeting. Hour 21 has both an afternoon text and a
  // night look, so the test can tell which of the two is held back.
  Open({.hour = 21, .phoneee = 1, .issayhello = 1});
  game->RunFor(5);
  EXPECT_EQ(Text(), "");
  EXPECT_TRUE(ActiveNarrations().empty());
  EXPECT_FALSE(Box()->ActiveSelf());
  EXPECT_EQ(Background(), "night");
  EXPECT_EQ(game->prefs->GetString("timeofday"), "night");
}

TEST_F(Greeting, TheNarrationFlagIsReadOnceSoALaterInstallReportNarratesTheNextVisit) {
  // Open has already run the visit's first frame, so the greeter has read phoneee as 0 before the
  // next line changes it.
  Open({.hour = 10, .phoneee = 0, .issayhello = 0});
  game->prefs->SetInt("phoneee", 1);  // the install report went out after the greeting started
  // Three seconds fall between the box's opening at 1.51 s and its closing at 4.61 s, so a
  // narrated greeting would be caught with the box open.
  game->RunFor(3);
  EXPECT_EQ(Text(), "Good Morning");
  EXPECT_TRUE(ActiveNarrations().empty());
  EXPECT_FALSE(Box()->ActiveSelf());

  // The unnarrated greeting left Issayhello at 0, so this visit greets again and now finds phoneee
  // at 1.
  Visit();
  game->RunFor(0.1);
  EXPECT_EQ(ActiveNarrations(), std::vector<std::string>{"Morning"});
  ExpectDue(SceneTimeWhen([&] { return Box()->ActiveSelf(); }), 1.51);
}

TEST_F(Greeting, AnInstanceOffTheMainMenuChangesOnlyTheLook) {
  // Hour 22 and phoneee 1 would give a full narrated greeting on the main menu, so the silence
  // here comes from ismain alone.
  Open({.hour = 22, .phoneee = 1}, /*ismain=*/false);
  game->RunFor(5);
  EXPECT_EQ(Background(), "night");
  EXPECT_EQ(game->prefs->GetString("timeofday"), "night");
  EXPECT_EQ(Text(), "");
  EXPECT_TRUE(ActiveNarrations().empty());
  EXPECT_FALSE(Box()->ActiveSelf());
  EXPECT_EQ(game->prefs->GetInt("Issayhello"), 0);

  // Its public steps do nothing on the box or the narration either.
  auto* greeter = game->Object("Greeter")->Get<sytemTime>();
  greeter->playnarition();
  greeter->fadein();
  EXPECT_FALSE(Box()->ActiveSelf());
  Box()->SetActive(true);  // shown by something else
  // Closing is due 3.1 s after playnarition, so by 3.2 s the box would have been animated and
  // hidden if this instance touched it.
  game->RunFor(3.2);
  EXPECT_TRUE(ActiveNarrations().empty());
  EXPECT_TRUE(Box()->ActiveSelf());
  EXPECT_FALSE(Box()->Get<Animator>()->GetBool("anim"));
  // The closing step still runs to its end and stores the flag; ismain holds back just its work on
  // the box and the narration.
  EXPECT_EQ(game->prefs->GetInt("Issayhello"), 1)
      << "closing the box marks the greeting on every instance";
}

TEST_F(Greeting, PlayNarrationStartsTheHoursClipThenAnimatesAndClosesTheBox) {
  // phoneee 0 keeps the automatic greeting to its text, so the clip and the box's closing can come
  // just from the call below.
  Open({.hour = 23, .phoneee = 0, .issayhello = 0});
  game->RunFor(0.1);
  // playnarition animates and closes the box but does not open it, so the test has to show it
  // first.
  Box()->SetActive(true);  // as a reaction list would show it
  game->Object("Greeter")->Get<sytemTime>()->Call("playnarition");
  // Taken between frames, so it is the start of the coming frame. The due times below are measured
  // from the call and not from the visit.
  double called = game->engine->Time() - visited;  // the next frame's
  EXPECT_EQ(ActiveNarrations(), std::vector<std::string>{"Night"});
  auto* anim = Box()->Get<Animator>();
  // The same steps as in the automatic greeting, where the animation follows the box's opening by
  // 2 s and the closing comes 1.1 s later.
  ExpectDue(SceneTimeWhen([&] { return anim->GetBool("anim"); }) - called, 2.0);
  ExpectDue(SceneTimeWhen([&] { return !Box()->ActiveSelf(); }) - called, 3.1);
  EXPECT_EQ(game->prefs->GetInt("Issayhello"), 1);
}

TEST_F(Greeting, PlayNarrationAtMidnightHasNoClip) {
  // Hour 0 has no narration, so the call must find nothing to switch on and still raise no error.
  Open({.hour = 0});
  game->Object("Greeter")->Get<sytemTime>()->playnarition();
  game->RunFor(0.1);
  EXPECT_TRUE(ActiveNarrations().empty());
  EXPECT_TRUE(game->EventsOf("error").empty()) << game->EventsOf("error")[0].text;
}

TEST(GreetingScene, TheMainMenuGreeterNeedsItsNarrationsToPlay) {
  TempContent content;
  std::string scene = Substitute(kMenu, {{"$ismain", "true"}, {"$mascot", ""}});
  const std::string nightClip =
      R"({"type": "AudioSource", "clip": "sounds/drop.ogg", "playOnAwake": true})";
  // Taking the text out leaves an empty component list, so the scene is still valid JSON and the
  // object Night still exists. What it lacks is the sound source that the greeter's NaritionNight
  // needs. If the clip's text in kMenu changes, find fails and replace throws.
  scene.replace(scene.find(nightClip), nightClip.size(), "");
  content.WriteScene("menu", scene);
  GameFixture game(content.Dir());
  EXPECT_FALSE(game.Start("menu"));
  ASSERT_EQ(game.EventsOf("error").size(), 1u);
  EXPECT_NE(game.EventsOf("error")[0].text.find("NaritionNight"), std::string::npos)
      << game.EventsOf("error")[0].text;
}

// ---------------------------------------------------------------- the touchable character

// Everything the character may play, starting from a pose that none of its steps sets. Its own
// sound is pop.ogg, the night voice drop.ogg.
const char* kMascot = R"(,
  {"name": "Mascot", "components": [
    {"type": "Skeleton", "animation": "scene", "animations": [{"name": "scene", "length": 1},
      {"name": "idle", "length": 5}, {"name": "play", "length": 1},
      {"name": "idle-day", "length": 5}, {"name": "play-day", "length": 1},
      {"name": "idle-night", "length": 5}, {"name": "play-night", "length": 1}]},
    {"type": "Collider", "size": [2, 2]},
    {"type": "AudioSource", "clip": "sounds/pop.ogg"},
    {"type": "touchmain", "touch": "Mascot", "isMain": $isMain, "timerr": $timerr, "timerNight": $timerNight,
     "fade": $fade, "NightVoive": "Mascot/NightVoice"}],
   "children": [{"name": "NightVoice", "components": [{"type": "AudioSource", "clip": "sounds/drop.ogg"}]}]})";

// timerr is the time until a reaction ends, timerNight the night reaction's own return time. With
// fade the character disappears when its reaction is over.
struct MascotSetup {
  bool isMain = true;
  double timerr = 1, timerNight = 1;
  bool fade = false;
};

// std::to_string writes 1 as 1.000000, which is still a JSON number. The placeholders are filled
// here, before the text goes into the menu, where $ismain differs from $isMain by its case.
std::string Mascot(const MascotSetup& m) {
  return Substitute(kMascot, {{"$isMain", m.isMain ? "true" : "false"},
                              {"$timerr", std::to_string(m.timerr)},
                              {"$timerNight", std::to_string(m.timerNight)},
                              {"$fade", m.fade ? "true" : "false"}});
}

class Character : public Greeting {
 protected:
  // Hour 3 leaves the stored look to the test.
  void OpenWithLook(const char* look, const MascotSetup& m) {
    // Hour 3 is a bedtime row without a look, so the greeter does not overwrite `look`. With
    // Issayhello at 1 it also plays no narration that could mix with the character's sounds.
    Open({.hour = 3, .issayhello = 1, .timeofday = look}, true, Mascot(m));
    game->RunFor(0.15);  // past the look check
  }
  // A tap on the character, who stands at the screen's centre; returns the scene time of the
  // release.
  double Tap() {
    // Press and release go into separate frames, so each is handled on its own. The mascot has no
    // position in its JSON and a 2 by 2 collider, and the touch lands in the middle of the view.
    game->engine->GetInput().PointerDown({640, 360});
    game->Frame();
    game->engine->GetInput().PointerUp({640, 360});
    game->Frame();
    return SceneTime();
  }
  Skeleton& Pose() { return *game->Object("Mascot")->Get<Skeleton>(); }
  // A reaction switches the collider off, so its state tells whether another touch would count.
  bool TakesTouches() { return game->Object("Mascot")->Get<Collider>()->enabled(); }
  int OwnPlays() { return game->Object("Mascot")->Get<AudioSource>()->PlayCount(); }
  int NightPlays() { return game->Object("Mascot/NightVoice")->Get<AudioSource>()->PlayCount(); }
};

TEST_F(Character, StartsIdleForTheStoredLook) {
  struct Case {
    bool isMain;
    const char* look;
    const char* idle;
  };
  // Off the main menu the look is ignored. On it, a look that is empty or unknown, such as "dusk",
  // selects no idle and leaves the scene's own pose.
  for (Case c :
       {Case{false, "night", "idle"}, Case{false, "", "idle"}, Case{true, "day", "idle-day"},
        Case{true, "night", "idle-night"}, Case{true, "", "scene"}, Case{true, "dusk", "scene"}}) {
    SCOPED_TRACE(std::string(c.isMain ? "main, " : "elsewhere, ") + "look \"" + c.look + "\"");
    Open({.hour = 3, .timeofday = c.look}, true, Mascot({.isMain = c.isMain}));
    // With the first frame this is about 0.07 s, before the look is read at 0.1 s; the second wait
    // passes that moment.
    game->RunFor(0.05);
    EXPECT_EQ(Pose().CurrentAnimation(), "scene") << "the look is read 0.1 s after start";
    game->RunFor(0.1);
    EXPECT_EQ(Pose().CurrentAnimation(), c.idle);
  }
}

TEST_F(Character, ATouchReactsByLookAndComesBackAfterItsTime) {
  struct Case {
    bool isMain;
    const char* look;
    const char* reaction;  // what the touch plays
    int own, night;        // sounds played
    const char* idle;      // what it comes back to
  };
  // At night the separate voice plays in place of the character's own sound. The last row has no
  // look, so the touch changes neither pose nor sound, yet it still blocks further touches for the
  // reaction time.
  for (Case c :
       {Case{false, "day", "play", 1, 0, "idle"}, Case{true, "day", "play-day", 1, 0, "idle-day"},
        Case{true, "night", "play-night", 0, 1, "idle-night"},
        Case{true, "", "scene", 0, 0, "scene"}}) {
    SCOPED_TRACE(std::string(c.isMain ? "main, " : "elsewhere, ") + "look \"" + c.look + "\"");
    OpenWithLook(c.look, {.isMain = c.isMain, .timerr = 1, .timerNight = 1});
    double touched = Tap();
    EXPECT_EQ(Pose().CurrentAnimation(), c.reaction);
    EXPECT_EQ(OwnPlays(), c.own);
    EXPECT_EQ(NightPlays(), c.night);
    EXPECT_FALSE(TakesTouches()) << "no second touch during the reaction";
    // Both times are 1 s here, so the day and night rows can share one expectation. The next test
    // sets them apart.
    ExpectDue(SceneTimeWhen([&] { return TakesTouches(); }) - touched, 1.0, 1);
    EXPECT_EQ(Pose().CurrentAnimation(), c.idle);
  }
}

TEST_F(Character, AtNightAShortReactionTimeFreesTheCharacterBeforeTheNightTimeEnds) {
  // Two returns are pending after a night touch, one at 1 s and one at 3 s. The idle begun at 1 s
  // would stand at 2 s of its 5 s length when the second is due, so a pose time near zero means a
  // restart and not the end of a loop.
  OpenWithLook("night", {.isMain = true, .timerr = 1, .timerNight = 3});
  double touched = Tap();
  ExpectDue(SceneTimeWhen([&] { return TakesTouches(); }) - touched, 1.0, 1);
  EXPECT_EQ(Pose().CurrentAnimation(), "idle-night");
  // The night time's own return comes later and starts the idle over.
  ExpectDue(SceneTimeWhen([&] { return Pose().Time() < 0.5f * kFrame; }) - touched, 3.0, 1);
  EXPECT_EQ(Pose().CurrentAnimation(), "idle-night");
  // The second return leaves the collider on, so a character that was already free stays free.
  EXPECT_TRUE(TakesTouches());
}

TEST_F(Character, AFadingCharacterVanishesAfterItsReaction) {
  struct Case {
    bool isMain;
    const char* look;
    bool touchesAfter;  // only a scheduled return brings the collider back
  };
  // In the last row no look is stored, so no return to an idle is scheduled and the collider stays
  // off. Without fade the same touch gives the collider back after its time, as
  // ATouchReactsByLookAndComesBackAfterItsTime shows.
  for (Case c : {Case{false, "day", true}, Case{true, "day", true}, Case{true, "night", true},
                 Case{true, "", false}}) {
    SCOPED_TRACE(std::string(c.isMain ? "main, " : "elsewhere, ") + "look \"" + c.look + "\"");
    OpenWithLook(c.look, {.isMain = c.isMain, .timerr = 0.5, .timerNight = 0.5, .fade = true});
    double touched = Tap();
    // Right after the touch the character must still be visible, or its reaction could not be
    // seen.
    EXPECT_TRUE(Pose().RendererEnabled());
    ExpectDue(SceneTimeWhen([&] { return !Pose().RendererEnabled(); }) - touched, 0.5, 1);
    // By now the returns due at 0.5 s have run as well, and they must not make the character
    // visible again.
    game->RunFor(1);
    EXPECT_FALSE(Pose().RendererEnabled());
    EXPECT_EQ(TakesTouches(), c.touchesAfter);
  }
}

TEST_F(Character, AtQuarterPastSevenOnAFreshInstallTheMainCharacterKeepsItsScenePose) {
  struct Case {
    int hour;
    std::optional<std::string> earlier;
    const char* idle;
  };
  // The greeting stores its look at 0.01 s, before the character reads it at 0.1 s.
  for (Case c : {Case{7, std::nullopt, "scene"}, Case{7, "night", "idle-night"},
                 Case{21, std::nullopt, "idle-night"}, Case{9, "night", "idle-day"}}) {
    SCOPED_TRACE("hour " + std::to_string(c.hour) + ", earlier look " +
                 c.earlier.value_or("(none)"));
    // An empty optional passes through Open as a missing key, which is the fresh install.
    Open({.hour = c.hour, .phoneee = 0, .timeofday = c.earlier}, true, Mascot({.isMain = true}));
    game->RunFor(0.2);
    EXPECT_EQ(Pose().CurrentAnimation(), c.idle);
    // The key exists if it was there before or if the hour stores a look. Among these hours that
    // holds for 9 and 21 but not for 7.
    EXPECT_EQ(game->prefs->HasKey("timeofday"), c.earlier.has_value() || c.hour >= 8);
  }
}

}  // namespace
}  // namespace alefba
