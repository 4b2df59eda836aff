// The parents' page and the settings it writes, and the gate in front of every way out of the
// shipped scenes.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <functional>
#include <nlohmann/json.hpp>
#include <random>
#include <set>
#include <sstream>

#include "engine/text/text.h"
#include "engine/ui/on_press.h"
#include "engine/ui/ui_controls.h"
#include "outreach/parents_page.h"
#include "outreach/parents_settings.h"
#include "shell/parents_gate.h"
#include "tests/support/game_fixture.h"
#include "tests/support/gate_answer.h"
#include "tests/support/run_game.h"

namespace alefba {
namespace {

using test_support::GameFixture;

// The page is checked at both ends: the numbers it read into lessons, and the height of the bars
// it built from them. lessons counts from 0 while the stored keys and the bar names count from 1,
// so c3 and t3 are read back as lessons[2].
TEST(ParentsPage, ChartsTheStoredStarsAndTimesOfEachLesson) {
  GameFixture game;
  game.prefs->SetInt("c1", 3);
  game.prefs->SetFloat("t1", 120);
  game.prefs->SetInt("c2", 1);
  // Stored as an int while t1 is a float. The half-height bar expected below holds only if the
  // page reads a time from either type.
  game.prefs->SetInt("t2", 60);
  game.prefs->SetInt("c3", 7);      // out of range: three at most
  game.prefs->SetFloat("t3", NAN);  // not a time
  ASSERT_TRUE(game.Start("parents"));
  game.Frame();
  auto* page = game.Object("Parents")->Get<ParentsPage>();
  ASSERT_EQ(page->lessons.size(), 56u);
  EXPECT_EQ(page->lessons[0].stars, 3);
  EXPECT_EQ(page->lessons[2].stars, 3);
  // A time that is not a number counts as 0. Left in, NaN would spoil the comparisons that find
  // the longest time and so the scale of the whole time chart.
  EXPECT_EQ(page->lessons[2].seconds, 0);
  auto bar = [&](const std::string& chart, int n) {
    return game.Object("Canvas/Page/" + chart + "/" + (chart == "StarChart" ? "Stars" : "Time") +
                       std::to_string(n));
  };
  ASSERT_TRUE(bar("StarChart", 1) && bar("StarChart", 56) && bar("TimeChart", 2));
  EXPECT_FLOAT_EQ(bar("StarChart", 1)->rect.anchorMax.y, 1);
  // A star bar is the lesson's stars over three: one star gives 1/3 and three stars fill the
  // chart.
  EXPECT_FLOAT_EQ(bar("StarChart", 2)->rect.anchorMax.y, 1.f / 3);
  EXPECT_FLOAT_EQ(bar("TimeChart", 1)->rect.anchorMax.y, 1);
  // Time bars are scaled to the longest lesson, not to a fixed limit: 120 seconds fills the chart,
  // so 60 seconds reaches 60 / 120 = 0.5.
  EXPECT_FLOAT_EQ(bar("TimeChart", 2)->rect.anchorMax.y, 0.5f);
  EXPECT_GT(bar("StarChart", 1)->rect.anchorMin.x, bar("StarChart", 2)->rect.anchorMin.x)
      << "right to left";
  const std::string summary = game.Object("Canvas/Page/Summary")->Get<Text>()->text;
  // The total uses the corrected stars: 3 + 1 + 3 = 7, out of 56 lessons times 3 stars = 168, in
  // Persian digits. Counting the stored 7 for lesson 3 as it stands would give 11.
  EXPECT_NE(summary.find("۷ از ۱۶۸"), std::string::npos) << summary;
  EXPECT_TRUE(game.fakeWeb.Calls().empty()) << "local data only";
}

// The stored switches say "off", so a missing key or a 0 means the feature is on. The test starts
// with nothing stored, goes through the page's own methods, and reads back both the stored key and
// the label the parent sees.
TEST(ParentsPage, SwitchesWriteTheKeysTheGameReads) {
  GameFixture game;
  ASSERT_TRUE(game.Start("parents"));
  game.Frame();
  auto* page = game.Object("Parents")->Get<ParentsPage>();
  // Looks the text up afresh at each call. No frame runs between a toggle and the check after it,
  // so the page has to rewrite its label within the toggle itself.
  auto label = [&](const char* path) {
    return game.Object(std::string("Canvas/Page/") + path)->Get<Text>()->text;
  };
  EXPECT_NE(label("Reminders/Label").find("روشن"), std::string::npos);
  page->ToggleReminders();
  page->ToggleAnalytics();
  EXPECT_EQ(game.prefs->GetInt(kRemindersOffKey), 1);
  EXPECT_EQ(game.prefs->GetInt(kAnalyticsOffKey), 1);
  EXPECT_NE(label("Reminders/Label").find("خاموش"), std::string::npos);
  EXPECT_NE(label("Analytics/Label").find("خاموش"), std::string::npos);
  page->ToggleAnalytics();
  EXPECT_EQ(game.prefs->GetInt(kAnalyticsOffKey), 0);
  // Twenty presses are more than the range has steps, so the value has to stop at its limit. The
  // second loop then starts from the top and has to cross the whole range to reach the bottom.
  for (int i = 0; i < 20; ++i) page->StricterTracing();
  EXPECT_FLOAT_EQ(game.prefs->GetFloat(kTracingOffsetKey), kTracingOffsetMax);
  for (int i = 0; i < 20; ++i) page->EasierTracing();
  EXPECT_FLOAT_EQ(game.prefs->GetFloat(kTracingOffsetKey), kTracingOffsetMin);
  // The label shows the offset as a percentage in Persian digits; the lowest setting reads 60.
  EXPECT_NE(label("Tracing").find("۶۰"), std::string::npos) << label("Tracing");
}

// The second argument is the scene's own offset. It is returned when nothing is stored and when
// the stored value can't be used, so a damaged setting leaves the tracing as the scene has it.
TEST(ParentsSettings, OnlyASafeStoredOffsetChangesTheTracing) {
  auto prefs = MakeMemoryPreferenceStore();
  EXPECT_FLOAT_EQ(TracingCompleteOffset(*prefs, 0.85f), 0.85f);
  // Values below the range, above it and not finite. NaN needs its own case because it compares
  // false with both limits, so a test for "too small or too large" alone would let it through.
  for (float bad : {0.2f, 1.5f, float(NAN), float(INFINITY), -1.f}) {
    prefs->SetFloat(kTracingOffsetKey, bad);
    EXPECT_FLOAT_EQ(TracingCompleteOffset(*prefs, 0.85f), 0.85f) << bad;
  }
  prefs->SetFloat(kTracingOffsetKey, 0.7f);
  EXPECT_FLOAT_EQ(TracingCompleteOffset(*prefs, 0.85f), 0.7f);
}

// The switch looks at the stored key for each event, with no restart or notification between. An
// event logged while it is off is dropped, not kept for later: after it is on again the queue
// holds "a" and "c" only.
TEST(ParentsSettings, AnalyticsOffStopsEventsAtOnce) {
  auto prefs = MakeMemoryPreferenceStore();
  RecordingAnalytics queue;
  // The switch is given plain pointers, so the store and the queue are declared before it and
  // outlive it.
  AnalyticsSwitch gate(prefs.get(), &queue);
  gate.LogEvent("a", {});
  prefs->SetInt(kAnalyticsOffKey, 1);
  gate.LogEvent("b", {});
  prefs->SetInt(kAnalyticsOffKey, 0);
  gate.LogEvent("c", {});
  ASSERT_EQ(queue.events.size(), 2u);
  EXPECT_EQ(queue.events[1].name, "c");
}

// Every press in a shipped scene that leaves the game or shows the parent's data goes through a
// ParentsGate.
TEST(ParentsGateInScenes, NoOutwardStepIsOnePressAway) {
  // Names of calls, as the scene files spell them, that lead out of the game. A new call of this
  // kind has to be added here, or the walk below will not notice it on an unguarded press.
  const std::set<std::string> outward = {"OpenURL",
                                         "OpenLinkUpdate",
                                         "openLinkGif",
                                         "openLinkVideo",
                                         "RateUs",
                                         "rateNow",
                                         "OnAndroidTextSharingClick",
                                         "call",
                                         "openwhatsappnew",
                                         "launch",
                                         "LaunchApp",
                                         "openLink"};
  // The profile box asks for the parent's phone and shows it with the device id.
  const std::set<std::string> profile = {"OpenLeaderBoard", "openLeaderBox", "userBtn"};
  // Counts the gates met in all scenes. Without the check on it at the end, a walk that found no
  // components would pass as well.
  int gates = 0;
  auto dir = GameFixture::GameContentDir() / "scenes";
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    std::ifstream in(entry.path());
    auto doc = nlohmann::json::parse(in);
    // A std::function because the lambda calls itself for the children; path grows by one name per
    // level, so a failure names the exact object.
    std::function<void(const nlohmann::json&, const std::string&)> walk =
        [&](const nlohmann::json& o, const std::string& path) {
          for (const auto& c : o.value("components", nlohmann::json::array())) {
            std::string type = c.value("type", "");
            if (type == "ParentsGate") ++gates;
            // Only what a press runs directly is read. Calls under a gate's onPass are not looked
            // at, which is how an outward call becomes allowed: move it from the press to the
            // gate.
            for (const char* field : {"onClick", "reactions"}) {
              if (type == "ParentsGate" || !c.contains(field)) continue;
              for (const auto& r : c[field]) {
                std::string call = r.value("call", "");
                // Most calls count as outward by name alone. Two depend on their argument: Btns
                // counts only with a number, and go2LevelAsync only when it leads to the parents'
                // page, so changing to another scene stays one press.
                bool out =
                    outward.count(call) ||
                    // The contact panel's ways out and its boxes with the phone and device id.
                    (call == "Btns" && r.contains("arg") && r["arg"].is_number()) ||
                    profile.count(call) ||
                    (call == "go2LevelAsync" && r.value("arg", nlohmann::json()) == "parents");
                // An EXPECT, not an ASSERT, so one run lists every unguarded press and not just
                // the first.
                EXPECT_FALSE(out) << entry.path().filename() << ": " << path << " calls " << call
                                  << " on a press; put a ParentsGate in front (its onPass runs it)";
              }
            }
          }
          for (const auto& child : o.value("children", nlohmann::json::array()))
            walk(child, path + "/" + child.value("name", ""));
        };
    for (const auto& o : doc["objects"]) walk(o, o.value("name", ""));
  }
  EXPECT_GE(gates, 10);
}

// A tap on each guarded control of the shipped menus opens the gate, never the address; the
// right answer does what the control is for.
TEST(ParentsGateInScenes, TheMenusOpenNothingUntilAGrownUpAnswers) {
  for (const char* scene : {"menu", "main2", "parents", "main"}) {
    GameFixture game;
    game.prefs->SetInt("store", 2);
    game.prefs->SetString("show_gift", "1");
    ASSERT_TRUE(game.Start(scene));
    game.RunFor(2.5);
    auto* panel = game.Object("Canvas/ParentsGate")->Get<ParentsGatePanel>();
    ASSERT_TRUE(panel) << scene;
    std::vector<ParentsGate*> gates;
    // Collects the gates before any is pressed, so the presses below can't change the tree while
    // it is being walked.
    std::function<void(GameObject*)> walk = [&](GameObject* o) {
      if (auto* g = o->Get<ParentsGate>()) gates.push_back(g);
      for (auto& c : o->Children()) walk(c.get());
    };
    // Not every scene has all of these roots; the missing ones are skipped. The next check catches
    // a scene where none of them led to a gate.
    for (const char* root : {"Canvas", "StoreButtons", "LeaderButton", "ProfileButton"})
      if (GameObject* o = game.Object(root)) walk(o);
    ASSERT_FALSE(gates.empty()) << scene;
    // A gate whose object has neither a Button nor an OnPress gets no press, so its panel stays
    // shut and the first check below fails with the object's path.
    for (ParentsGate* g : gates) {
      GameObject* o = g->gameObject();
      // The press as the player makes it: the object's button or its press reactions.
      if (auto* b = o->Get<Button>())
        b->Click();
      else if (auto* p = o->Get<OnPress>())
        p->reactions.Run(*game.engine);
      game.Frame();
      EXPECT_TRUE(panel->IsOpen()) << scene << ": " << o->Path();
      // The message after << is built only when the check fails, so front() is not called on an
      // empty list.
      EXPECT_TRUE(game.os.opened.empty())
          << scene << ": " << o->Path() << " opened " << game.os.opened.front();
      // Closes the panel before the next gate; left open, it would make the next check pass
      // without a press.
      panel->Cancel();
    }
    // One answered: its way out opens.
    if (std::string(scene) == "menu") {
      // No earlier press opened anything and the fixture is new for each scene, so the list must
      // hold exactly this one address after the right answer.
      game.Object("StoreButtons/Bazaar")->Get<OnPress>()->reactions.Run(*game.engine);
      test_support::AnswerGate(panel);
      EXPECT_EQ(game.os.opened,
                std::vector<std::string>{"https://cafebazaar.ir/app/ir.alefba.game"});
    }
  }
}

// From the command line, as a player taps: each outward control, then the gate's close button.
TEST(ParentsGateInScenes, TapsFromTheCommandLineOpenNothing) {
  // The process id keeps test processes running at the same time out of each other's data.
  auto dir = std::filesystem::temp_directory_path() / ("alefba-gate-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  // A run of its own that stores the setting in the data directory; the game runs below read it
  // from there.
  ASSERT_EQ(test_support::RunGame("prefs --data " + dir.string() + " set store int 2").code, 0);
  struct Run {
    const char* scene;
    std::vector<std::pair<int, int>> taps;
  };
  // 1280x720: the menu's store button (world -6.2, 3.7), the toolbar in the top right corner,
  // the contact panel's Instagram and Telegram; the parents' page's support buttons; the start
  // screen's video button.
  for (const Run& run : {Run{"menu", {{144, 64}, {1238, 42}, {1166, 42}, {1094, 42}}},
                         Run{"main2", {{144, 64}, {1238, 42}, {1166, 42}}},
                         Run{"parents", {{1228, 48}, {1144, 48}}}, Run{"main", {{102, 259}}}}) {
    std::string script;
    // Taps start three seconds in, giving the scene time to load and settle.
    double t = 3;
    // Each tap is held for 0.1 seconds and the next comes 0.5 seconds after it began. The script's
    // times only grow, since every tap moves t on.
    auto tap = [&](int x, int y) {
      script += std::to_string(t) + " down " + std::to_string(x) + " " + std::to_string(y) + "\n" +
                std::to_string(t + 0.1) + " up " + std::to_string(x) + " " + std::to_string(y) +
                "\n";
      t += 0.5;
    };
    for (auto [x, y] : run.taps) {
      tap(x, y);
      // Without this the open panel would lie over the screen and the next outward control would
      // not be reached.
      tap(1045, 85);  // the gate's close button
    }
    if (std::string(run.scene) == "menu") {
      tap(1022, 42);  // opens the contact panel
      t += 1;
      for (auto [x, y] : std::vector<std::pair<int, int>>{{812, 194}, {1088, 194}}) {
        tap(x, y);
        tap(1045, 85);
      }
    }
    auto file = dir / (std::string(run.scene) + ".input");
    std::ofstream(file) << script;
    // The run has to outlast the script. For the menu, 8 taps take t from 3 to 7, opening the
    // contact panel brings it to 8.5 and its 4 taps to 10.5, so the run lasts 11 seconds and the
    // last tap ends at 10.1.
    auto o = test_support::RunGame("--headless --offline --seconds " + std::to_string(int(t + 1)) +
                                   " --data " + dir.string() + " --scene " + run.scene +
                                   " --input " + file.string());
    EXPECT_EQ(o.code, 0) << o.out;
    EXPECT_EQ(o.out.find(" open "), std::string::npos) << run.scene << ":\n" << o.out;
  }
  std::filesystem::remove_all(dir);
}

// A child tapping at random all over the shipped menus, the parents' page, the leaderboard and
// the start screen, wherever the taps lead: no link opens and the parents' page never shows.
TEST(ParentsGateInScenes, ThousandsOfRandomTapsOpenNothing) {
  auto dir = std::filesystem::temp_directory_path() / ("alefba-taps-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  ASSERT_EQ(test_support::RunGame("prefs --data " + dir.string() + " set store int 2").code, 0);
  // A fixed seed, so a failing run can be repeated with the same taps. The generator is shared by
  // the scenes, so each one gets a different part of the sequence.
  std::mt19937 child(36);
  // Both ends are included, which covers exactly the pixels of a 1280x720 screen.
  std::uniform_int_distribution<int> x(0, 1279), y(0, 719);
  const int kTaps = 2000;
  for (const char* scene : {"menu", "main2", "parents", "leader board", "main"}) {
    SCOPED_TRACE(scene);
    std::string script;
    for (int i = 0; i < kTaps; ++i) {
      // Twenty-five taps a second, each held for half of its 0.04 seconds. The last begins at 1 +
      // 1999 * 0.04 = 80.96, inside the 82 seconds the run is given.
      double t = 1 + i * 0.04;
      std::string at = " " + std::to_string(x(child)) + " " + std::to_string(y(child)) + "\n";
      script += std::to_string(t) + " down" + at + std::to_string(t + 0.02) + " up" + at;
    }
    auto file = dir / "taps.input";
    std::ofstream(file) << script;
    auto o = test_support::RunGame(
        "--headless --offline --seconds " + std::to_string(int(2 + kTaps * 0.04)) + " --data " +
        dir.string() + " --scene \"" + scene + "\" --input " + file.string());
    EXPECT_EQ(o.code, 0) << o.out.substr(0, 2000);
    EXPECT_EQ(o.out.find(" open "), std::string::npos) << o.out.substr(0, 4000);
    // The first scene line is the scene the run starts on.
    std::istringstream lines(o.out);
    // Only the first scene line may name the parents' page, because one of the runs starts there.
    // Any later one means that taps led to it.
    bool first = true;
    for (std::string line; std::getline(lines, line);) {
      if (line.find(" scene ") == std::string::npos) continue;
      if (!first) EXPECT_EQ(line.find(" scene parents"), std::string::npos) << line;
      first = false;
    }
  }
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace alefba
