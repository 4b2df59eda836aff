// The level timer: its rating bands, the keys it writes (also when the lesson is left before
// the rating's delay), a guided level, a level already at 3 stars, the result panel and its
// diagnostic lines.
#include "scoring/timer.h"

#include <gtest/gtest.h>

#include <cmath>

#include "engine/text/text.h"
#include "scoring/scoring_common.h"
#include "scoring/sprite_text.h"
#include "tests/scoring/result_scene.h"
#include "tests/support/game_fixture.h"
#include "tests/support/param_name.h"
#include "tests/support/run_game.h"

namespace alefba {
namespace {

using test_support::GameFixture;
using test_support::LevelKeys;
using test_support::ResultScene;
using test_support::TempContent;

// The frames in one second of play; the tests turn seconds into frame counts with it, and 0.5 s is
// 30 frames.
constexpr int kFps = 60;

// A lesson scene with the result template, started on a fresh fixture.
struct Lesson {
  // `edit` changes the scene's JSON before it is written, and `before` fills the stored settings
  // before the scene starts; later would be too late, as the timer reads and changes its keys at
  // start. `ok` keeps the result of Start, and a test must check it before it uses Timer().
  explicit Lesson(const std::function<void(PreferenceStore&)>& before = {},
                  const std::function<void(nlohmann::json&)>& edit = {}) {
    nlohmann::json scene = nlohmann::json::parse(ResultScene(keys));
    if (edit) edit(scene);
    content.WriteScene("t", scene.dump());
    content.WriteScene("next", test_support::PlainScene());
    game = std::make_unique<GameFixture>(content.Dir());
    if (before) before(*game->prefs);
    ok = game->Start("t");
  }
  timer& Timer() const { return *game->Object("Timer")->Get<timer>(); }
  PreferenceStore& prefs() const { return *game->prefs; }
  // Runs the frames that `seconds` of play take, then the activity's stop.
  void PlayAndStop(double seconds) {
    // Rounded, because a product such as 55.1 * 60 may come out just under 3306 and would lose a
    // frame if it were cut off.
    for (int i = 0, n = int(std::lround(seconds * kFps)); i < n; ++i) game->Frame();
    Timer().StopTimer();
  }
  bool Active(const std::string& path) const {
    GameObject* o = game->Object(path);
    return o && o->ActiveInHierarchy();
  }
  LevelKeys keys;
  TempContent content;
  // Declared after `content`, so the game is destroyed first, while the folder it was given still
  // has its owner.
  std::unique_ptr<GameFixture> game;
  bool ok = false;
};

// Returns a reference into `scene`, so the caller edits the scene itself. The timer has to be the
// first component of its object. A template without a Timer throws, where a silent miss would let
// the test run on an unedited scene.
nlohmann::json& TimerComponent(nlohmann::json& scene) {
  for (auto& o : scene["objects"])
    if (o["name"] == "Timer") return o["components"][0];
  throw std::runtime_error("no Timer in the template");
}

// One play of a level. A missing star key is told apart from a stored 0, because a level finished
// without stars must not create the key.
struct RatingCase {
  const char* what;
  double seconds;
  int starsBefore;  // -1: the star key is missing
  int starsAfter;   // -1: still missing
  bool leaveAfterOneSecond;
};

class TimerRatingTest : public ::testing::TestWithParam<RatingCase> {};

TEST_P(TimerRatingTest, WritesStarsTimeAndGateAtTheStop) {
  const RatingCase& c = GetParam();
  Lesson lesson([&](PreferenceStore& p) {
    if (c.starsBefore >= 0) p.SetInt("c7", c.starsBefore);
  });
  ASSERT_TRUE(lesson.ok);
  lesson.PlayAndStop(c.seconds);
  EXPECT_FLOAT_EQ(lesson.Timer().time, float(c.seconds));
  if (c.leaveAfterOneSecond) {
    // One second after the stop the delayed rating has not run yet. The five seconds in the next
    // scene give it time to appear if it had wrongly outlived its own scene.
    lesson.game->RunFor(1.0);
    lesson.game->engine->LoadScene("next");
    ASSERT_TRUE(lesson.game->RunUntilScene("next"));
    lesson.game->RunFor(5.0);
    EXPECT_EQ(
        lesson.game->FirstEvent("log", "level rated " + std::to_string(std::max(c.starsAfter, 0)) +
                                           " stars for " + FormatSeconds(float(c.seconds)) + " s"),
        nullptr)
        << "the delayed rating line dies with the scene; the keys must not";
  } else {
    // The delayed part of the rating has run by now, and `mytime` holds the time that was rated.
    lesson.game->RunFor(4.1);
    EXPECT_FLOAT_EQ(lesson.Timer().mytime, float(c.seconds));
  }
  // These checks hold for both ways of leaving, so the keys must have been written by the stop
  // itself and not by the delayed part.
  PreferenceStore& p = lesson.prefs();
  if (c.starsAfter < 0)
    EXPECT_FALSE(p.HasKey("c7"));
  else
    EXPECT_EQ(p.GetInt("c7"), c.starsAfter);
  EXPECT_EQ(p.GetInt("g8"), 8) << "the next level opens in every case";
  EXPECT_FLOAT_EQ(p.GetFloat("t7"), float(c.seconds));
}

INSTANTIATE_TEST_SUITE_P(
    Bands, TimerRatingTest,
    ::testing::Values(RatingCase{"55_0s_three", 55.0, -1, 3, false},
                      RatingCase{"55_1s_two", 55.1, -1, 2, false},
                      RatingCase{"75_0s_two", 75.0, -1, 2, false},
                      RatingCase{"120_0s_one", 120.0, -1, 1, false},
                      RatingCase{"120_1s_no_stars", 120.1, -1, -1, false},
                      RatingCase{"120_1s_keeps_earlier_two", 120.1, 2, 2, false},
                      RatingCase{"slower_play_lowers_earlier_two", 75.5, 2, 1, false},
                      RatingCase{"55_0s_left_after_1s", 55.0, -1, 3, true},
                      RatingCase{"55_1s_left_after_1s", 55.1, -1, 2, true},
                      RatingCase{"75_0s_left_after_1s", 75.0, -1, 2, true},
                      RatingCase{"120_0s_left_after_1s", 120.0, -1, 1, true},
                      RatingCase{"120_1s_left_after_1s", 120.1, 1, 1, true}),
    test_support::NameByWhat());

TEST(TimerTest, AGuidedLevelRatesAsTwentySeconds) {
  Lesson lesson({}, [](nlohmann::json& s) { TimerComponent(s)["isGuide"] = true; });
  ASSERT_TRUE(lesson.ok);
  // 200 s would earn no star in an ordinary level; rated as 20 s it earns three.
  lesson.PlayAndStop(200);
  lesson.game->RunFor(4.1);
  EXPECT_EQ(lesson.prefs().GetInt("c7"), 3);
  EXPECT_FLOAT_EQ(lesson.Timer().mytime, 20);
  EXPECT_FLOAT_EQ(lesson.prefs().GetFloat("t7"), 200) << "the real time is still stored";
}

TEST(TimerTest, ALevelAtThreeStarsKeepsThemAndOpensTheGateAtOnce) {
  Lesson lesson([](PreferenceStore& p) {
    p.SetInt("c7", 3);
    p.SetFloat("t7", 30);
  });
  ASSERT_TRUE(lesson.ok);
  lesson.game->Frame();
  EXPECT_EQ(lesson.prefs().GetInt("g8"), 8) << "written when the lesson starts";
  EXPECT_NE(lesson.game->FirstEvent("log", "qabln 3 setare gerefte"), nullptr);
  // 130 s would earn nothing if the clock ran. It stands still, so the stop reports 0 s, the stars
  // stay at 3 and the earlier 30 s no longer reads back.
  lesson.PlayAndStop(130);
  EXPECT_FLOAT_EQ(lesson.Timer().time, 0) << "the time does not run";
  lesson.game->RunFor(4.1);
  EXPECT_EQ(lesson.prefs().GetInt("c7"), 3);
  EXPECT_FLOAT_EQ(lesson.prefs().GetFloat("t7"), 0);
}

TEST(TimerTest, AnyOtherLevelStartsWithoutItsOldTime) {
  Lesson lesson([](PreferenceStore& p) {
    p.SetInt("c7", 2);
    p.SetFloat("t7", 30);
  });
  ASSERT_TRUE(lesson.ok);
  // One frame is enough for the start to remove the old time. The earlier stars stay until a stop
  // rates the level again.
  lesson.game->Frame();
  EXPECT_FALSE(lesson.prefs().HasKey("t7"));
  EXPECT_FALSE(lesson.prefs().HasKey("g8")) << "the gate waits for the stop";
  EXPECT_EQ(lesson.prefs().GetInt("c7"), 2);
}

TEST(TimerTest, ShowResultWithoutCoinsShowsZeroAndBringsInTheStarsOneByOne) {
  Lesson lesson;
  ASSERT_TRUE(lesson.ok);
  // A second passes first, so that delays counted from the start of the scene, and not from
  // ShowResult(), would bring the stars too early.
  lesson.game->RunFor(1);
  lesson.Timer().ShowResult();
  double shown = lesson.game->engine->Time();
  lesson.game->Frame();
  EXPECT_TRUE(lesson.Active("ResultPanel/YouWin"));
  EXPECT_FALSE(lesson.Active("ResultPanel/YouLose"));
  EXPECT_EQ(lesson.game->Object("ResultPanel/YouWin/Coins/Titr")->Get<Text>()->text, "0");
  struct Star {
    const char* path;
    double at;
  };
  for (Star s : {Star{"ResultPanel/YouWin/Onestar", 3.0}, Star{"ResultPanel/YouWin/Twostar", 3.2},
                 Star{"ResultPanel/YouWin/Threestar", 3.6}}) {
    // Stops at the first frame no more than one and a half frames before the star is due, where it
    // must still be hidden; two frames later the due time has passed. This pins each star to
    // within about two frames of 3.0, 3.2 and 3.6 s.
    lesson.game->RunUntil([&] { return lesson.game->engine->Time() >= shown + s.at - 1.5 / kFps; });
    EXPECT_FALSE(lesson.Active(s.path)) << s.path << " before " << s.at << " s";
    lesson.game->RunFor(2.0 / kFps);
    EXPECT_TRUE(lesson.Active(s.path)) << s.path << " at " << s.at << " s";
  }
}

TEST(TimerTest, TheResultShowsTheCoinTotalOnEveryDevice) {
  // Persian and Arabic are the two languages between which SpriteText changes its variant; the
  // total has to show under both.
  for (const char* language : {"Persian", "Arabic"}) {
    Lesson lesson([](PreferenceStore& p) { p.SetInt("coins", 42); });
    lesson.game->device.language = language;
    ASSERT_TRUE(lesson.ok);
    lesson.Timer().ShowResult();
    lesson.game->Frame();
    EXPECT_EQ(lesson.game->Object("ResultPanel/YouWin/Coins/Titr")->Get<Text>()->text, "42")
        << language;
  }
}

TEST(TimerTest, FinishingRunsTheWholeRoadOfTheTemplate) {
  // What a finished activity fires, as the lesson generator wires it.
  nlohmann::json finish = nlohmann::json::parse(R"([
    {"name": "Finish", "active": false, "components": [{"type": "OnShow", "reactions": [
      {"target": "Timer", "call": "StopTimer"}, {"target": "WinPanel", "call": "show"},
      {"target": "Finish/Later", "call": "show"}]}],
     "children": [{"name": "Later", "active": false, "components": [{"type": "OnShow", "delay": 2.0,
      "reactions": [{"target": "Timer", "call": "ShowResult"}]}]}]}])");
  Lesson lesson({}, [&](nlohmann::json& s) {
    for (auto& o : finish) s["objects"].push_back(o);
  });
  ASSERT_TRUE(lesson.ok);
  lesson.game->RunFor(10);
  // Showing Finish stops the timer, shows the win panel and shows Later, whose own reaction waits
  // 2 s before it calls ShowResult. The stars for 10 s of play are therefore stored a frame later,
  // well before the result appears.
  lesson.game->Object("Finish")->SetActive(true);
  lesson.game->Frame();
  EXPECT_EQ(lesson.prefs().GetInt("c7"), 3);
  EXPECT_TRUE(lesson.Active("WinPanel/Title"));
  EXPECT_FALSE(lesson.Active("ResultPanel/YouWin"));
  lesson.game->RunFor(2.1);
  EXPECT_TRUE(lesson.Active("ResultPanel/YouWin"));
  EXPECT_FALSE(lesson.Active("WinPanel/Title")) << "the result takes the win panel's place";
  EXPECT_TRUE(lesson.Active("WinPanel/Dim"));
  // The result came 2.0 s after the finish, so these 3.7 s end about 3.8 s after it, past the last
  // star at 3.6 s.
  lesson.game->RunFor(3.7);
  for (const char* s : {"Onestar", "Twostar", "Threestar"})
    EXPECT_TRUE(lesson.Active(std::string("ResultPanel/YouWin/") + s)) << s;
  auto errors = lesson.game->EventsOf("error");
  // The message is built only when the check fails, so errors[0] is not read from an empty list.
  EXPECT_TRUE(errors.empty()) << errors[0].text;
}

TEST(TimerTest, TheNextButtonOpensTheNextLessonWithTheStarsKept) {
  Lesson lesson;
  ASSERT_TRUE(lesson.ok);
  lesson.PlayAndStop(30);
  lesson.Timer().ShowResult();
  // Waits until the last star is in, at 3.6 s, before the button is tapped.
  lesson.game->RunFor(4);
  // Tap takes a point on the screen, so the button's world position is converted first.
  lesson.game->Tap(
      lesson.game->ScreenOf(lesson.game->Object("ResultPanel/YouWin/Next")->WorldPosition()));
  ASSERT_TRUE(lesson.game->RunUntilScene("next", 5));
  EXPECT_EQ(lesson.prefs().GetInt("c7"), 3);
  EXPECT_EQ(lesson.prefs().GetInt("g8"), 8);
}

TEST(TimerTest, RunningTimeGoesToTheVerboseLogOnly) {
  for (bool verbose : {false, true}) {
    Lesson lesson;
    ASSERT_TRUE(lesson.ok);
    lesson.game->engine->SetVerbose(verbose);
    lesson.game->RunFor(0.5);
    auto lines = lesson.game->EventsOf("verbose");
    if (!verbose) {
      EXPECT_TRUE(lines.empty());
      continue;
    }
    // One line for each frame: half a second at 60 frames a second makes 30.
    ASSERT_EQ(lines.size(), 30u);
    EXPECT_EQ(lines.back().text, "timer 0.5");
    EXPECT_TRUE(lesson.game->EventsOf("log").empty()) << "nothing per frame in the ordinary log";
  }
}

TEST(TimerTest, TheCommandLinePrintsTheRunningTimeOnlyWhenVerbose) {
  TempContent data;  // a folder of its own for the stored settings
  for (bool verbose : {false, true}) {
    auto run = test_support::RunGame("--headless --seconds 0.5 --scene 1 --data " +
                                     data.Dir().string() + (verbose ? " --verbose" : ""));
    ASSERT_EQ(run.code, 0) << run.out;
    size_t lines = 0;
    // Counts the lines by their marker and resumes one character after each hit, so no hit is
    // counted twice.
    for (size_t at = run.out.find(" verbose timer "); at != std::string::npos;
         at = run.out.find(" verbose timer ", at + 1))
      ++lines;
    EXPECT_EQ(lines, verbose ? 30u : 0u) << run.out.substr(0, 400);
  }
}

TEST(TimerTest, AnUnfilledTemplateFailsNamingTheField) {
  TempContent content;
  nlohmann::json scene = nlohmann::json::parse(ResultScene({}));
  // Puts the placeholder text back where ResultScene had filled in a number. The start must fail,
  // and the error must name both the field and the object, so that the mistake can be found in the
  // template.
  TimerComponent(scene)["LockNmber"] = "{gate_number}";
  content.WriteScene("t", scene.dump());
  GameFixture game(content.Dir());
  EXPECT_FALSE(game.Start("t"));
  auto errors = game.EventsOf("error");
  ASSERT_FALSE(errors.empty());
  EXPECT_NE(errors[0].text.find("LockNmber"), std::string::npos) << errors[0].text;
  EXPECT_NE(errors[0].text.find("Timer"), std::string::npos) << errors[0].text;
}

TEST(LevelStarsTest, BandEdges) {
  struct Case {
    float seconds;
    int stars;
  };
  // The upper edge belongs to the better band: 55 still gives 3 and 55.001 gives 2. A step of
  // 0.001 is far wider than the spacing of floats near 120, so both sides of each edge are
  // distinct values.
  for (Case c : {Case{0, 3}, Case{55, 3}, Case{55.001f, 2}, Case{75, 2}, Case{75.001f, 1},
                 Case{120, 1}, Case{120.001f, 0}, Case{1e9f, 0}})
    EXPECT_EQ(LevelStars(c.seconds), c.stars) << c.seconds;
}

}  // namespace
}  // namespace alefba
