// Word lessons drawn with SDL's software renderer into an off-screen 1280x720 screen: the whole
// draw pass of the word-building page (as after a resize), one of its frames as the window runs
// it (the mascot breathing, the page still), and a frame of the find-the-letter page, where
// seven letters float and wobble all the time. Target: a frame well under 2 ms of CPU.
#include <benchmark/benchmark.h>

#include "engine/core/engine.h"
#include "engine/core/scene.h"
#include "platform/preference_store.h"
#include "tests/support/offscreen_screen.h"

namespace alefba {
namespace {

struct WordGame {
  explicit WordGame(const std::string& scene) : prefs(MakeMemoryPreferenceStore()) {
    EngineOptions options;
    options.contentDir = ALEFBA_CONTENT_DIR;
    Services services;
    services.prefs = prefs.get();
    engine = std::make_unique<Engine>(options, services);
    ok = engine->StartScene(scene);
  }
  void Frame(Renderer* r) {
    engine->GetInput().BeginFrame();
    engine->Frame(r);
  }
  std::unique_ptr<PreferenceStore> prefs;
  std::unique_ptr<Engine> engine;
  bool ok = false;
};

void BM_WordPageDrawPass_Software1280x720(benchmark::State& state) {
  test_support::OffscreenScreen screen(1280, 720, true);
  WordGame game("6");
  if (!game.ok) return state.SkipWithError("lesson 6 does not load");
  for (int i = 0; i < 120; ++i) game.Frame(screen.renderer.get());
  for (auto _ : state) {
    screen.renderer->Invalidate();
    game.engine->Draw(*screen.renderer);
  }
  state.counters["commands"] = screen.renderer->Stats().commands;
}
BENCHMARK(BM_WordPageDrawPass_Software1280x720)->Unit(benchmark::kMillisecond);

// `page` 1: the word-building page of lesson 6; 3: the find-the-letter page of lesson 8, shown
// at once in place of the first.
void BM_WordPageFrame_Software1280x720(benchmark::State& state) {
  test_support::OffscreenScreen screen(1280, 720, true);
  bool find = state.range(0) == 3;
  WordGame game(find ? "8" : "6");
  if (!game.ok) return state.SkipWithError("the lesson does not load");
  if (find) {
    GameObject& root = game.engine->ActiveScene()->Root();
    GameObject* part1 = root.FindPath("Pages/Part1");
    GameObject* part3 = root.FindPath("Pages/Part3");
    if (!part1 || !part3) return state.SkipWithError("lesson 8 has no Part1 or Part3");
    part1->SetActive(false);
    part3->transform.position = {0, 0};
    part3->SetActive(true);
  }
  for (int i = 0; i < 120; ++i) game.Frame(screen.renderer.get());
  int64_t drawn = 0, frames = 0;
  for (auto _ : state) {
    game.Frame(screen.renderer.get());
    ++frames;
    drawn += screen.renderer->LastFrameDrew() ? 1 : 0;
  }
  state.counters["drawn_share"] = frames ? double(drawn) / double(frames) : 0;
}
BENCHMARK(BM_WordPageFrame_Software1280x720)->Arg(1)->Arg(3)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace alefba
