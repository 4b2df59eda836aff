// Frame times while a large start-up configuration answer arrives over a real socket: the
// answer is decoded off the frame, so no frame should come near 50 ms (counter max_frame_ms).
#include <benchmark/benchmark.h>
#include <time.h>

#include <algorithm>
#include <chrono>
#include <thread>

#include "app/game_setup.h"
#include "engine/core/engine.h"
#include "platform/device.h"
#include "platform/preference_store.h"
#include "platform/web_client.h"
#include "tests/support/local_http_server.h"

namespace alefba {
namespace {

double ThreadCpuSeconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return t.tv_sec + t.tv_nsec * 1e-9;
}

// `entries` registration records and as many app entries, ours last.
std::string Answer(int entries) {
  std::string regs, apps;
  for (int i = 0; i < entries; ++i) {
    regs += std::string(i ? "," : "") + R"({"status":"200"})";
    apps += std::string(i ? "," : "") + R"({"id":")" + (i + 1 == entries ? "1" : "3") +
            R"(","app_status":"1","link_insta":"https://insta.test/a"})";
  }
  return R"({"interData":[)" + regs + R"(],"applicationsData":[)" + apps + "]}";
}

void BM_FramesWhileAConfigurationArrives(benchmark::State& state) {
  const std::filesystem::path content = std::filesystem::path(ALEFBA_SOURCE_DIR) / "content";
  test_support::LocalHttpServer server;
  const std::string answer = Answer(static_cast<int>(state.range(0)));
  server.Route("/service/account/init", 200, answer);
  server.Route("/zarvesh/cliptime.php", 200, "12.5");
  double worst = 0;
  double worstCpu = 0;
  int frames = 0;
  for (auto _ : state) {
    auto prefs = MakeMemoryPreferenceStore();
    auto web = MakeCurlWebClient();
    FakeDevice device;
    EngineOptions o;
    o.contentDir = content;
    o.repoRoot = ALEFBA_SOURCE_DIR;
    o.lazyPictures = true;
    Services s;
    s.prefs = prefs.get();
    s.web = web.get();
    s.device = &device;
    LoadSettings(content / "settings.json",
                 {{"account_host", server.BaseUrl()}, {"media_host", server.BaseUrl()}}, s.settings,
                 nullptr);
    Engine engine(o, s);
    if (!engine.StartScene("main")) {
      state.SkipWithError("the main scene did not load");
      return;
    }
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    // Frames from the request's start until the answer is stored, and a few after.
    int after = 10;
    while (after > 0 && std::chrono::steady_clock::now() < end) {
      const auto start = std::chrono::steady_clock::now();
      const double cpuStart = ThreadCpuSeconds();
      engine.GetInput().BeginFrame();
      engine.Frame(nullptr);
      const double ms =
          std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
              .count();
      worst = std::max(worst, ms);
      worstCpu = std::max(worstCpu, (ThreadCpuSeconds() - cpuStart) * 1000);
      ++frames;
      if (prefs->HasKey("linkinsta")) --after;
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    if (!prefs->HasKey("linkinsta")) state.SkipWithError("the answer was never stored");
  }
  state.counters["max_frame_ms"] = worst;
  state.counters["frames"] = benchmark::Counter(frames, benchmark::Counter::kAvgIterations);
  // The frame thread's own CPU time: wall time also counts the moments a busy machine lent the
  // core to someone else.
  state.counters["max_frame_cpu_ms"] = worstCpu;
  state.counters["answer_kb"] = answer.size() / 1024.0;
}
BENCHMARK(BM_FramesWhileAConfigurationArrives)
    ->Arg(1)
    ->Arg(8000)
    ->Arg(20000)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

}  // namespace
}  // namespace alefba
