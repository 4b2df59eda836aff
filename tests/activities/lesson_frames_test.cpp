// Every shipped lesson, tracing and word, played to its end by the automatic player while the
// software renderer draws its frames along the way, at the screen sizes players have: a fill,
// a cut or a layout that only goes wrong on some screen shows here (and under ASan, as a read
// outside a picture).
#include <gtest/gtest.h>

#include <fstream>
#include <nlohmann/json.hpp>

#include "activities/autoplay.h"
#include "engine/core/engine.h"
#include "tests/support/game_fixture.h"
#include "tests/support/offscreen_screen.h"

namespace alefba {
namespace {
using test_support::GameFixture;

struct Screen {
  int w, h;
};

struct LessonOnScreen {
  int number;
  std::string scene, kind;
  Screen screen;
};

void PrintTo(const LessonOnScreen& l, std::ostream* os) {
  *os << l.kind << " level " << l.number << " at " << l.screen.w << "x" << l.screen.h;
}

constexpr Screen kScreens[] = {{800, 600}, {1280, 720}, {1920, 1080}, {2560, 1440}};

std::vector<LessonOnScreen> EveryLessonOnEveryScreen() {
  std::ifstream in(GameFixture::GameContentDir() / "curriculum.json");
  auto doc = nlohmann::json::parse(in);
  std::vector<LessonOnScreen> out;
  for (Screen s : kScreens)
    for (auto& l : doc["levels"]) out.push_back({l["number"], l["scene"], l["kind"], s});
  return out;
}

// Every third frame is drawn: each page and each stroke's fill is drawn at dozens of amounts,
// and all four screens draw within a few minutes on two cores under the sanitizers too.
constexpr int kDrawEvery = 3;

class LessonFrames : public ::testing::TestWithParam<LessonOnScreen> {};

TEST_P(LessonFrames, DrawToTheEndUnderTheAutomaticPlayer) {
  const LessonOnScreen& l = GetParam();
  GameFixture game;
  game.engine->SetScreenSize(l.screen.w, l.screen.h);
  test_support::OffscreenScreen screen(l.screen.w, l.screen.h, true);
  ASSERT_TRUE(screen.shaper);
  ASSERT_TRUE(game.Start(l.scene)) << "level " << l.number;
  Autoplayer player(*game.engine);
  int frames = 0, drawn = 0, commands = 0;
  double end = game.engine->Time() + 90, stopped = -1;
  while (game.engine->Time() < end) {
    player.BeforeFrame();
    game.engine->GetInput().BeginFrame();
    bool draw = frames++ % kDrawEvery == 0;
    game.engine->Frame(draw ? screen.renderer.get() : nullptr);
    if (draw) ++drawn, commands += screen.renderer->Stats().commands;
    if (stopped < 0 && game.FirstEvent("log", "timer stop")) {
      stopped = game.engine->Time();
      end = stopped + 5;  // the result panel comes in and rates the play
    }
  }
  ASSERT_GE(stopped, 0) << "level " << l.number << " did not finish";
  EXPECT_GT(drawn, 100);
  EXPECT_GT(commands, drawn);  // each frame drew a scene, not an empty screen
  GameObject* won = game.Object("ResultPanel/YouWin");
  ASSERT_NE(won, nullptr);
  EXPECT_TRUE(won->ActiveInHierarchy());
  for (auto& e : game.EventsOf("error")) ADD_FAILURE() << e.text;
}

INSTANTIATE_TEST_SUITE_P(Lessons, LessonFrames, ::testing::ValuesIn(EveryLessonOnEveryScreen()),
                         [](const auto& info) {
                           const LessonOnScreen& l = info.param;
                           return "level" + std::to_string(l.number) + "_" +
                                  std::to_string(l.screen.w) + "x" + std::to_string(l.screen.h);
                         });

}  // namespace
}  // namespace alefba
