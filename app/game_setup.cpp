#include "app/game_setup.h"

#include "activities/autoplay.h"

#include "platform/child_stores.h"
#include "platform/queued_analytics.h"
#include "platform/fake_web_client.h"

#include <SDL.h>
#include <SDL_image.h>
#include <SDL_mixer.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "app/input_script.h"
#include "engine/render/render.h"
#include "engine/text/text_shaper.h"

namespace alefba {

std::filesystem::path FindRepoRoot() {
  std::error_code ec;
  auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (!ec)
    for (auto dir = exe.parent_path(); !dir.empty() && dir != dir.root_path(); dir = dir.parent_path())
      if (std::filesystem::is_regular_file(dir / "content/settings.json")) return dir;
  return ALEFBA_SOURCE_DIR;
}

bool LoadSettings(const std::filesystem::path& file,
                  const std::vector<std::pair<std::string, std::string>>& overrides,
                  std::map<std::string, std::string>& out, std::string* error) {
  std::ifstream in(file);
  if (!in) {
    if (error) *error = "cannot read " + file.string();
    return false;
  }
  nlohmann::json doc;
  try {
    doc = nlohmann::json::parse(in);
  } catch (const std::exception& e) {
    if (error) *error = file.string() + " is not valid JSON: " + e.what();
    return false;
  }
  if (!doc.is_object()) {
    if (error) *error = file.string() + " must be a JSON object of settings";
    return false;
  }
  for (auto& [k, v] : doc.items()) {
    if (!k.empty() && k[0] == '_') continue;  // comments
    out[k] = v.is_string() ? v.get<std::string>() : v.dump();
  }
  for (auto& [k, v] : overrides) {
    if (!out.count(k)) {
      std::vector<std::string> names;
      for (auto& [n, _] : out) names.push_back(n);
      std::string near = NearestName(k, names);
      if (error)
        *error = "--set " + k + ": no such setting in " + file.filename().string() +
                 (near.empty() ? "" : " (did you mean \"" + near + "\"?)");
      return false;
    }
    out[k] = v;
  }
  return true;
}

namespace {
bool SavePng(Renderer& renderer, const std::string& file, std::ostream& err) {
  int w = renderer.Width(), h = renderer.Height();
  SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_RGBA32);
  bool ok = s && SDL_RenderReadPixels(renderer.Sdl(), nullptr, SDL_PIXELFORMAT_RGBA32, s->pixels, s->pitch) == 0 &&
            IMG_SavePNG(s, file.c_str()) == 0;
  if (!ok) err << "alefba: could not save screenshot " << file << ": " << SDL_GetError() << "\n";
  if (s) SDL_FreeSurface(s);
  return ok;
}

std::string FormatTime(double t) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.3f", t + 1e-9);
  return buf;
}
// The SDL side of a run: a window with its renderer and sound, or an off-screen surface for
// headless screenshots. It outlives everything that holds textures of its renderer.
struct Display {
  SDL_Window* window = nullptr;
  SDL_Renderer* sdl = nullptr;
  SDL_Surface* offscreen = nullptr;
  bool audio = false;
  ~Display() {
    if (audio) Mix_CloseAudio();
    if (sdl) SDL_DestroyRenderer(sdl);
    if (offscreen) SDL_FreeSurface(offscreen);
    if (window) {
      SDL_DestroyWindow(window);
      SDL_Quit();
    }
  }
  // False with a message when there is no display to open a window on.
  bool OpenWindow(int width, int height, std::ostream& err) {
    // SDL would fall back to an invisible off-screen driver; a player needs a real screen.
    const char* driver = std::getenv("SDL_VIDEODRIVER");
    const char* x11 = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    if (!(driver && *driver) && !(x11 && *x11) && !(wayland && *wayland)) {
      err << "alefba: no display to open a window on (neither DISPLAY nor WAYLAND_DISPLAY is set); "
             "run with --headless --seconds S to play without one\n";
      return false;
    }
    SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");
    if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
      err << "alefba: no display to open a window on (" << SDL_GetError()
          << "); run with --headless --seconds S to play without one\n";
      return false;
    }
    window = SDL_CreateWindow("الفبا - alefba", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width, height,
                              SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
    if (!window) {
      err << "alefba: no display to open a window on (" << SDL_GetError() << ")\n";
      SDL_Quit();
      return false;
    }
    sdl = SDL_CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC);
    if (!sdl) sdl = SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE);
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) == 0) {
      if (Mix_OpenAudio(44100, MIX_DEFAULT_FORMAT, 2, 1024) != 0) {
        err << "alefba: no sound (" << Mix_GetError() << ")\n";
      } else {
        audio = true;
        Mix_AllocateChannels(16);
      }
    }
    return sdl != nullptr;
  }
  void OpenOffscreen(int width, int height) {
    offscreen = SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_RGBA32);
    sdl = SDL_CreateSoftwareRenderer(offscreen);
  }
};

// Feeds the window's events to the engine's input; false once the window is closed.
bool PumpEvents(SDL_Window* window, SDL_Renderer* sdl, Input& in) {
  int w = 0, h = 0, ow = 0, oh = 0;
  SDL_GetWindowSize(window, &w, &h);
  SDL_GetRendererOutputSize(sdl, &ow, &oh);
  // Events come in window points; the engine works in drawn pixels (they differ on HiDPI).
  float sx = w > 0 ? float(ow) / w : 1, sy = h > 0 ? float(oh) / h : 1;
  SDL_Event e;
  bool open = true;
  while (SDL_PollEvent(&e)) {
    switch (e.type) {
      case SDL_QUIT: open = false; break;
      case SDL_MOUSEBUTTONDOWN:
        if (e.button.button == SDL_BUTTON_LEFT) in.PointerDown({e.button.x * sx, e.button.y * sy});
        break;
      case SDL_MOUSEBUTTONUP:
        if (e.button.button == SDL_BUTTON_LEFT) in.PointerUp({e.button.x * sx, e.button.y * sy});
        break;
      case SDL_MOUSEMOTION: in.PointerMove({e.motion.x * sx, e.motion.y * sy}); break;
      case SDL_FINGERDOWN: in.PointerDown({e.tfinger.x * ow, e.tfinger.y * oh}); break;
      case SDL_FINGERMOTION: in.PointerMove({e.tfinger.x * ow, e.tfinger.y * oh}); break;
      case SDL_FINGERUP: in.PointerUp({e.tfinger.x * ow, e.tfinger.y * oh}); break;
      case SDL_KEYDOWN:
        if (e.key.keysym.sym == SDLK_ESCAPE || e.key.keysym.sym == SDLK_AC_BACK) in.KeyBack();
        if (e.key.keysym.sym == SDLK_SPACE && !e.key.repeat) in.KeySpace(true);
        if (e.key.keysym.sym == SDLK_BACKSPACE) in.Backspace();
        break;
      case SDL_KEYUP:
        if (e.key.keysym.sym == SDLK_SPACE) in.KeySpace(false);
        break;
      case SDL_TEXTINPUT: in.Type(e.text.text); break;
      default: break;
    }
  }
  return open;
}
}  // namespace

int RunGame(const CommandLine& cl, std::ostream& out, std::ostream& err) {
  std::filesystem::path root = FindRepoRoot();
  std::filesystem::path content = root / "content";
  std::map<std::string, std::string> settings;
  std::string error;
  if (!LoadSettings(content / "settings.json", cl.settings, settings, &error)) {
    err << "alefba: " << error << "\n";
    return 2;
  }
  std::vector<ScriptedEvent> script;
  if (!cl.inputFile.empty()) {
    std::ifstream in(cl.inputFile);
    if (!in) {
      err << "alefba: cannot read input file " << cl.inputFile << "\n";
      return 2;
    }
    std::stringstream text;
    text << in.rdbuf();
    if (!ParseInputScript(text.str(), script, &error)) {
      err << "alefba: " << error << "\n";
      return 2;
    }
  }

  // The display first: without one the game says so and stops before touching anything.
  Display display;
  if (!cl.headless && !display.OpenWindow(cl.width, cl.height, err)) return 3;

  GameServices services;
  std::filesystem::path dataDir = cl.dataDir.empty() ? DefaultDataDir() : cl.dataDir;
  auto storeLog = [&](const std::string& line) { err << "alefba: " << line << "\n"; };
  // Each child's progress in that child's file; one child is just settings.db.
  services.prefs = std::make_unique<ChildStores>(OpenPreferenceStore(dataDir / "settings.db", storeLog), dataDir,
                                                 storeLog);
  // A device without network: every request fails as it would there, and nothing leaves.
  if (cl.offline) services.web = std::make_unique<FakeWebClient>();
  else services.web = MakeCurlWebClient();
  services.device = MakeDesktopDevice({cl.offline, cl.online, cl.hour, cl.os});
  services.os = std::make_unique<DesktopOsActions>(!cl.headless);
  services.analytics = std::make_unique<RecordingAnalytics>();
  {
    // Events wait on disk for the collector; nothing leaves an offline run.
    AnalyticsQueueOptions queue;
    queue.file = dataDir / "analytics.db";
    std::string host = settings.count("service_host") ? settings.at("service_host") : "";
    queue.collectorUrl = cl.offline || host.empty() ? "" : host + "/analytics/batch";
    if (settings.count("analytics_collector") && !settings.at("analytics_collector").empty())
      queue.collectorUrl = cl.offline ? "" : settings.at("analytics_collector");
    queue.install = services.device->DeviceId();
    services.queuedAnalytics = std::make_unique<QueuedAnalytics>(queue);
    services.analytics->next = services.queuedAnalytics.get();
  }
  std::unique_ptr<TextShaper> shaper = TextShaper::Create(content / "fonts.json", root, &error);
  std::string fontError = shaper ? "" : error;
  // Declared after the display and before the engine: both hold textures of its renderer.
  std::unique_ptr<Renderer> renderer;
  if (display.sdl) renderer = std::make_unique<Renderer>(display.sdl, shaper.get());

  EngineOptions options;
  options.contentDir = content;
  options.repoRoot = root;
  options.width = cl.width;
  options.height = cl.height;
  options.paceLoads = cl.headless;
  options.paceRequests = cl.headless;
  options.lazyPictures = cl.headless;
  options.onEvent = [&out](double t, const std::string& kind, const std::string& text) {
    out << FormatTime(t) << ' ' << kind << (text.empty() ? "" : " ") << text << '\n';
    out.flush();
  };
  Services s;
  s.prefs = services.prefs.get();
  s.web = services.web.get();
  s.device = services.device.get();
  s.os = services.os.get();
  s.analytics = services.analytics.get();
  s.settings = settings;
  auto engine = std::make_unique<Engine>(options, s);
  Engine& e = *engine;
  services.analytics->sink = [&e](const std::string& line) { e.Log(line); };
  services.os->onToast = [&e](const std::string& text) { e.ShowToast(text); };
  services.os->onOpen = [&e](const std::string& address) { e.Emit("open", address); };
  services.os->onQuit = [&e] { e.RequestQuit(); };
  if (!fontError.empty()) e.Error("no font for texts: " + fontError + " (run scripts/setup)");

  std::string first = cl.scene.empty() ? s.Setting("start_scene") : cl.scene;
  if (!e.StartScene(first)) return 2;

  std::unique_ptr<Autoplayer> autoplayer;
  if (cl.autoplay) autoplayer = std::make_unique<Autoplayer>(e);
  size_t nextEvent = 0;
  std::vector<bool> shot(cl.screenshots.size(), false);
  const double dt = options.frameSeconds;
  auto screenshotsDue = [&](double t) {
    for (size_t i = 0; i < shot.size(); ++i)
      if (!shot[i] && cl.screenshots[i].time <= t + dt / 2) return true;
    return false;
  };
  int code = 0;
  auto saveScreenshots = [&](double t) {
    for (size_t i = 0; i < shot.size(); ++i)
      if (!shot[i] && cl.screenshots[i].time <= t + dt / 2) {
        shot[i] = true;
        if (!SavePng(*renderer, cl.screenshots[i].file, err)) code = 1;
      }
  };

  if (cl.headless) {
    double end = *cl.seconds;
    while (e.Time() < end - 1e-9 && !e.QuitRequested()) {
      double t = e.Time();
      while (nextEvent < script.size() && script[nextEvent].time <= t + 1e-9)
        ApplyEvent(script[nextEvent++], e.GetInput());
      if (autoplayer) autoplayer->BeforeFrame();
      e.GetInput().BeginFrame();
      // Only frames that are looked at are drawn, so long headless runs stay cheap.
      bool draw = screenshotsDue(t);
      if (draw && !renderer) {
        display.OpenOffscreen(cl.width, cl.height);
        renderer = std::make_unique<Renderer>(display.sdl, shaper.get());
      }
      e.Frame(draw ? renderer.get() : nullptr);
      if (draw) saveScreenshots(t);
    }
    for (size_t i = 0; i < shot.size(); ++i)
      if (!shot[i]) {
        err << "alefba: no frame at " << cl.screenshots[i].time << " s for " << cl.screenshots[i].file << "\n";
        code = 1;
      }
  } else {
    Uint64 freq = SDL_GetPerformanceFrequency(), next = SDL_GetPerformanceCounter();
    while (!e.QuitRequested() && (!cl.seconds || e.Time() < *cl.seconds)) {
      if (!PumpEvents(display.window, display.sdl, e.GetInput())) break;
      double t = e.Time();
      while (nextEvent < script.size() && script[nextEvent].time <= t + 1e-9)
        ApplyEvent(script[nextEvent++], e.GetInput());
      if (autoplayer) autoplayer->BeforeFrame();
      e.GetInput().BeginFrame();
      e.Frame(renderer.get());
      saveScreenshots(t);
      SDL_RenderPresent(display.sdl);
      // Fixed 60 frames a second of game time, paced to the wall clock.
      next += Uint64(freq * dt);
      Uint64 now = SDL_GetPerformanceCounter();
      if (next > now) SDL_Delay(Uint32((next - now) * 1000 / freq));
      else if (now - next > freq / 4) next = now;  // fell far behind: do not rush to catch up
    }
  }
  services.prefs->Save();
  // Scene textures and text textures go before the renderer that made them.
  engine.reset();
  renderer.reset();
  return code;
}

}  // namespace alefba
