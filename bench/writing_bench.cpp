// Letter writing: the writing page's frame drawn with the software renderer (the page holds every
// form of every letter, one shown), and smoothing a written stroke, once per stroke at its end. A
// letter's stroke sampled every 0.1 world units has some 40 to 100 points; a 500-point one (a child
// scribbling round and round before lifting) is thinned first so it costs no more than the longest
// real one.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "activities/writing/smooth_curve.h"
#include "bench/bench_game.h"

namespace alefba {
namespace {

std::vector<Vec2> WobblyLoop(int n) {
  std::vector<Vec2> out;
  for (int i = 0; i < n; ++i) {
    float a = 6.0f * float(i) / float(n - 1);
    float wobble = 0.05f * std::sin(float(i) * 1.7f);
    out.push_back({(3 + wobble) * std::cos(a), (3 + wobble) * std::sin(a)});
  }
  return out;
}

void BM_SmoothAStroke(benchmark::State& state) {
  std::vector<Vec2> stroke = WobblyLoop(int(state.range(0)));
  size_t points = 0;
  for (auto _ : state) {
    std::vector<Vec2> out = SmoothCurve::MakeSmoothCurve(stroke, 10);
    points = out.size();
    benchmark::DoNotOptimize(out.data());
  }
  state.counters["points_out"] = double(points);
}
BENCHMARK(BM_SmoothAStroke)->Arg(80)->Arg(500)->Unit(benchmark::kMicrosecond);

// A still writing page, as the window runs it: what a frame costs when nothing is written.
void BM_WritingPageFrame_Software1280x720(benchmark::State& state) {
  bench::Screen screen(1280, 720);
  bench::Game game;
  if (!game.engine->StartScene("AlphabetWriting"))
    return state.SkipWithError("the writing page does not load");
  for (int i = 0; i < 120; ++i) game.Frame(screen.renderer.get());
  int64_t drawn = 0, frames = 0;
  for (auto _ : state) {
    game.Frame(screen.renderer.get());
    ++frames;
    drawn += screen.renderer->LastFrameDrew() ? 1 : 0;
  }
  state.counters["drawn_share"] = frames ? double(drawn) / double(frames) : 0;
}
BENCHMARK(BM_WritingPageFrame_Software1280x720)->Unit(benchmark::kMillisecond)->Iterations(600);

}  // namespace
}  // namespace alefba
