// CPU cost of the engine's headless frame and of reading a scene file.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>

#include "engine/core/behaviour.h"
#include "engine/core/scene.h"
#include "engine/physics/physics.h"
#include "platform/preference_store.h"

namespace alefba {
namespace {

// A behaviour with a little per-frame work and an endless routine, as lessons have.
class Spinner : public Behaviour {
 public:
  // Exposes the flag under the key "routine", which WriteScene sets for each object.
  static void Declare(Declarer<Spinner>& d) { d.Field("routine", &Spinner::routine); }
  bool routine = false;
  void Start() override {
    if (routine) StartRoutine(Tick());
  }
  void Update() override { gameObject()->transform.rotation += 1.f; }
  // Never finishes, so a started routine stays alive for the whole benchmark and keeps waking
  // after each 0.1 second wait.
  Routine Tick() {
    while (true) {
      co_await WaitSeconds(0.1);
      gameObject()->transform.scale.x = 1.f;
    }
  }
};
// The registered name must match the "type" that WriteScene puts into the scene file.
ALEFBA_COMPONENT(Spinner, "BenchSpinner")

std::filesystem::path WriteScene(int objects, int colliders, int routines) {
  auto dir = std::filesystem::temp_directory_path() / "alefba-bench";
  std::filesystem::create_directories(dir / "scenes");
  std::ofstream out(dir / "scenes/bench.json");
  out << R"({"objects": [{"name": "Camera", "components": [{"type": "Camera", "orthographicSize": 5}]})";
  // Objects form a grid 25 wide with 0.4 spacing. The row uses integer division: object 26 is in
  // column 1, row 1, at x = 0.4 - 5 = -4.6 and y = 0.4 - 4 = -3.6.
  for (int i = 0; i < objects; ++i) {
    out << R"(,{"name": "o)" << i << R"(", "position": [)" << (i % 25) * 0.4 - 5 << ", "
        << (i / 25) * 0.4 - 4 << R"(], "components": [{"type": "BenchSpinner", "routine": )"
        << (i < routines ? "true" : "false") << "}";
    // The first `colliders` objects get a box, odd ones as triggers and even ones solid, so 100
    // colliders give 50 of each.
    if (i < colliders)
      out << R"(, {"type": "Collider", "shape": "box", "size": [0.3, 0.3], "isTrigger": )"
          << (i % 2 ? "true" : "false") << "}";
    out << "]}";
  }
  out << "]}";
  // The stream closes as the function returns, so the file is complete before an engine reads it.
  return dir;
}

struct Bench {
  explicit Bench(const std::filesystem::path& content) : prefs(MakeMemoryPreferenceStore()) {
    EngineOptions o;
    o.contentDir = content;
    Services s;
    s.prefs = prefs.get();
    engine = std::make_unique<Engine>(o, s);
  }
  // Declared before the engine and so destroyed after it, because the engine is handed a raw
  // pointer to this store.
  std::unique_ptr<PreferenceStore> prefs;
  std::unique_ptr<Engine> engine;
};

void BM_HeadlessFrame_500Objects_100Colliders_20Routines(benchmark::State& state) {
  Bench b(WriteScene(500, 100, 20));
  if (!b.engine->StartScene("bench")) state.SkipWithError("scene failed");
  // Ten untimed frames keep the costs of the first frames out of the measurement.
  for (int i = 0; i < 10; ++i) {
    b.engine->GetInput().BeginFrame();
    b.engine->Frame(nullptr);
  }
  for (auto _ : state) {
    b.engine->GetInput().BeginFrame();
    b.engine->Frame(nullptr);
  }
  // Reported so that a reader can check the load against the 20 routines in the benchmark's name.
  state.counters["routines"] = double(b.engine->RunningRoutines());
}
BENCHMARK(BM_HeadlessFrame_500Objects_100Colliders_20Routines)->Unit(benchmark::kMicrosecond);

void BM_LoadSceneFile_500Objects(benchmark::State& state) {
  // Writing the file and creating the engine stay outside the timed loop, which builds the scene
  // anew in each iteration.
  Bench b(WriteScene(500, 100, 20));
  for (auto _ : state) {
    std::string error;
    auto scene = b.engine->BuildScene("bench", &error);
    if (!scene) state.SkipWithError(error.c_str());
    benchmark::DoNotOptimize(scene);
  }
}
BENCHMARK(BM_LoadSceneFile_500Objects)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace alefba
