// The game as the benchmarks drive it: offline, on the staged content, drawn by SDL's software
// renderer into an off-screen screen of the window's pixel format (X11 gives 32-bit XRGB).
#pragma once

#include <SDL.h>

#include <filesystem>
#include <memory>

#include "app/game_setup.h"
#include "engine/core/engine.h"
#include "engine/render/render.h"
#include "engine/scenes/assets.h"
#include "engine/text/text_shaper.h"
#include "platform/analytics.h"
#include "platform/device.h"
#include "platform/fake_web_client.h"
#include "platform/os_actions.h"
#include "platform/preference_store.h"

namespace alefba::bench {

// The content as the game reads it (cooked pictures included).
inline std::filesystem::path Content() { return ALEFBA_CONTENT_DIR; }

struct Screen {
  Screen(int w, int h) {
    surface = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_RGB888);
    sdl = SDL_CreateSoftwareRenderer(surface);
    std::string error;
    shaper = TextShaper::Create(Content() / "fonts.json", Content(), &error);
    renderer = std::make_unique<Renderer>(sdl, shaper.get(), SDL_PIXELFORMAT_RGB888, surface);
  }
  ~Screen() {
    renderer.reset();
    ReleaseRendererTextures(sdl);
    SDL_DestroyRenderer(sdl);
    SDL_FreeSurface(surface);
  }
  SDL_Surface* surface;
  SDL_Renderer* sdl;
  std::unique_ptr<TextShaper> shaper;
  std::unique_ptr<Renderer> renderer;
};

// The game on the menu, offline, as the window runs it (pictures decoded when first drawn).
struct Game {
  Game() : prefs(MakeMemoryPreferenceStore()) {
    device.reachability = Reachability::None;
    EngineOptions o;
    o.contentDir = Content();
    o.repoRoot = ALEFBA_SOURCE_DIR;
    o.lazyPictures = true;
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

}  // namespace alefba::bench
