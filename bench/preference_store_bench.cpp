// Cost of the settings store on a real file: a frame's write plus its commit (target: well under
// 50 µs, so a behaviour may write every frame), a full Save(), and reads.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <string>

#include "platform/preference_store.h"

namespace alefba {
namespace {

// A store file in its own folder, removed when the benchmark ends.
class BenchStore {
 public:
  BenchStore() {
    std::string pattern = (std::filesystem::temp_directory_path() / "prefs-bench-XXXXXX").string();
    if (mkdtemp(pattern.data())) dir_ = pattern;
    store_ = OpenPreferenceStore(dir_ / "settings.db", nullptr);
    // A store the size of a played-through game.
    for (int level = 1; level <= 56; ++level) store_->SetInt("c" + std::to_string(level), 3);
    store_->SetString("childName", "سارا");
    store_->Save();
  }
  ~BenchStore() {
    store_.reset();
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }
  PreferenceStore& operator*() { return *store_; }

 private:
  std::filesystem::path dir_;
  std::unique_ptr<PreferenceStore> store_;
};

void BM_SetIntAndEndFrame(benchmark::State& state) {
  BenchStore store;
  int32_t coins = 0;
  for (auto _ : state) {
    (*store).SetInt("coins", ++coins);
    (*store).EndFrame();
  }
}
BENCHMARK(BM_SetIntAndEndFrame);

void BM_FiveWritesAndEndFrame(benchmark::State& state) {
  BenchStore store;
  int32_t i = 0;
  for (auto _ : state) {
    ++i;
    (*store).SetInt("coins", i);
    (*store).SetFloat("Health", float(i) * 0.5f);
    (*store).SetInt("c7", i % 4);
    (*store).SetString("timeofday", (i & 1) ? "day" : "night");
    (*store).SetInt("counterrr", i % 3);
    (*store).EndFrame();
  }
}
BENCHMARK(BM_FiveWritesAndEndFrame);

void BM_EndFrameWithNothingWritten(benchmark::State& state) {
  BenchStore store;
  for (auto _ : state) (*store).EndFrame();
}
BENCHMARK(BM_EndFrameWithNothingWritten);

void BM_SetIntAndSave(benchmark::State& state) {
  BenchStore store;
  int32_t coins = 0;
  for (auto _ : state) {
    (*store).SetInt("coins", ++coins);
    (*store).Save();
  }
}
BENCHMARK(BM_SetIntAndSave)->Unit(benchmark::kMicrosecond);

void BM_GetInt(benchmark::State& state) {
  BenchStore store;
  for (auto _ : state) benchmark::DoNotOptimize((*store).GetInt("c42"));
}
BENCHMARK(BM_GetInt);

// The baseline: the same frame's write with no storage at all.
void BM_MemorySetIntAndEndFrame(benchmark::State& state) {
  auto store = MakeMemoryPreferenceStore();
  int32_t coins = 0;
  for (auto _ : state) {
    store->SetInt("coins", ++coins);
    store->EndFrame();
  }
}
BENCHMARK(BM_MemorySetIntAndEndFrame);

}  // namespace
}  // namespace alefba
