// The three timers that only show star objects: the whole-second counter, the star-losing
// counter and the countdown (and the cost of its store writes).
#include <gtest/gtest.h>

#include "scoring/countdown.h"
#include "scoring/countdown_script.h"
#include "scoring/score.h"
#include "tests/scoring/star_scene.h"
#include "tests/support/param_name.h"

namespace alefba {
namespace {

using test_support::GameFixture;
using test_support::ScoringScene;

// Three hidden star objects and one object carrying `timer` with them wired in.
nlohmann::json StarsAnd(nlohmann::json timer, bool starsShown = false) {
  // The timer finds its stars by object name, so these three values must match the names given to
  // the objects below.
  timer["OneStar"] = "OneStar";
  timer["TwoStar"] = "TwoStar";
  timer["ThreeStar"] = "ThreeStar";
  nlohmann::json objects = nlohmann::json::array();
  for (const char* s : {"OneStar", "TwoStar", "ThreeStar"})
    objects.push_back({{"name", s}, {"active", starsShown}});
  objects.push_back({{"name", "Clock"}, {"components", {timer}}});
  return objects;
}

// Joins the names of the active stars in a fixed order, so that one string comparison checks the
// hidden stars as well as the shown ones. With the first and third active it gives "OneStar
// ThreeStar", and with nothing active "none".
std::string Shown(const ScoringScene& s) {
  std::string out;
  for (const char* n : {"OneStar", "TwoStar", "ThreeStar"})
    if (s.Active(n)) out += out.empty() ? n : std::string(" ") + n;
  return out.empty() ? "none" : out;
}

// ---------------------------------------------------------------- Countdown

struct CountdownCase {
  const char* what;
  int stored;
  const char* shown;
};

class CountdownStartTest : public ::testing::TestWithParam<CountdownCase> {};

TEST_P(CountdownStartTest, ShowsTheStoredSecondsRating) {
  const CountdownCase& c = GetParam();
  ScoringScene s(StarsAnd({{"type", "Countdown"}}),
                 [&](GameFixture& g) { g.prefs->SetInt("Highscore", c.stored); });
  ASSERT_TRUE(s.ok);
  s.game->Frame();
  EXPECT_EQ(Shown(s), c.shown);
}

// Fewer seconds earn more stars. The limits sit between 20 and 21, where the second star goes, and
// between 11 and 12, where the third goes; 0 is a real count and earns all three.
INSTANTIATE_TEST_SUITE_P(
    Seconds, CountdownStartTest,
    ::testing::Values(CountdownCase{"21s_one", 21, "OneStar"},
                      CountdownCase{"20s_two", 20, "OneStar TwoStar"},
                      CountdownCase{"19s_two", 19, "OneStar TwoStar"},
                      CountdownCase{"13s_two", 13, "OneStar TwoStar"},
                      CountdownCase{"12s_two", 12, "OneStar TwoStar"},
                      CountdownCase{"11s_three", 11, "OneStar TwoStar ThreeStar"},
                      CountdownCase{"0s_three", 0, "OneStar TwoStar ThreeStar"}),
    test_support::NameByWhat());

// A missing key is not the same as a stored 0: the 0 case above shows three stars, while here the
// stars stay hidden.
TEST(CountdownTest, WithoutAStoredCountNothingShowsAtStart) {
  ScoringScene s(StarsAnd({{"type", "Countdown"}}));
  ASSERT_TRUE(s.ok);
  s.game->Frame();
  EXPECT_EQ(Shown(s), "none");
}

TEST(CountdownTest, CountsWholeSecondsAndStoresThemAtTheStop) {
  ScoringScene s(StarsAnd({{"type", "Countdown"}}));
  ASSERT_TRUE(s.ok);
  auto& c = *s.game->Object("Clock")->Get<Countdown>();
  c.StartTimer();
  s.game->RunFor(0.99);
  EXPECT_EQ(c.time, 0) << "the first second is counted 1 s after the start";
  // 0.99 + 13.05 = 14.04 s since the start, just past the fourteenth whole second.
  s.game->RunFor(13.05);
  EXPECT_EQ(c.time, 14);
  c.StopTimer();
  s.game->RunFor(3);
  EXPECT_EQ(c.time, 14) << "the stop ends the counting";
  EXPECT_EQ(s.prefs().GetInt("Highscore"), 14);
  c.ResultGame();
  EXPECT_EQ(Shown(s), "OneStar TwoStar");
}

TEST(CountdownTest, StarsAreOnlyEverShown) {
  ScoringScene s(StarsAnd({{"type", "Countdown"}}),
                 [](GameFixture& g) { g.prefs->SetInt("Highscore", 5); });
  ASSERT_TRUE(s.ok);
  s.game->Frame();
  // 30 alone would earn one star. The 5 seeded above has already shown all three at start, and
  // rating again does not hide the extra two.
  s.prefs().SetInt("Highscore", 30);
  s.game->Object("Clock")->Get<Countdown>()->ResultGame();
  EXPECT_EQ(Shown(s), "OneStar TwoStar ThreeStar");
}

// The shared key: each timer reads the other's value as its own type's default.
TEST(CountdownTest, ACountStoredByTheStarLosingCounterReadsAsZero) {
  ScoringScene s(StarsAnd({{"type", "Countdown"}}),
                 [](GameFixture& g) { g.prefs->SetFloat("Highscore", 2.0f); });
  ASSERT_TRUE(s.ok);
  s.game->Frame();
  EXPECT_EQ(Shown(s), "OneStar TwoStar ThreeStar");
}

// ---------------------------------------------------------------- score

struct ScoreCase {
  const char* what;
  double stopAt;
  const char* shown;
  float stored;  // -1: missing
};

class ScoreStopTest : public ::testing::TestWithParam<ScoreCase> {};

TEST_P(ScoreStopTest, ShowsTheStarsLeft) {
  const ScoreCase& c = GetParam();
  ScoringScene s(StarsAnd({{"type", "score"}}, true));
  ASSERT_TRUE(s.ok);
  // There is no start call: this counter runs from the scene's start.
  s.game->RunFor(c.stopAt);
  s.game->Object("Clock")->Get<score>()->StopTimer();
  EXPECT_EQ(Shown(s), c.shown);
  // The stored figure is the number of stars lost. A stop before the first loss writes no key,
  // which the negative value in the table stands for.
  if (c.stored < 0)
    EXPECT_FALSE(s.prefs().HasKey("Highscore"));
  else
    EXPECT_FLOAT_EQ(s.prefs().GetFloat("Highscore"), c.stored);
  // Twenty seconds is long enough to matter: the 9 s case would reach 29 s, past the point where
  // 25 s has already cost two stars.
  s.game->RunFor(20);
  EXPECT_EQ(Shown(s), c.shown) << "nothing is taken after the stop";
}

INSTANTIATE_TEST_SUITE_P(
    Seconds, ScoreStopTest,
    ::testing::Values(ScoreCase{"9s_three", 9, "OneStar TwoStar ThreeStar", -1},
                      ScoreCase{"15s_two", 15, "OneStar TwoStar", 1},
                      ScoreCase{"25s_one", 25, "OneStar", 2}, ScoreCase{"35s_none", 35, "none", 3}),
    test_support::NameByWhat());

TEST(ScoreTest, AStoredCountIsShownAtStart) {
  // The stored 2 means two stars lost, so the start hides two of the three shown ones and leaves
  // the first.
  ScoringScene s(StarsAnd({{"type", "score"}}, true),
                 [](GameFixture& g) { g.prefs->SetFloat("Highscore", 2.0f); });
  ASSERT_TRUE(s.ok);
  s.game->Frame();
  EXPECT_EQ(Shown(s), "OneStar");
}

TEST(ScoreTest, ACountStoredByTheWholeSecondCounterReadsAsZero) {
  // The stars begin hidden here, so the start must actively show them. Taken as a count of lost
  // stars, 3 would leave none, so three shown stars prove the integer was not converted.
  ScoringScene s(StarsAnd({{"type", "score"}}),
                 [](GameFixture& g) { g.prefs->SetInt("Highscore", 3); });
  ASSERT_TRUE(s.ok);
  s.game->Frame();
  EXPECT_EQ(Shown(s), "OneStar TwoStar ThreeStar") << "any value but 1, 2 or 3 shows all three";
}

// ---------------------------------------------------------------- CountdownScript

struct HealthCase {
  const char* what;
  float health;  // -1: missing
  const char* shown;
};

class CountdownScriptStartTest : public ::testing::TestWithParam<HealthCase> {};

TEST_P(CountdownScriptStartTest, RatesTheStoredSecondsLeft) {
  const HealthCase& c = GetParam();
  ScoringScene s(StarsAnd({{"type", "CountdownScript"}}), [&](GameFixture& g) {
    if (c.health >= 0) g.prefs->SetFloat("Health", c.health);
  });
  ASSERT_TRUE(s.ok);
  s.game->Frame();
  EXPECT_EQ(Shown(s), c.shown);
}

// More seconds left earn more stars, the reverse of Countdown. 7.0 still gives two and 6.9 only
// one, and a missing key rates like 0, with one star rather than none.
INSTANTIATE_TEST_SUITE_P(
    Health, CountdownScriptStartTest,
    ::testing::Values(HealthCase{"12_0_three", 12.0f, "OneStar TwoStar ThreeStar"},
                      HealthCase{"7_0_two", 7.0f, "OneStar TwoStar"},
                      HealthCase{"6_9_one", 6.9f, "OneStar"}, HealthCase{"0_one", 0.0f, "OneStar"},
                      HealthCase{"missing_one", -1, "OneStar"}),
    test_support::NameByWhat());

TEST(CountdownScriptTest, TheStopRatesThePlayJustMadeOneSecondLater) {
  // The previous play left 3 s: one star at start; this play stops with 15 s left.
  ScoringScene s(StarsAnd({{"type", "CountdownScript"}, {"mainTimer", 20}}),
                 [](GameFixture& g) { g.prefs->SetFloat("Health", 3.0f); });
  ASSERT_TRUE(s.ok);
  s.game->Frame();
  EXPECT_EQ(Shown(s), "OneStar");
  auto& c = *s.game->Object("Clock")->Get<CountdownScript>();
  c.starttimer();
  s.game->RunFor(5);
  // 20 - 5 = 15 s left. The 0.02 tolerance leaves room for about one frame, as a frame lasts 1/60
  // s.
  EXPECT_NEAR(c.timer, 15, 0.02);
  EXPECT_NEAR(s.prefs().GetFloat("Health"), c.timer, 1e-6);
  EXPECT_FLOAT_EQ(c.shomarande, c.timer);
  c.stoptimer();
  // The new rating comes one second after the stop: at 0.9 s the old single star still stands, and
  // at 0.9 + 0.2 = 1.1 s the 15 s left have earned three.
  s.game->RunFor(0.9);
  EXPECT_EQ(Shown(s), "OneStar");
  s.game->RunFor(0.2);
  EXPECT_EQ(Shown(s), "OneStar TwoStar ThreeStar");
  EXPECT_NE(s.game->FirstEvent("log", "get 3 star"), nullptr);
  float paused = c.timer;
  s.game->RunFor(2);
  EXPECT_FLOAT_EQ(c.timer, paused) << "paused";
}

TEST(CountdownScriptTest, RunsOutToZeroForGood) {
  ScoringScene s(StarsAnd({{"type", "CountdownScript"}, {"mainTimer", 2}}));
  ASSERT_TRUE(s.ok);
  auto& c = *s.game->Object("Clock")->Get<CountdownScript>();
  c.starttimer();
  s.game->RunFor(2.5);
  EXPECT_FALSE(c.canCount);
  EXPECT_EQ(s.prefs().GetFloat("Health"), 0.0f);
  // A foreign value is written to prove that the 0 is rewritten by the next frame and not just
  // left over from the moment time ran out.
  s.prefs().SetFloat("Health", 4);
  s.game->Frame();
  EXPECT_EQ(s.prefs().GetFloat("Health"), 0.0f) << "kept at 0 every frame once run out";
  c.starttimer();
  s.game->RunFor(1);
  EXPECT_LE(c.timer, 0) << "out of time for good";
}

TEST(CountdownScriptTest, DiagnosticLinesGoToTheVerboseLog) {
  ScoringScene s(StarsAnd({{"type", "CountdownScript"}}));
  ASSERT_TRUE(s.ok);
  s.game->engine->SetVerbose(true);
  s.game->Object("Clock")->Get<CountdownScript>()->starttimer();
  s.game->RunFor(0.5);
  auto lines = s.game->EventsOf("verbose");
  // 0.5 s at 60 frames a second is 30 frames, with one line for each.
  ASSERT_EQ(lines.size(), 30u);
  EXPECT_EQ(lines[0].text, "dare mishmore");
}

// A store that counts full syncs, over the in-memory one.
class CountingStore : public PreferenceStore {
 public:
  // Reads and writes go to this in-memory store, so the timer sees normal behaviour while Save and
  // EndFrame are intercepted.
  std::unique_ptr<PreferenceStore> inner = MakeMemoryPreferenceStore();
  int saves = 0;
  int32_t GetInt(const std::string& k) const override { return inner->GetInt(k); }
  float GetFloat(const std::string& k) const override { return inner->GetFloat(k); }
  std::string GetString(const std::string& k) const override { return inner->GetString(k); }
  void SetInt(const std::string& k, int32_t v) override { inner->SetInt(k, v); }
  void SetFloat(const std::string& k, float v) override { inner->SetFloat(k, v); }
  void SetString(const std::string& k, const std::string& v) override { inner->SetString(k, v); }
  bool HasKey(const std::string& k) const override { return inner->HasKey(k); }
  void DeleteKey(const std::string& k) override { inner->DeleteKey(k); }
  void DeleteAll() override { inner->DeleteAll(); }
  void Save() override { ++saves; }
  // Does nothing and is not counted, so the frame-end commit cannot be mistaken for a full sync.
  void EndFrame() override {}
  std::vector<PreferenceEntry> Entries() const override { return inner->Entries(); }
};

TEST(CountdownScriptTest, SyncsTheStoreWhenItPausesRunsOutOrEndsNotEveryFrame) {
  test_support::TempContent content;
  content.WriteScene(
      "t", nlohmann::json{{"objects", StarsAnd({{"type", "CountdownScript"}, {"mainTimer", 3}})}}
               .dump());
  content.WriteScene("other", R"({"objects": []})");
  auto store = std::make_unique<CountingStore>();
  // Taken before the move below empties store. The fixture owns the object afterwards, so this
  // pointer is good only while game exists.
  CountingStore* counting = store.get();
  GameFixture game(content.Dir(), std::move(store));
  ASSERT_TRUE(game.Start("t"));
  auto& c = *game.Object("Clock")->Get<CountdownScript>();
  c.starttimer();
  game.RunFor(1);
  EXPECT_EQ(counting->saves, 0) << "a running frame only writes; the frame's end commits it";
  c.stoptimer();
  EXPECT_EQ(counting->saves, 1) << "the paused value is synced";
  c.starttimer();
  // About 2 of the 3 s remain after the first run, so 3 more seconds run it out well inside this
  // call.
  game.RunFor(3);
  EXPECT_EQ(counting->saves, 2) << "running out syncs once";
  game.RunFor(1);
  EXPECT_EQ(counting->saves, 2) << "and not again while nothing changes";
  // Time is put back so that the timer can run again. Half a second uses only half of it, so the
  // third sync comes from leaving the scene and not from running out.
  c.timer = 1;
  c.starttimer();
  game.RunFor(0.5);
  game.engine->LoadScene("other");
  game.RunUntilScene("other", 2);
  EXPECT_EQ(counting->saves, 3) << "leaving the scene syncs what it wrote";
}

}  // namespace
}  // namespace alefba
