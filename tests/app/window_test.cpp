// The game in a real window on a virtual X screen (Xvfb, with the openbox window manager that
// fullscreen needs): resized and switched to fullscreen and back while a scene runs, each
// picture matches what a headless run draws at that size, so nothing is cut off or left stale.
#include <SDL.h>
#include <SDL_image.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/support/param_name.h"
#include "tests/support/run_game.h"

namespace {

using alefba::test_support::Outcome;
using alefba::test_support::RunGame;

bool OnPath(const std::string& program) {
  return std::system(("command -v " + program + " > /dev/null 2>&1").c_str()) == 0;
}

pid_t Spawn(const std::vector<std::string>& args, const std::string& display, int outFd = -1) {
  pid_t pid = fork();
  if (pid != 0) return pid;
  if (outFd >= 0) dup2(outFd, 3);
  if (!display.empty()) setenv("DISPLAY", display.c_str(), 1);
  int null = open("/dev/null", O_WRONLY);
  dup2(null, 1);
  dup2(null, 2);
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  execvp(argv[0], argv.data());
  _exit(127);
}

void Stop(pid_t pid) {
  if (pid <= 0) return;
  kill(pid, SIGTERM);
  waitpid(pid, nullptr, 0);
}

// A virtual screen of 1920x1080 with a window manager on it, for the length of one test.
class VirtualScreen : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!OnPath("Xvfb") || !OnPath("openbox"))
      GTEST_SKIP() << "needs Xvfb and openbox (scripts/debian-packages.txt lists them)";
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    // Xvfb picks a free display number and writes it on fd 3.
    xvfb_ = Spawn({"Xvfb", "-displayfd", "3", "-screen", "0", "1920x1080x24", "-nolisten", "tcp"},
                  "", fds[1]);
    close(fds[1]);
    std::string number;
    char c;
    while (read(fds[0], &c, 1) == 1 && c != '\n') number += c;
    close(fds[0]);
    ASSERT_FALSE(number.empty()) << "Xvfb did not start";
    display_ = ":" + number;
    wm_ = Spawn({"openbox", "--sm-disable"}, display_);
    usleep(700 * 1000);  // openbox takes the screen in well under this
    char tmpl[] = "/tmp/alefba-window-XXXXXX";
    dir_ = mkdtemp(tmpl);
  }
  void TearDown() override {
    Stop(wm_);
    Stop(xvfb_);
    if (!dir_.empty() && !HasFailure()) std::filesystem::remove_all(dir_);
  }
  pid_t xvfb_ = -1, wm_ = -1;
  std::string display_, dir_;
};

struct Picture {
  int w = 0, h = 0;
  std::vector<uint8_t> rgba;
};

Picture Load(const std::string& file) {
  Picture p;
  SDL_Surface* s = IMG_Load(file.c_str());
  if (!s) return p;
  SDL_Surface* c = SDL_ConvertSurfaceFormat(s, SDL_PIXELFORMAT_RGBA32, 0);
  SDL_FreeSurface(s);
  if (!c) return p;
  p.w = c->w;
  p.h = c->h;
  for (int y = 0; y < c->h; ++y) {
    auto* row = static_cast<uint8_t*>(c->pixels) + y * c->pitch;
    p.rgba.insert(p.rgba.end(), row, row + c->w * 4);
  }
  SDL_FreeSurface(c);
  return p;
}

// The share of 32x32 blocks whose mean colour differs by more than `tolerance` (of 255): the
// window's GL renderer and the headless software one differ in the last bits of an edge, a
// picture drawn into the wrong part of the window differs in whole blocks.
double DifferentBlocks(const Picture& a, const Picture& b, int tolerance = 40) {
  const int n = 32;
  int blocks = 0, different = 0;
  for (int by = 0; by + n <= a.h; by += n)
    for (int bx = 0; bx + n <= a.w; bx += n) {
      long sum[2][3] = {};
      for (int y = by; y < by + n; ++y)
        for (int x = bx; x < bx + n; ++x)
          for (int k = 0; k < 3; ++k) {
            size_t i = (size_t(y) * a.w + x) * 4 + k;
            sum[0][k] += a.rgba[i];
            sum[1][k] += b.rgba[i];
          }
      ++blocks;
      for (int k = 0; k < 3; ++k)
        if (std::labs(sum[0][k] - sum[1][k]) / (n * n) > tolerance) {
          ++different;
          break;
        }
    }
  return blocks ? double(different) / blocks : 1;
}

struct WindowCase {
  const char* what;
  const char* scene;
};

class WindowShapes : public VirtualScreen, public ::testing::WithParamInterface<WindowCase> {};

TEST_P(WindowShapes, EveryPictureAfterAResizeOrFullscreenMatchesAFreshOne) {
  struct Step {
    const char* event;  // input script line without its time
    int w, h;           // the drawn size it leads to
  };
  const Step steps[] = {{"window 800 600", 800, 600},
                        {"window 720 1280", 720, 1280},
                        {"key f11", 1920, 1080},
                        {"key f11", 720, 1280}};
  std::string script, shots;
  double t = 0.5;
  for (size_t i = 0; i < std::size(steps); ++i, t += 0.8) {
    script += std::to_string(t) + " " + steps[i].event + "\n";
    shots +=
        " --screenshot " + std::to_string(t + 0.5) + ":" + dir_ + "/w" + std::to_string(i) + ".png";
  }
  std::ofstream(dir_ + "/input.txt") << script;
  std::string common = " --offline --data " + dir_ + " --scene " + GetParam().scene;
  Outcome run =
      RunGame("--seconds " + std::to_string(t) + common + " --input " + dir_ + "/input.txt" + shots,
              "DISPLAY=" + display_ + " SDL_AUDIODRIVER=dummy");
  ASSERT_EQ(run.code, 0) << run.out;

  t = 0.5;
  for (size_t i = 0; i < std::size(steps); ++i, t += 0.8) {
    SCOPED_TRACE(std::string("after \"") + steps[i].event + "\" (step " + std::to_string(i) + ")");
    std::string fresh = dir_ + "/h" + std::to_string(i) + ".png";
    std::string size = std::to_string(steps[i].w) + "x" + std::to_string(steps[i].h);
    Outcome headless =
        RunGame("--headless --seconds " + std::to_string(t + 0.6) + common + " --size " + size +
                " --screenshot " + std::to_string(t + 0.5) + ":" + fresh);
    ASSERT_EQ(headless.code, 0) << headless.out;
    Picture window = Load(dir_ + "/w" + std::to_string(i) + ".png"), want = Load(fresh);
    ASSERT_EQ(window.w, steps[i].w);
    ASSERT_EQ(window.h, steps[i].h);
    ASSERT_EQ(want.w, window.w);
    ASSERT_EQ(want.h, window.h);
    EXPECT_LT(DifferentBlocks(window, want), 0.1) << "pictures kept in " << dir_;
  }
}

INSTANTIATE_TEST_SUITE_P(Scenes, WindowShapes,
                         ::testing::Values(WindowCase{"main", "main"}, WindowCase{"menu", "menu"}),
                         alefba::test_support::NameByWhat{});

}  // namespace
