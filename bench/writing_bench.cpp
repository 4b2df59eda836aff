// Letter writing: smoothing a written stroke, once per stroke at its end. A letter's stroke
// sampled every 0.1 world units has some 40 to 100 points; a 500-point one (a child scribbling
// round and round before lifting) is thinned first so it costs no more than the longest real one.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "activities/writing/smooth_curve.h"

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

}  // namespace
}  // namespace alefba
