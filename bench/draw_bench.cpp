// What drawing costs with SDL's software renderer into an off-screen 1280x720 screen of the
// window's pixel format (X11 gives 32-bit XRGB): the menu's whole draw pass, a menu frame as the
// window runs it, and loading the menu scene cold (files read, pictures decoded, first frame).
// Target: a menu frame in at most 2 ms of CPU.
#include <benchmark/benchmark.h>

#include "bench/bench_game.h"

namespace alefba {
namespace {
using bench::Game;
using bench::Screen;

// The whole menu drawn, every picture and text, as after a scene change or a resize.
void BM_MenuDrawPass_Software1280x720(benchmark::State& state) {
  Screen screen(1280, 720);
  Game game;
  if (!game.engine->StartScene("menu")) return state.SkipWithError("the menu did not load");
  for (int i = 0; i < 120; ++i) game.Frame(screen.renderer.get());
  for (auto _ : state) {
    screen.renderer->Invalidate();
    game.engine->Draw(*screen.renderer);
  }
  state.counters["commands"] = screen.renderer->Stats().commands;
  state.counters["culled"] = screen.renderer->Stats().culled;
}
BENCHMARK(BM_MenuDrawPass_Software1280x720)->Unit(benchmark::kMillisecond);

// One frame of the menu as the window loop runs it: the sky drifts, the badges sway now and
// then. Twelve seconds of frames, so every kind of motion the menu has is in the average.
void BM_MenuFrame_Software1280x720(benchmark::State& state) {
  Screen screen(1280, 720);
  Game game;
  if (!game.engine->StartScene("menu")) return state.SkipWithError("the menu did not load");
  for (int i = 0; i < 120; ++i) game.Frame(screen.renderer.get());
  int64_t drawn = 0, frames = 0;
  double pixels = 0;
  for (auto _ : state) {
    game.Frame(screen.renderer.get());
    ++frames;
    drawn += screen.renderer->LastFrameDrew() ? 1 : 0;
    pixels += double(screen.renderer->Stats().dirtyPixels);
  }
  state.counters["drawn_share"] = frames ? double(drawn) / double(frames) : 0;
  state.counters["screen_share_drawn"] = frames ? pixels / double(frames) / (1280.0 * 720.0) : 0;
}
BENCHMARK(BM_MenuFrame_Software1280x720)->Unit(benchmark::kMillisecond)->Iterations(720);

// The menu from nothing: fonts, scene file, pictures, then its first frame (textures and texts
// made).
void BM_LoadMenuSceneCold(benchmark::State& state) {
  for (auto _ : state) {
    auto screen = std::make_unique<Screen>(1280, 720);
    Game game;
    if (!game.engine->StartScene("menu")) return state.SkipWithError("the menu did not load");
    game.Frame(screen->renderer.get());
    state.PauseTiming();
    game.engine.reset();
    screen.reset();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_LoadMenuSceneCold)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace alefba
