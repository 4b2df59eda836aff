// The shipped tracing lessons played from their data: every level finishes under the automatic
// player, levels 1 to 3 play in a row through the menu, the letter files pass the author's
// checks, and a line drawn on the free-drawing page carries the ball into the basket.
#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <nlohmann/json.hpp>

#include "activities/autoplay.h"
#include "activities/content_check.h"
#include "activities/draw_manager.h"
#include "engine/core/scene.h"
#include "engine/text/text_shaper.h"
#include "tests/support/game_fixture.h"
#include "tests/support/run_game.h"

namespace alefba {
namespace {
using test_support::GameFixture;

// One tracing row of curriculum.json, used as the test parameter. After a win the preferences must
// hold the stars under starKey and gateNumber under gateKey.
struct TracingLevel {
  int number;
  std::string scene, letterFile, starKey, gateKey;
  int gateNumber;
};

void PrintTo(const TracingLevel& l, std::ostream* os) {
  *os << "level " << l.number << " (" << l.letterFile << ")";
}

// Keeps the curriculum's order and skips levels of other kinds. The suite below calls this while
// googletest builds its test list, so a missing or malformed curriculum.json throws there, before
// a test body runs.
std::vector<TracingLevel> TracingLevels() {
  std::ifstream in(GameFixture::GameContentDir() / "curriculum.json");
  auto doc = nlohmann::json::parse(in);
  std::vector<TracingLevel> out;
  for (auto& l : doc["levels"])
    if (l["kind"] == "tracing")
      out.push_back({l["number"], l["scene"], l["letter_file"], l["star_key"], l["gate_key"],
                     l["gate_number"]});
  return out;
}

// A win needs both signs: the panel shown with its parents active too, and the cheer among the
// events recorded so far. A caller that plays several lessons must therefore clear the events in
// between.
bool Played(GameFixture& game) {
  GameObject* win = game.engine->ActiveScene()->Root().FindPath("WinPanel");
  return win && win->ActiveInHierarchy() && game.FirstEvent("sound", "sounds/cheer.ogg");
}

// Plays the current scene with the automatic player until the win panel shows.
bool Autoplay(GameFixture& game, double limit = 90) {
  Autoplayer player(*game.engine);
  double end = game.engine->Time() + limit;
  while (game.engine->Time() < end) {
    // The player acts ahead of the frame that is to see its input. The win is tested after that
    // frame, so the loop stops on the first winning one.
    player.BeforeFrame();
    game.Frame();
    if (Played(game)) return true;
  }
  return false;
}

class EveryTracingLevel : public ::testing::TestWithParam<TracingLevel> {};

TEST_P(EveryTracingLevel, FinishesUnderTheAutomaticPlayer) {
  const TracingLevel& level = GetParam();
  // A level listed before its letter file exists is skipped, not failed, so the curriculum can run
  // ahead of the content.
  if (!std::filesystem::exists(GameFixture::GameContentDir() / level.letterFile))
    GTEST_SKIP() << level.letterFile << " is still to be written";
  GameFixture game;
  ASSERT_TRUE(game.Start(level.scene));
  ASSERT_TRUE(Autoplay(game)) << "level " << level.number << " did not finish";
  // Every form traced, then the dot-to-dot page joined: its end is what finishes the lesson.
  EXPECT_TRUE(game.Object("Dots/Done")->ActiveSelf());
  EXPECT_TRUE(game.Object("Dots/Manager")->Get<DrawManager>()->DotsDone());
  // With the level timer in the scene, played this fast the level earns three stars and opens
  // the next one.
  if (game.Object("Timer")) {
    // The preferences are read a second after the win, which gives the scene time to store them.
    game.RunFor(1);
    EXPECT_EQ(game.prefs->GetInt(level.starKey), 3) << level.starKey;
    EXPECT_EQ(game.prefs->GetInt(level.gateKey), level.gateNumber) << level.gateKey;
  }
  // Played at a child's pace, well inside the three-star time.
  EXPECT_LT(game.engine->SceneTime(), 55);
  for (auto& e : game.EventsOf("error")) ADD_FAILURE() << e.text;
}

INSTANTIATE_TEST_SUITE_P(Levels, EveryTracingLevel, ::testing::ValuesIn(TracingLevels()),
                         [](const auto& info) {
                           // Test names must be unique and may hold only letters, digits and
                           // underscores, so the number serves: level 3 becomes "level3".
                           return "level" + std::to_string(info.param.number);
                         });

TEST(TracingLessons, LevelsOneToThreeInARowThroughTheMenu) {
  GameFixture game;
  ASSERT_TRUE(game.Start("menu"));
  game.RunFor(2);
  game.Tap(game.ScreenOf(game.Object("Lesson1")->WorldPosition()));
  for (const char* scene : {"1", "2", "3"}) {
    ASSERT_TRUE(game.RunUntilScene(scene, 10)) << "lesson " << scene << " did not open";
    ASSERT_TRUE(Autoplay(game)) << "lesson " << scene << " did not finish";
    game.RunFor(2.5);
    GameObject* next = game.Object("ResultPanel/YouWin/Next");
    ASSERT_NE(next, nullptr);
    // Without this the last lesson's cheer would already satisfy half of Played for the next
    // lesson.
    game.events.clear();
    game.Tap(game.ScreenOf(next->WorldPosition()));
  }
  EXPECT_TRUE(game.RunUntilScene("4", 10) || game.RunUntilScene("menu", 1));
}

TEST(TracingLessons, EveryLetterFilePassesTheAuthorsChecks) {
  std::string error;
  auto content = GameFixture::GameContentDir();
  auto shaper = TextShaper::Create(content / "fonts.json", content, &error);
  ASSERT_TRUE(shaper) << error;
  // Files not yet written are passed over, so the count guards against a run in which nothing was
  // checked.
  int checked = 0;
  for (auto& level : TracingLevels()) {
    auto file = GameFixture::GameContentDir() / level.letterFile;
    if (!std::filesystem::exists(file)) continue;
    ++checked;
    for (auto& p : CheckLetterFile(file, *shaper)) ADD_FAILURE() << p;
  }
  EXPECT_GT(checked, 0);
}

TEST(TracingLessons, CheckContentNamesAMistakeInALetterFile) {
  std::string error;
  auto content = GameFixture::GameContentDir();
  auto shaper = TextShaper::Create(content / "fonts.json", content, &error);
  ASSERT_TRUE(shaper) << error;
  auto dir =
      std::filesystem::temp_directory_path() / ("alefba-letter-check-" + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  // Each case is a stroke list for the same small letter file and a fragment that some reported
  // problem must contain. In "start off the stroke" x = 0.3 lies outside a region that ends at
  // 0.15. In "ink left uncut" the region stops at y = 0, where the two cases before it reach down
  // to -0.35.
  struct Case {
    const char* what;
    const char* strokes;
    const char* expected;
  } cases[] = {
      {"region off the letter", R"([{"fill": "point", "region": [[2, 2], [2.2, 2], [2.2, 2.2]]}])",
       "cuts almost none"},
      {"start off the stroke", R"([{"fill": "linear", "from": [0.3, 0.4], "to": [0.3, -0.2],
          "region": [[-0.15, -0.35], [0.15, -0.35], [0.15, 0.55], [-0.15, 0.55]]}])",
       "start point is not on"},
      {"completion out of range",
       R"([{"fill": "linear", "from": [0, 0.4], "to": [0, -0.2], "complete": 1.5,
          "region": [[-0.15, -0.35], [0.15, -0.35], [0.15, 0.55], [-0.15, 0.55]]}])",
       "\"complete\""},
      {"ink left uncut", R"([{"fill": "linear", "from": [0, 0.4], "to": [0, 0.1],
          "region": [[-0.15, 0.0], [0.15, 0.0], [0.15, 0.55], [-0.15, 0.55]]}])",
       "uncut"},
  };
  for (auto& c : cases) {
    // The stream is a temporary, closed at the end of this statement, so the file is complete
    // before the checker opens it. Each case overwrites the last.
    std::ofstream(dir / "x.json")
        << R"({"letter": "ا", "name": "x", "forms": [{"text": "ا", "strokes": )" << c.strokes
        << "}]}";
    auto problems = CheckLetterFile(dir / "x.json", *shaper);
    bool found = false;
    for (auto& p : problems) found |= p.find(c.expected) != std::string::npos;
    EXPECT_TRUE(found) << c.what;
  }
  std::filesystem::remove_all(dir);
}

TEST(TracingLessons, ScriptedLineCarriesTheBallIntoTheBasket) {
  // 1280x720 shows 16 x 9 world units: 80 pixels a unit, origin at the centre.
  auto px = [](float x, float y) {
    // World y points up and pixel y down, hence the minus: (-6, 2.4) becomes pixel (160, 168).
    return std::to_string(640 + 80 * x) + " " + std::to_string(360 - 80 * y);
  };
  std::string script = "0.5 down " + px(-6, 2.4) + "\n";
  for (int i = 1; i <= 20; ++i) {
    // Twenty even steps from (-6, 2.4) to (5, -2.6), 0.03 seconds apart. The last falls at 1.1
    // seconds, before the lift at 1.2.
    float x = -6 + 11.0f * i / 20, y = 2.4f - 5.0f * i / 20;
    script += std::to_string(0.5 + 0.03 * i) + " move " + px(x, y) + "\n";
  }
  script +=
      "1.2 up " + px(5, -2.6) + "\n1.6 down " + px(-7, 3.6) + "\n1.7 up " + px(-7, 3.6) + "\n";
  auto file = std::filesystem::temp_directory_path() /
              ("alefba-drawing-input-" + std::to_string(getpid()) + ".txt");
  std::ofstream(file) << script;
  auto data =
      std::filesystem::temp_directory_path() / ("alefba-drawing-data-" + std::to_string(getpid()));
  // The data directory carries the process id, so runs side by side do not share it. The run is
  // judged by its exit code and its log.
  auto r = test_support::RunGame("--headless --offline --seconds 9 --scene drawing --data " +
                                 data.string() + " --input " + file.string());
  EXPECT_EQ(r.code, 0) << r.out;
  EXPECT_NE(r.out.find("log ball in basket"), std::string::npos) << r.out;
  std::filesystem::remove(file);
  std::filesystem::remove_all(data);
}

}  // namespace
}  // namespace alefba
