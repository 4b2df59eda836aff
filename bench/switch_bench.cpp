// Scene changes as the window runs them, software renderer, off-screen 1280x720: the longest
// frame around a switch (target: none over 50 ms), and the resident memory over 100 menu <->
// lesson round trips (target: no growth; at most 80 MB on the menu).
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <thread>

#include "bench/bench_game.h"

namespace alefba {
namespace {
using bench::Game;
using bench::Screen;

double ResidentMB() {
  std::ifstream statm("/proc/self/statm");
  long pages = 0, resident = 0;
  statm >> pages >> resident;
  return double(resident) * double(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

// What the program holds from malloc (mapped blocks included), apart from what it freed.
double HeapInUseMB() {
  struct mallinfo2 m = mallinfo2();
  return double(m.uordblks + m.hblkhd) / (1024.0 * 1024.0);
}

// Frames the game until `to` is shown and `after` frames more; the longest frame in ms, and in
// `waited` the frames after the switch before the new scene was drawn.
double SwitchTo(Game& game, Screen& screen, const std::string& to, int after,
                int* waited = nullptr) {
  double longest = 0;
  game.engine->LoadSceneAsync(to);
  int shown = -1, drawn = -1;
  for (int i = 0; i < 2000 && (shown < 0 || i - shown < after); ++i) {
    auto t0 = std::chrono::steady_clock::now();
    game.Frame(screen.renderer.get());
    double ms =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
    longest = std::max(longest, ms);
    if (shown < 0 && game.engine->ActiveSceneName() == to) shown = i;
    if (shown >= 0 && drawn < 0 && screen.renderer->LastFrameDrew()) drawn = i;
    // The window loop paces frames; the load's thread gets the time between them.
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  if (waited) *waited = drawn - shown;
  return longest;
}

void SceneSwitch(benchmark::State& state, const char* from, const char* to) {
  double longest = 0;
  int waited = 0;
  for (auto _ : state) {
    state.PauseTiming();
    Screen screen(1280, 720);
    screen.renderer->SetSkipUnchangedFrames(true);  // as the window loop runs it
    Game game;
    if (!game.engine->StartScene(from)) return state.SkipWithError("the first scene did not load");
    for (int i = 0; i < 30; ++i) game.Frame(screen.renderer.get());
    state.ResumeTiming();
    longest = std::max(longest, SwitchTo(game, screen, to, 30, &waited));
    state.PauseTiming();
    game.engine.reset();
    state.ResumeTiming();
  }
  state.counters["longest_frame_ms"] = longest;
  state.counters["frames_before_drawn"] = waited;
}
void BM_SwitchIntroToMain(benchmark::State& state) { SceneSwitch(state, "intro", "main"); }
void BM_SwitchMainToMenu(benchmark::State& state) { SceneSwitch(state, "main", "menu"); }
void BM_SwitchMenuToLesson(benchmark::State& state) { SceneSwitch(state, "menu", "1"); }
BENCHMARK(BM_SwitchIntroToMain)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_SwitchMainToMenu)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_SwitchMenuToLesson)->Unit(benchmark::kMillisecond)->Iterations(3);

// The menu's frames for a second as the window paces them, so the pictures still being made
// for it are done and memory is read on a settled menu.
void Settle(Game& game, Screen& screen) {
  for (int i = 0; i < 60; ++i) {
    game.Frame(screen.renderer.get());
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

// The menu, then 100 round trips to the first lesson and back.
void BM_MenuLessonRoundTrips(benchmark::State& state) {
  for (auto _ : state) {
    Screen screen(1280, 720);
    screen.renderer->SetSkipUnchangedFrames(true);
    Game game;
    if (!game.engine->StartScene("menu")) return state.SkipWithError("the menu did not load");
    Settle(game, screen);
    double longest = 0;
    double onMenu = ResidentMB(), afterFirst = 0, afterHalf = 0, heapFirst = 0;
    for (int trip = 0; trip < 100; ++trip) {
      longest = std::max(longest, SwitchTo(game, screen, "1", 10));
      longest = std::max(longest, SwitchTo(game, screen, "menu", 10));
      if (trip == 0 || trip == 49) Settle(game, screen);
      if (trip == 0) afterFirst = ResidentMB(), heapFirst = HeapInUseMB();
      if (trip == 49) afterHalf = ResidentMB();
    }
    Settle(game, screen);
    double afterAll = ResidentMB();
    state.counters["rss_menu_MB"] = onMenu;
    state.counters["rss_after_1_trip_MB"] = afterFirst;
    state.counters["rss_after_50_trips_MB"] = afterHalf;
    state.counters["rss_after_100_trips_MB"] = afterAll;
    state.counters["growth_after_first_trip_MB"] = afterAll - afterFirst;
    // Growth of what is allocated, apart from what the allocator keeps of what was freed.
    state.counters["heap_growth_after_first_trip_MB"] = HeapInUseMB() - heapFirst;
    state.counters["longest_frame_ms"] = longest;
  }
}
BENCHMARK(BM_MenuLessonRoundTrips)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
}  // namespace alefba
