// CPU cost of the whole launch road, offline: start-up, intro, "main" and the menu scene, on
// the simulated clock, as a headless check runs it (target: well under a second).
#include <benchmark/benchmark.h>

#include <ctime>

#include "app/game_setup.h"
#include "engine/core/engine.h"
#include "platform/device.h"
#include "platform/fake_web_client.h"
#include "platform/preference_store.h"

namespace alefba {
namespace {

void BM_LaunchRoadToTheMenu(benchmark::State& state) {
  std::filesystem::path content = ALEFBA_CONTENT_DIR;
  for (auto _ : state) {
    auto prefs = MakeMemoryPreferenceStore();
    FakeWebClient web;  // no network: every request fails at once
    FakeDevice device;
    device.reachability = Reachability::None;
    EngineOptions o;
    o.contentDir = content;
    o.paceLoads = true;
    o.lazyPictures = true;  // as the headless runner
    bool menu = false;
    o.onEvent = [&](double, const std::string& kind, const std::string& text) {
      if (kind == "scene" && text == "menu") menu = true;
    };
    Services s;
    s.prefs = prefs.get();
    s.web = &web;
    s.device = &device;
    s.clock = &SteadyClock();
    LoadSettings(content / "settings.json", {}, s.settings, nullptr);
    Engine engine(o, s);
    engine.StartScene("startup");
    std::clock_t cpu = std::clock();
    while (!menu && engine.Time() < 40) {
      engine.GetInput().BeginFrame();
      engine.Frame(nullptr);
    }
    state.counters["cpu_s"] = double(std::clock() - cpu) / CLOCKS_PER_SEC;
    state.counters["game_s"] = engine.Time();
    if (!menu) state.SkipWithError("the road did not reach the menu");
  }
}
BENCHMARK(BM_LaunchRoadToTheMenu)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
}  // namespace alefba
