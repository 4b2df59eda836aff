// What drawing costs with SDL's software renderer into an off-screen 1280x720 screen of the
// window's pixel format (X11 gives 32-bit XRGB): the menu's whole draw pass, a menu frame as the
// window runs it, and loading the menu scene cold (files read, pictures decoded, first frame).
// Target: a menu frame in at most 2 ms of CPU.
#include <SDL.h>
#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>

#include "app/game_setup.h"
#include "engine/core/engine.h"
#include "engine/render/render.h"
#include "engine/text/text_shaper.h"
#include "platform/analytics.h"
#include "platform/device.h"
#include "platform/fake_web_client.h"
#include "platform/os_actions.h"
#include "platform/preference_store.h"

namespace alefba {
namespace {

std::filesystem::path Content() { return std::filesystem::path(ALEFBA_SOURCE_DIR) / "content"; }

struct Screen {
  Screen(int w, int h) {
    surface = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_RGB888);
    sdl = SDL_CreateSoftwareRenderer(surface);
    std::string error;
    shaper = TextShaper::Create(Content() / "fonts.json", ALEFBA_SOURCE_DIR, &error);
    renderer = std::make_unique<Renderer>(sdl, shaper.get(), SDL_PIXELFORMAT_RGB888);
  }
  ~Screen() {
    renderer.reset();
    SDL_DestroyRenderer(sdl);
    SDL_FreeSurface(surface);
  }
  SDL_Surface* surface;
  SDL_Renderer* sdl;
  std::unique_ptr<TextShaper> shaper;
  std::unique_ptr<Renderer> renderer;
};

// The game on the menu, offline, as the window runs it (pictures decoded when loaded).
struct Game {
  Game() : prefs(MakeMemoryPreferenceStore()) {
    device.reachability = Reachability::None;
    EngineOptions o;
    o.contentDir = Content();
    o.repoRoot = ALEFBA_SOURCE_DIR;
    Services s;
    s.prefs = prefs.get();
    s.web = &web;
    s.device = &device;
    s.os = &os;
    s.analytics = &analytics;
    LoadSettings(Content() / "settings.json", {}, s.settings, nullptr);
    engine = std::make_unique<Engine>(o, s);
  }
  void Frame(Renderer* r) {
    engine->GetInput().BeginFrame();
    engine->Frame(r);
  }
  std::unique_ptr<PreferenceStore> prefs;
  FakeWebClient web;
  FakeDevice device;
  RecordingOsActions os;
  RecordingAnalytics analytics;
  std::unique_ptr<Engine> engine;
};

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

// One frame of the menu as the window loop runs it: the sky drifts, the rest holds still.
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
BENCHMARK(BM_MenuFrame_Software1280x720)->Unit(benchmark::kMillisecond);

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
