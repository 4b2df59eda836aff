// The level timer: its rating bands, the keys it writes (also when the lesson is left before
// the rating's delay), a guided level, a level already at 3 stars, the best time kept over replays
// (a shipped lesson played again among them), the result panel and its diagnostic lines.
#include "scoring/timer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>

#include "activities/autoplay.h"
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

// Plays a level frame by frame and checks what the timer stores, logs and shows. A Lesson writes
// the filled template as scene "t", applies the test's changes and starts it; PlayAndStop then
// lets time pass and stops the timer as an activity would. The stars, best time and gate live
// under c7, t7 and g8. They are written by the stop, while the rating line and `mytime` come
// later, so tests wait 4.1 s for those. kFps turns seconds into frames and must match the step of
// GameFixture::Frame.
constexpr int kFps = 60;

// A lesson scene with the result template, started on a fresh fixture.
struct Lesson {
  // The order matters: `edit` changes the scene before it is written, and `before` needs the
  // game's store but must run before Start, because the timer already acts on the stored stars
  // when the lesson starts. Start's result is kept in `ok` because ASSERT macros cannot be used in
  // a constructor.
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
  // Needs scene "t" to be running. Once "next" has loaded there is only a camera and no Timer to
  // dereference.
  timer& Timer() const { return *game->Object("Timer")->Get<timer>(); }
  PreferenceStore& prefs() const { return *game->prefs; }
  // Runs the frames that `seconds` of play take, then the activity's stop.
  void PlayAndStop(double seconds) {
    // Rounding keeps a product that lands just under a whole number from losing a frame; 55.1 s
    // must give 3306 frames.
    for (int i = 0, n = int(std::lround(seconds * kFps)); i < n; ++i) game->Frame();
    Timer().StopTimer();
  }
  // Also false for a path that names no object, so a "not active" check passes on a misspelt path
  // too.
  bool Active(const std::string& path) const {
    GameObject* o = game->Object(path);
    return o && o->ActiveInHierarchy();
  }
  LevelKeys keys;
  // Declared before `game`, so the game is destroyed first, while the content folder object it was
  // started from still exists.
  TempContent content;
  std::unique_ptr<GameFixture> game;
  bool ok = false;
};

// Returns a reference into `scene`, so assigning to a field changes the scene that Lesson will
// write. It throws because ASSERT macros only work in functions that return void.
nlohmann::json& TimerComponent(nlohmann::json& scene) {
  for (auto& o : scene["objects"])
    if (o["name"] == "Timer") return o["components"][0];
  throw std::runtime_error("no Timer in the template");
}

struct RatingCase {
  const char* what;
  double seconds;
  int starsBefore;  // -1: the star key is missing
  int starsAfter;   // -1: still missing
  bool leaveAfterOneSecond;
};

class TimerRatingTest : public ::testing::TestWithParam<RatingCase> {};

// The keys are checked after both branches, so they must be right whether the child waits for the
// rating or leaves the lesson first.
TEST_P(TimerRatingTest, WritesStarsTimeAndGateAtTheStop) {
  const RatingCase& c = GetParam();
  Lesson lesson([&](PreferenceStore& p) {
    if (c.starsBefore >= 0) p.SetInt("c7", c.starsBefore);
  });
  ASSERT_TRUE(lesson.ok);
  lesson.PlayAndStop(c.seconds);
  EXPECT_FLOAT_EQ(lesson.Timer().time, float(c.seconds));
  if (c.leaveAfterOneSecond) {
    // One second is inside the rating's delay. The five seconds in the next scene then give a
    // surviving rating line time to appear, which would fail the test.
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
    lesson.game->RunFor(4.1);
    EXPECT_FLOAT_EQ(lesson.Timer().mytime, float(c.seconds));
  }
  PreferenceStore& p = lesson.prefs();
  // A missing key and a stored 0 are different results here. A play over 120 s without earlier
  // stars must not create the key at all.
  if (c.starsAfter < 0)
    EXPECT_FALSE(p.HasKey("c7"));
  else
    EXPECT_EQ(p.GetInt("c7"), c.starsAfter);
  EXPECT_EQ(p.GetInt("g8"), 8) << "the next level opens in every case";
  EXPECT_FLOAT_EQ(p.GetFloat("t7"), float(c.seconds));
}

// The upper edge of a band belongs to it: 55.0 s gives three stars, and 55.1 s, six frames later,
// gives two. Earlier stars do not protect a rated play, so 75.5 s lowers two to one. A play over
// 120 s writes no stars and leaves the earlier ones alone.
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
  // The flag is set in the scene itself, so the timer starts as guided. The 200 s played would
  // earn no stars, but the fixed 20 s rates as three.
  Lesson lesson({}, [](nlohmann::json& s) { TimerComponent(s)["isGuide"] = true; });
  ASSERT_TRUE(lesson.ok);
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
  // 130 s would earn no stars, so both the stored 3 and the 3 in the rating line must come from
  // the earlier result.
  lesson.PlayAndStop(130);
  lesson.game->RunFor(4.1);
  EXPECT_EQ(lesson.prefs().GetInt("c7"), 3) << "kept through a play over 120 s";
  // The line is built from the timer's own time because a frame was already run before
  // PlayAndStop. The time is one frame over 130 s.
  EXPECT_NE(lesson.game->FirstEvent(
                "log", "level rated 3 stars for " + FormatSeconds(lesson.Timer().time) + " s"),
            nullptr);
}

TEST(TimerTest, ALevelStartsWithItsBestTimeKept) {
  Lesson lesson([](PreferenceStore& p) {
    p.SetInt("c7", 2);
    p.SetFloat("t7", 30);
  });
  ASSERT_TRUE(lesson.ok);
  // One frame is enough for the timer to start, and it is never stopped here. Anything written by
  // then would be lost progress if the child left.
  lesson.game->Frame();
  EXPECT_FLOAT_EQ(lesson.prefs().GetFloat("t7"), 30) << "a lesson left unfinished loses nothing";
  EXPECT_FALSE(lesson.prefs().HasKey("g8")) << "the gate waits for the stop";
  EXPECT_EQ(lesson.prefs().GetInt("c7"), 2);
}

// `starsBefore` is always stored in these cases, unlike in RatingCase, where -1 leaves the key
// out.
struct ReplayCase {
  const char* what;
  int starsBefore;
  float timeBefore;  // < 0: the time key is missing
  double seconds;
  float timeAfter;
  int starsAfter;
};

class TimerReplayTest : public ::testing::TestWithParam<ReplayCase> {};

// The time key keeps the fastest play; the stars follow this play, or stay at 3.
TEST_P(TimerReplayTest, KeepsTheBestTime) {
  const ReplayCase& c = GetParam();
  Lesson lesson([&](PreferenceStore& p) {
    p.SetInt("c7", c.starsBefore);
    if (c.timeBefore >= 0) p.SetFloat("t7", c.timeBefore);
  });
  ASSERT_TRUE(lesson.ok);
  lesson.PlayAndStop(c.seconds);
  EXPECT_FLOAT_EQ(lesson.Timer().time, float(c.seconds)) << "the time runs";
  lesson.game->RunFor(4.1);
  EXPECT_FLOAT_EQ(lesson.prefs().GetFloat("t7"), c.timeAfter);
  EXPECT_EQ(lesson.prefs().GetInt("c7"), c.starsAfter);
}

// Time and stars are decided apart. With 60 s stored, a play of 80 s keeps 60 but is rated one
// star by its own time. A stored 0 counts as no time, so 45 replaces it although it is larger.
// Over 120 s both keys stay as they were.
INSTANTIATE_TEST_SUITE_P(
    Replays, TimerReplayTest,
    ::testing::Values(ReplayCase{"three_stars_slower_keeps_the_time", 3, 30, 50, 30, 3},
                      ReplayCase{"three_stars_faster_takes_its_time", 3, 50, 30, 30, 3},
                      ReplayCase{"three_stars_over_120s_keeps_both", 3, 30, 130, 30, 3},
                      ReplayCase{"three_stars_stored_zero_is_no_time", 3, 0, 45, 45, 3},
                      ReplayCase{"three_stars_without_a_time", 3, -1, 45, 45, 3},
                      ReplayCase{"two_stars_slower_keeps_the_time_rates_itself", 2, 60, 80, 60, 1},
                      ReplayCase{"one_star_faster_takes_its_time_and_stars", 1, 100, 40, 40, 3},
                      ReplayCase{"two_stars_over_120s_keeps_both", 2, 70, 130, 70, 2}),
    test_support::NameByWhat());

TEST(TimerTest, ShowResultWithoutCoinsShowsZeroAndBringsInTheStarsOneByOne) {
  Lesson lesson;
  ASSERT_TRUE(lesson.ok);
  lesson.game->RunFor(1);
  lesson.Timer().ShowResult();
  // The stars' delays count from ShowResult, not from the start of the scene, so the engine's time
  // at the call is the zero point.
  double shown = lesson.game->engine->Time();
  lesson.game->Frame();
  EXPECT_TRUE(lesson.Active("ResultPanel/YouWin"));
  EXPECT_FALSE(lesson.Active("ResultPanel/YouLose"));
  EXPECT_EQ(lesson.game->Object("ResultPanel/YouWin/Coins/Titr")->Get<Text>()->text, "۰");
  struct Star {
    const char* path;
    double at;
  };
  for (Star s : {Star{"ResultPanel/YouWin/Onestar", 3.0}, Star{"ResultPanel/YouWin/Twostar", 3.2},
                 Star{"ResultPanel/YouWin/Threestar", 3.6}}) {
    // Stops at the first frame no more than 1.5 frames before the star is due, which leaves it at
    // least half a frame early. Two frames later the time is at least half a frame past due.
    // Rounding in the clock therefore cannot flip either check.
    lesson.game->RunUntil([&] { return lesson.game->engine->Time() >= shown + s.at - 1.5 / kFps; });
    EXPECT_FALSE(lesson.Active(s.path)) << s.path << " before " << s.at << " s";
    lesson.game->RunFor(2.0 / kFps);
    EXPECT_TRUE(lesson.Active(s.path)) << s.path << " at " << s.at << " s";
  }
}

TEST(TimerTest, TheResultShowsTheCoinTotalOnEveryDevice) {
  for (const char* language : {"Persian", "Arabic"}) {
    Lesson lesson([](PreferenceStore& p) { p.SetInt("coins", 42); });
    // The language is set after the scene has started but before the result is first shown. Both
    // languages expect the total in Persian digits.
    lesson.game->device.language = language;
    ASSERT_TRUE(lesson.ok);
    lesson.Timer().ShowResult();
    lesson.game->Frame();
    EXPECT_EQ(lesson.game->Object("ResultPanel/YouWin/Coins/Titr")->Get<Text>()->text, "۴۲")
        << language;
  }
}

// Showing Finish stops the timer, shows the win panel and shows Finish/Later, whose own OnShow
// calls ShowResult two seconds later. The test walks along this chain and checks the panels at
// each stage.
TEST(TimerTest, FinishingRunsTheWholeRoadOfTheTemplate) {
  // What a finished activity fires, as the lesson generator wires it.
  nlohmann::json finish = nlohmann::json::parse(R"([
    {"name": "Finish", "active": false, "components": [{"type": "OnShow", "reactions": [
      {"target": "Timer", "call": "StopTimer"}, {"target": "WinPanel", "call": "show"},
      {"target": "Finish/Later", "call": "show"}]}],
     "children": [{"name": "Later", "active": false, "components": [{"type": "OnShow", "delay": 2.0,
      "reactions": [{"target": "Timer", "call": "ShowResult"}]}]}]}])");
  // The objects join the template's own list so that their targets, such as "Timer" and
  // "WinPanel", are found in the same scene.
  Lesson lesson({}, [&](nlohmann::json& s) {
    for (auto& o : finish) s["objects"].push_back(o);
  });
  ASSERT_TRUE(lesson.ok);
  lesson.game->RunFor(10);
  lesson.game->Object("Finish")->SetActive(true);
  lesson.game->Frame();
  EXPECT_EQ(lesson.prefs().GetInt("c7"), 3);
  EXPECT_TRUE(lesson.Active("WinPanel/Title"));
  EXPECT_FALSE(lesson.Active("ResultPanel/YouWin"));
  // Just past the 2.0 s delay of Finish/Later.
  lesson.game->RunFor(2.1);
  EXPECT_TRUE(lesson.Active("ResultPanel/YouWin"));
  EXPECT_FALSE(lesson.Active("WinPanel/Title")) << "the result takes the win panel's place";
  EXPECT_TRUE(lesson.Active("WinPanel/Dim"));
  // The result came about 2 s after Finish and its last star is due 3.6 s later, at about 5.6 s.
  // This run ends at about 5.8 s.
  lesson.game->RunFor(3.7);
  for (const char* s : {"Onestar", "Twostar", "Threestar"})
    EXPECT_TRUE(lesson.Active(std::string("ResultPanel/YouWin/") + s)) << s;
  auto errors = lesson.game->EventsOf("error");
  // The streamed text is evaluated only when the check fails, so errors[0] is not read from an
  // empty list.
  EXPECT_TRUE(errors.empty()) << errors[0].text;
}

TEST(TimerTest, TheNextButtonOpensTheNextLessonWithTheStarsKept) {
  Lesson lesson;
  ASSERT_TRUE(lesson.ok);
  lesson.PlayAndStop(30);
  lesson.Timer().ShowResult();
  lesson.game->RunFor(4);
  // Tap takes a screen position, so the button's world position is converted first.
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
    // Set before the first frame is run, so that all 30 frames of the half second are counted
    // below.
    lesson.game->engine->SetVerbose(verbose);
    lesson.game->RunFor(0.5);
    auto lines = lesson.game->EventsOf("verbose");
    if (!verbose) {
      EXPECT_TRUE(lines.empty());
      continue;
    }
    ASSERT_EQ(lines.size(), 30u);
    EXPECT_EQ(lines.back().text, "timer 0.5");
    EXPECT_TRUE(lesson.game->EventsOf("log").empty()) << "nothing per frame in the ordinary log";
  }
}

TEST(TimerTest, TheCommandLinePrintsTheRunningTimeOnlyWhenVerbose) {
  TempContent data;  // a folder of its own for the stored settings
  for (bool verbose : {false, true}) {
    // Runs the game as a program of its own, so this checks that the --verbose option reaches the
    // timer's lines, which the test above switches on through the engine.
    auto run = test_support::RunGame("--headless --seconds 0.5 --scene 1 --data " +
                                     data.Dir().string() + (verbose ? " --verbose" : ""));
    ASSERT_EQ(run.code, 0) << run.out;
    size_t lines = 0;
    // Counts the matches by starting again one character after the last one; half a second gives
    // 30.
    for (size_t at = run.out.find(" verbose timer "); at != std::string::npos;
         at = run.out.find(" verbose timer ", at + 1))
      ++lines;
    EXPECT_EQ(lines, verbose ? 30u : 0u) << run.out.substr(0, 400);
  }
}

TEST(TimerTest, AnUnfilledTemplateFailsNamingTheField) {
  TempContent content;
  nlohmann::json scene = nlohmann::json::parse(ResultScene({}));
  // Puts a placeholder back where the template needs a number. "LockNmber" is the field's real
  // spelling in the scene, and the error must use it together with the object's name.
  TimerComponent(scene)["LockNmber"] = "{gate_number}";
  content.WriteScene("t", scene.dump());
  GameFixture game(content.Dir());
  EXPECT_FALSE(game.Start("t"));
  auto errors = game.EventsOf("error");
  ASSERT_FALSE(errors.empty());
  EXPECT_NE(errors[0].text.find("LockNmber"), std::string::npos) << errors[0].text;
  EXPECT_NE(errors[0].text.find("Timer"), std::string::npos) << errors[0].text;
}

// A shipped lesson replayed on one store as a child replays it, slower, faster and slower
// again: the time key holds the fastest play, never the 0 a replay at 3 stars once stored.
TEST(TimerTest, AShippedLessonPlayedAgainKeepsItsBestTime) {
  std::ifstream in(GameFixture::GameContentDir() / "curriculum.json");
  nlohmann::json curriculum = nlohmann::json::parse(in), level;
  for (auto& l : curriculum["levels"])
    if (l["number"] == 8) level = l;
  ASSERT_EQ(level["kind"], "word") << "a lesson that is not guided, rated by its real time";
  const std::string scene = level["scene"], timeKey = level["time_key"],
                    starKey = level["star_key"];
  // One game serves all three plays, so the stars and time stored by one play are there when the
  // next begins.
  GameFixture game;
  // Waits `idle` seconds, then plays the lesson to its rating; the play's time, or -1.
  auto play = [&](double idle) -> double {
    // Without this, the "timer stop" line of an earlier play would end the next one at once.
    game.events.clear();
    if (!game.Start(scene)) return -1;
    game.RunFor(idle);
    Autoplayer player(*game.engine);
    bool stopped = game.RunUntil(
        [&] {
          // The condition is also the player's turn: RunUntil evaluates it between frames, and the
          // player acts there until the stop line appears.
          player.BeforeFrame();
          return game.FirstEvent("log", "timer stop") != nullptr;
        },
        120);
    if (!stopped) return -1;
    // Waits out the rating's delay so that the play is complete before the scene is started again.
    game.RunFor(4.1);
    return game.Object("Timer")->Get<timer>()->time;
  };
  // The idle seconds count as playing time, so waits of 10, 0 and 20 s order the three plays as
  // middle, fastest and slowest. The first must still earn three stars, since the later plays test
  // a replay at 3.
  double first = play(10);
  ASSERT_GT(first, 10);
  EXPECT_FLOAT_EQ(game.prefs->GetFloat(timeKey), float(first));
  ASSERT_EQ(game.prefs->GetInt(starKey), 3);

  double faster = play(0);
  ASSERT_GT(faster, 0);
  ASSERT_LT(faster, first);
  EXPECT_NE(game.FirstEvent("log", "qabln 3 setare gerefte"), nullptr);
  EXPECT_FLOAT_EQ(game.prefs->GetFloat(timeKey), float(faster))
      << "a faster replay stores its time";
  EXPECT_EQ(game.prefs->GetInt(starKey), 3);

  double slower = play(20);
  ASSERT_GT(slower, faster);
  EXPECT_FLOAT_EQ(game.prefs->GetFloat(timeKey), float(faster)) << "a slower replay keeps it";
  EXPECT_EQ(game.prefs->GetInt(starKey), 3);
  // Covers the last play only, because the events are cleared at the start of each.
  for (auto& e : game.EventsOf("error")) ADD_FAILURE() << e.text;
}

TEST(LevelStarsTest, BandEdges) {
  struct Case {
    float seconds;
    int stars;
  };
  // The values just above 55, 75 and 120 fall into the next band, so the comparisons must include
  // the edge itself.
  for (Case c : {Case{0, 3}, Case{55, 3}, Case{55.001f, 2}, Case{75, 2}, Case{75.001f, 1},
                 Case{120, 1}, Case{120.001f, 0}, Case{1e9f, 0}})
    EXPECT_EQ(LevelStars(c.seconds), c.stars) << c.seconds;
}

}  // namespace
}  // namespace alefba
