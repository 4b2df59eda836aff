// The SDL side of a run: a window with its renderer, sound and events, or an off-screen surface
// for headless screenshots; and the window's frame loop.
#pragma once

#include <atomic>
#include <functional>
#include <iosfwd>
#include <string>
#include <thread>
#include <vector>

#include "platform/frame_times.h"

struct SDL_Window;
struct SDL_Renderer;
struct SDL_Surface;

struct SDL_Rect;

namespace alefba {

class Input;
class WallClock;

struct WindowSpec {
  int width = 1280, height = 720;  // window points
  bool fullscreen = false;         // the desktop's size, without borders
  std::string title = "الفبا - alefba";
};

struct PixelSize {
  int width = 0, height = 0;
  bool operator==(const PixelSize&) const = default;
};

// What the events since the last pump asked for.
struct WindowEvents {
  bool closed = false;
  bool redraw = false;  // shown again, resized or moved to another screen: the old picture is stale
};

// Owns the SDL objects; it outlives everything that holds textures of its renderer.
// Whether the environment names a display to open a window on (SDL would otherwise fall back
// to an invisible off-screen driver).
bool DisplayNamed();

class SdlDisplay {
 public:
  SdlDisplay() = default;
  ~SdlDisplay();
  SdlDisplay(const SdlDisplay&) = delete;
  SdlDisplay& operator=(const SdlDisplay&) = delete;

  // False with one line on `err` when there is no display to open a window on.
  bool OpenWindow(const WindowSpec& spec, std::ostream& err);
  // Opens the sound device on a thread of its own (AudioOpen() says when it is open). Without
  // one the game plays on silent, after one line "no sound" on `err`, which must outlive it.
  void OpenSound(std::ostream& err);
  // Until the sound is open or known missing.
  void WaitForSound();
  // A software surface of that size, for screenshots without a window.
  void OpenOffscreen(int width, int height);

  SDL_Renderer* Renderer() const { return sdl_; }
  bool HasWindow() const { return window_ != nullptr; }
  bool HasSound() const { return audio_; }
  // Whether presenting waits for the screen's refresh.
  bool Vsync() const { return vsync_; }
  // The size drawn into, in pixels (more than the window's points on HiDPI screens).
  PixelSize DrawnSize() const;
  bool SavePng(const std::string& file, std::ostream& err) const;

  // Feeds the events that arrived to `input` (pointer in drawn pixels); F11 toggles fullscreen.
  WindowEvents PumpEvents(Input& input);
  void ToggleFullscreen();
  bool Fullscreen() const;
  // Asks the window system for a new window size in points, as a person dragging its edge does.
  void RequestWindowSize(int width, int height);
  // Puts a key press into the event queue, as the keyboard would (scripted runs).
  void PressKey(int sdlKeycode);
  // Shows what was drawn; `areas`, when given, are the only parts that changed (the software
  // renderer, which keeps its pixels, then sends the display server only those).
  void Present(const std::vector<SDL_Rect>* areas = nullptr);

 private:
  SDL_Window* window_ = nullptr;
  SDL_Renderer* sdl_ = nullptr;
  SDL_Surface* offscreen_ = nullptr;
  std::atomic<bool> audio_{false};
  std::thread soundOpener_;
  bool vsync_ = false;
  bool software_ = false;  // the window's renderer draws into its surface
  bool sdlStarted_ = false;
};

// One frame of the game as the window loop runs it.
struct WindowFrame {
  std::function<bool()> running;           // false ends the loop (quit, time up)
  std::function<void(PixelSize)> resized;  // before the frame, when the drawn size changed
  std::function<void()> beforeFrame;       // scripted input and the like
  std::function<bool()> needsDrawing;      // false: nothing on screen changed
  std::function<void(bool draw)> frame;    // runs one frame; draws only when asked
  std::function<void()> afterDrawing;      // screenshots of the picture just drawn
  // Optional: after a frame asked to draw, whether it drew anything (unset: it did); one that
  // did not leaves the last picture on the screen and is not presented.
  std::function<bool()> drew;
  // Optional: the window's pixels are gone (resized, uncovered); the next drawing is whole.
  std::function<void()> screenLost;
  // Optional: the parts of the screen the frame drew, when only those need showing.
  std::function<const std::vector<SDL_Rect>*()> drawnAreas;
  // Optional: the scene on the screen, for the frame times.
  std::function<const std::string&()> scene;
};

// Runs frames `frameSeconds` apart on `clock` until the window closes or `running` says no.
// A frame that needs no drawing is neither drawn nor presented; a resize or an uncovered
// window always is. The time left of a frame is slept, never spun. Returns how long the frames
// took, the sleeps that paced them left out.
FrameTimes RunWindowLoop(SdlDisplay& display, Input& input, WallClock& clock, double frameSeconds,
                         const WindowFrame& steps);

// How long to sleep after a frame that ended at `now` when the next is due at `*next`; moves
// `*next` on. After a long stall the schedule restarts from now instead of rushing to catch up.
double FrameWait(double now, double* next, double frameSeconds);

}  // namespace alefba
