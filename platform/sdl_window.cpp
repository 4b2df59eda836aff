#include "platform/sdl_window.h"

#include <SDL.h>
#include <dlfcn.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <ostream>
#include <string>

#include "engine/core/input.h"
#include "engine/media/mixer.h"
#include "engine/scenes/assets.h"
#include "engine/scenes/image_library.h"
#include "platform/device.h"

namespace alefba {

namespace {
void IgnoreAlsaMessage(const char*, int, const char*, int, const char*, ...) {}

// Without a sound card ALSA prints its own lines on stderr while SDL probes it; the game says
// "no sound" once instead. ALSA is loaded here only if it is installed, as SDL loads it.
void QuietAlsa() {
  void* alsa = dlopen("libasound.so.2", RTLD_LAZY | RTLD_LOCAL);
  if (!alsa) return;
  using Handler = void (*)(const char*, int, const char*, int, const char*, ...);
  using SetHandler = int (*)(Handler);
  if (auto set = reinterpret_cast<SetHandler>(dlsym(alsa, "snd_lib_error_set_handler")))
    set(IgnoreAlsaMessage);
  // Kept loaded: the handler lives in it for the run.
}

// Whether `renderer` draws with GL that the processor rasterises. ALEFBA_SOFTWARE_GL=1 keeps
// such GL (to measure it).
bool GlIsSoftware(SDL_Renderer* renderer) {
  SDL_RendererInfo info{};
  if (SDL_GetRendererInfo(renderer, &info) != 0 || !info.name ||
      std::strncmp(info.name, "opengl", 6) != 0)
    return false;
  if (const char* keep = std::getenv("ALEFBA_SOFTWARE_GL"); keep && std::strcmp(keep, "1") == 0)
    return false;
  using GetString = const unsigned char* (*)(unsigned);
  auto getString = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
  const unsigned char* name = getString ? getString(0x1F01 /* GL_RENDERER */) : nullptr;
  if (!name) return false;
  std::string text(reinterpret_cast<const char*>(name));
  for (const char* soft : {"llvmpipe", "softpipe", "swrast", "Software Rasterizer"})
    if (text.find(soft) != std::string::npos) return true;
  return false;
}

}  // namespace

bool DisplayNamed() {
  for (const char* name : {"SDL_VIDEODRIVER", "DISPLAY", "WAYLAND_DISPLAY"})
    if (const char* v = std::getenv(name); v && *v) return true;
  return false;
}

SdlDisplay::~SdlDisplay() {
  if (soundOpener_.joinable()) soundOpener_.join();
  if (audio_) {
    SetAudioOpen(false);
    Mixer()->CloseAudio();
  }
  if (sdl_) ReleaseRendererTextures(sdl_);
  if (sdl_) SDL_DestroyRenderer(sdl_);
  if (offscreen_) SDL_FreeSurface(offscreen_);
  if (window_) SDL_DestroyWindow(window_);
  if (sdlStarted_) SDL_Quit();
}

bool SdlDisplay::OpenWindow(const WindowSpec& spec, std::ostream& err) {
  // SDL would fall back to an invisible off-screen driver; a player needs a real screen.
  if (!DisplayNamed()) {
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
  sdlStarted_ = true;
  Uint32 flags = SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
  if (spec.fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
  window_ = SDL_CreateWindow(spec.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                             spec.width, spec.height, flags);
  if (!window_) {
    err << "alefba: no display to open a window on (" << SDL_GetError() << ")\n";
    return false;
  }
  sdl_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC);
  if (!sdl_)
    sdl_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE | SDL_RENDERER_PRESENTVSYNC);
  if (!sdl_) sdl_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE);
  if (sdl_ && GlIsSoftware(sdl_)) {
    // GL drawn by the processor (Mesa's llvmpipe where there is no GPU driver) redraws the
    // whole screen on many threads; SDL's software renderer keeps its pixels and draws only
    // what changed, at a small part of the cost. Its window surface must not go back through
    // GL either.
    ReleaseRendererTextures(sdl_);
    SDL_DestroyRenderer(sdl_);
    SDL_SetHintWithPriority(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0", SDL_HINT_OVERRIDE);
    // By its index: asked by flags alone, SDL takes the driver a hint names.
    int software = -1;
    for (int i = 0; i < SDL_GetNumRenderDrivers(); ++i) {
      SDL_RendererInfo driver{};
      if (SDL_GetRenderDriverInfo(i, &driver) == 0 && driver.name &&
          std::strcmp(driver.name, "software") == 0)
        software = i;
    }
    sdl_ = SDL_CreateRenderer(window_, software, SDL_RENDERER_SOFTWARE);
  }
  if (!sdl_) {
    err << "alefba: cannot draw in the window (" << SDL_GetError() << ")\n";
    return false;
  }
  SDL_RendererInfo info{};
  bool known = SDL_GetRendererInfo(sdl_, &info) == 0;
  vsync_ = known && (info.flags & SDL_RENDERER_PRESENTVSYNC);
  software_ = known && (info.flags & SDL_RENDERER_SOFTWARE);
  return true;
}

void SdlDisplay::OpenSound(std::ostream& err) {
  if (!window_ || soundOpener_.joinable()) return;
  // Mapping SDL_mixer and the forty libraries it needs, and the sound server's answer, take
  // tens of milliseconds that the window's frames need not wait for.
  soundOpener_ = std::thread([this, &err] {
    QuietAlsa();
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
      err << "alefba: no sound (" << SDL_GetError() << ")\n";
    } else if (std::string why; !Mixer(&why)) {
      err << "alefba: no sound (" << why << ")\n";
    } else if (Mixer()->OpenAudio(44100, MIX_DEFAULT_FORMAT, 2, 1024) != 0) {
      err << "alefba: no sound (" << Mix_GetError() << ")\n";
    } else {
      Mixer()->AllocateChannels(16);
      DecodeSoundsAskedEarly();
      audio_ = true;
      SetAudioOpen(true);
    }
  });
}

void SdlDisplay::WaitForSound() {
  if (soundOpener_.joinable()) soundOpener_.join();
}

void SdlDisplay::OpenOffscreen(int width, int height) {
  offscreen_ = SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_RGBA32);
  sdl_ = offscreen_ ? SDL_CreateSoftwareRenderer(offscreen_) : nullptr;
}

PixelSize SdlDisplay::DrawnSize() const {
  PixelSize s;
  if (sdl_) SDL_GetRendererOutputSize(sdl_, &s.width, &s.height);
  return s;
}

bool SdlDisplay::SavePng(const std::string& file, std::ostream& err) const {
  PixelSize size = DrawnSize();
  SDL_Surface* s =
      SDL_CreateRGBSurfaceWithFormat(0, size.width, size.height, 32, SDL_PIXELFORMAT_RGBA32);
  bool ok =
      s && SDL_RenderReadPixels(sdl_, nullptr, SDL_PIXELFORMAT_RGBA32, s->pixels, s->pitch) == 0;
  // Closed by hand: only the close reports a write that failed (a full disk, /dev/full).
  SDL_RWops* rw = ok ? SDL_RWFromFile(file.c_str(), "wb") : nullptr;
  const ImageApi* img = rw ? Images() : nullptr;
  if (rw && !img) SDL_SetError("no SDL_image to write PNG files with");
  ok = img && img->SavePNG_RW(s, rw, 0) == 0;
  if (rw && SDL_RWclose(rw) != 0) ok = false;
  if (!ok) err << "alefba: could not save screenshot " << file << ": " << SDL_GetError() << "\n";
  if (s) SDL_FreeSurface(s);
  return ok;
}

WindowEvents SdlDisplay::PumpEvents(Input& in) {
  WindowEvents result;
  if (!window_) return result;
  int w = 0, h = 0;
  SDL_GetWindowSize(window_, &w, &h);
  PixelSize drawn = DrawnSize();
  // Events come in window points; the engine works in drawn pixels (they differ on HiDPI).
  float sx = w > 0 ? float(drawn.width) / w : 1, sy = h > 0 ? float(drawn.height) / h : 1;
  float ow = float(drawn.width), oh = float(drawn.height);
  SDL_Event e;
  while (SDL_PollEvent(&e)) {
    switch (e.type) {
      case SDL_QUIT:
        result.closed = true;
        break;
      case SDL_WINDOWEVENT:
        switch (e.window.event) {
          case SDL_WINDOWEVENT_SIZE_CHANGED:
          case SDL_WINDOWEVENT_EXPOSED:
          case SDL_WINDOWEVENT_SHOWN:
          case SDL_WINDOWEVENT_RESTORED:
          case SDL_WINDOWEVENT_DISPLAY_CHANGED:
            result.redraw = true;
            break;
          default:
            break;
        }
        break;
      case SDL_MOUSEBUTTONDOWN:
        if (e.button.button == SDL_BUTTON_LEFT) in.PointerDown({e.button.x * sx, e.button.y * sy});
        break;
      case SDL_MOUSEBUTTONUP:
        if (e.button.button == SDL_BUTTON_LEFT) in.PointerUp({e.button.x * sx, e.button.y * sy});
        break;
      case SDL_MOUSEMOTION:
        in.PointerMove({e.motion.x * sx, e.motion.y * sy});
        break;
      case SDL_FINGERDOWN:
        in.PointerDown({e.tfinger.x * ow, e.tfinger.y * oh});
        break;
      case SDL_FINGERMOTION:
        in.PointerMove({e.tfinger.x * ow, e.tfinger.y * oh});
        break;
      case SDL_FINGERUP:
        in.PointerUp({e.tfinger.x * ow, e.tfinger.y * oh});
        break;
      case SDL_KEYDOWN:
        if (e.key.keysym.sym == SDLK_ESCAPE || e.key.keysym.sym == SDLK_AC_BACK) in.KeyBack();
        if (e.key.keysym.sym == SDLK_SPACE && !e.key.repeat) in.KeySpace(true);
        if (e.key.keysym.sym == SDLK_BACKSPACE) in.Backspace();
        if (e.key.keysym.sym == SDLK_F11 && !e.key.repeat) {
          ToggleFullscreen();
          result.redraw = true;
        }
        break;
      case SDL_KEYUP:
        if (e.key.keysym.sym == SDLK_SPACE) in.KeySpace(false);
        break;
      case SDL_TEXTINPUT:
        in.Type(e.text.text);
        break;
      default:
        break;
    }
  }
  return result;
}

bool SdlDisplay::Fullscreen() const {
  return window_ && (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN_DESKTOP) ==
                        SDL_WINDOW_FULLSCREEN_DESKTOP;
}

void SdlDisplay::ToggleFullscreen() {
  if (window_) SDL_SetWindowFullscreen(window_, Fullscreen() ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
}

void SdlDisplay::RequestWindowSize(int width, int height) {
  if (!window_) return;
  if (Fullscreen()) SDL_SetWindowFullscreen(window_, 0);
  SDL_SetWindowSize(window_, width, height);
}

void SdlDisplay::PressKey(int keycode) {
  SDL_Event e{};
  e.type = SDL_KEYDOWN;
  e.key.state = SDL_PRESSED;
  e.key.windowID = window_ ? SDL_GetWindowID(window_) : 0;
  e.key.keysym.sym = SDL_Keycode(keycode);
  e.key.keysym.scancode = SDL_GetScancodeFromKey(SDL_Keycode(keycode));
  SDL_PushEvent(&e);
  e.type = SDL_KEYUP;
  e.key.state = SDL_RELEASED;
  SDL_PushEvent(&e);
}

void SdlDisplay::Present(const std::vector<SDL_Rect>* areas) {
  if (!sdl_ || !window_) return;
  if (areas && !areas->empty() && software_) {
    // The software renderer draws into the window's surface: a few changed boxes cost the
    // display server far less than the whole window.
    SDL_RenderFlush(sdl_);
    if (SDL_UpdateWindowSurfaceRects(window_, areas->data(), int(areas->size())) == 0) return;
  }
  SDL_RenderPresent(sdl_);
}

double FrameWait(double now, double* next, double frameSeconds) {
  *next += frameSeconds;
  if (*next > now) return *next - now;
  if (now - *next > 0.25) *next = now;  // fell far behind: do not rush to catch up
  return 0;
}

FrameTimes RunWindowLoop(SdlDisplay& display, Input& input, WallClock& clock, double frameSeconds,
                         const WindowFrame& steps) {
  PixelSize size = display.DrawnSize();
  double next = clock.Seconds();
  FrameTimes times;
  const std::string none;
  const double first = next;
  double started = -1, paced = 0;  // the last frame's start and its pacing sleep
  auto frameEnded = [&] {
    if (started >= 0)
      times.Add(clock.Seconds() - started - paced, started - first,
                steps.scene ? steps.scene() : none);
  };
  while (steps.running()) {
    frameEnded();
    started = clock.Seconds();
    WindowEvents events = display.PumpEvents(input);
    if (events.closed) {
      started = -1;  // no frame was run
      break;
    }
    PixelSize now = display.DrawnSize();
    bool resized = !(now == size);
    if (resized) {
      size = now;
      steps.resized(size);
    }
    steps.beforeFrame();
    // Where nothing changed, the last picture is still on the screen.
    if ((resized || events.redraw) && steps.screenLost) steps.screenLost();
    bool draw = resized || events.redraw || steps.needsDrawing();
    steps.frame(draw);
    if (draw && (!steps.drew || steps.drew())) {
      steps.afterDrawing();
      display.Present(steps.drawnAreas ? steps.drawnAreas() : nullptr);
    }
    // Presenting waited for the screen's refresh where vsync works; this caps the rest at the
    // frame rate, asleep.
    paced = FrameWait(clock.Seconds(), &next, frameSeconds);
    clock.Sleep(paced);
  }
  frameEnded();
  return times;
}

}  // namespace alefba
