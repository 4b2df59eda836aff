// Scoring costs: loading the star map scene (file, digit pictures, the total drawn), and one
// frame of a running countdown on a real settings file, with its per-frame write and commit
// (target: well under 1 ms), beside the frame that pauses it (one full sync).
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>

#include "app/game_setup.h"
#include "engine/core/engine.h"
#include "engine/core/scene.h"
#include "platform/device.h"
#include "platform/fake_web_client.h"
#include "platform/preference_store.h"
#include "scoring/countdown_script.h"

namespace alefba {
namespace {

const std::filesystem::path kContent = std::filesystem::path(ALEFBA_SOURCE_DIR) / "content";

struct BenchEngine {
  explicit BenchEngine(PreferenceStore& prefs, std::filesystem::path content = kContent) {
    EngineOptions o;
    o.contentDir = content;
    o.repoRoot = ALEFBA_SOURCE_DIR;
    Services s;
    s.prefs = &prefs;
    s.web = &web;
    s.device = &device;
    LoadSettings(kContent / "settings.json", {}, s.settings, nullptr);
    engine = std::make_unique<Engine>(o, s);
  }
  void Frame() {
    engine->GetInput().BeginFrame();
    engine->Frame(nullptr);
  }
  FakeWebClient web;
  FakeDevice device;
  std::unique_ptr<Engine> engine;
};

// The star map with every level at three stars (the three-digit layout), built and started.
void BM_StarMapLoad(benchmark::State& state) {
  auto prefs = MakeMemoryPreferenceStore();
  for (int level = 1; level <= 56; ++level) prefs->SetInt("c" + std::to_string(level), 3);
  BenchEngine b(*prefs);
  for (auto _ : state) {
    if (!b.engine->StartScene("starmap")) state.SkipWithError("the star map did not load");
    b.Frame();
  }
}
BENCHMARK(BM_StarMapLoad)->Unit(benchmark::kMillisecond);

// A folder of its own for a real store file and a scene with one countdown.
class CountdownBench {
 public:
  CountdownBench() {
    std::string pattern =
        (std::filesystem::temp_directory_path() / "scoring-bench-XXXXXX").string();
    if (mkdtemp(pattern.data())) dir_ = pattern;
    std::filesystem::create_directories(dir_ / "scenes");
    for (const char* sub : {"art", "sounds", "settings.json", "fonts.json"})
      std::filesystem::create_symlink(kContent / sub, dir_ / sub);
    std::ofstream(dir_ / "scenes" / "t.json") << R"({"objects": [
      {"name": "OneStar"}, {"name": "TwoStar"}, {"name": "ThreeStar"},
      {"name": "Clock", "components": [{"type": "CountdownScript", "mainTimer": 3600,
        "OneStar": "OneStar", "TwoStar": "TwoStar", "ThreeStar": "ThreeStar"}]}]})";
    prefs_ = OpenPreferenceStore(dir_ / "settings.db", nullptr);
    bench_ = std::make_unique<BenchEngine>(*prefs_, dir_);
    bench_->engine->StartScene("t");
    bench_->Frame();
    clock_ = bench_->engine->ActiveScene()->Root().FindPath("Clock")->Get<CountdownScript>();
  }
  ~CountdownBench() {
    bench_.reset();
    prefs_.reset();
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }
  BenchEngine& b() { return *bench_; }
  CountdownScript& clock() { return *clock_; }

 private:
  std::filesystem::path dir_;
  std::unique_ptr<PreferenceStore> prefs_;
  std::unique_ptr<BenchEngine> bench_;
  CountdownScript* clock_ = nullptr;
};

void BM_CountdownRunningFrame(benchmark::State& state) {
  CountdownBench c;
  c.clock().starttimer();
  for (auto _ : state) c.b().Frame();
}
BENCHMARK(BM_CountdownRunningFrame)->Unit(benchmark::kMicrosecond);

void BM_CountdownPauseFrame(benchmark::State& state) {
  CountdownBench c;
  for (auto _ : state) {
    c.clock().starttimer();
    c.b().Frame();
    c.clock().stoptimer();
    c.b().Frame();
  }
}
BENCHMARK(BM_CountdownPauseFrame)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace alefba
