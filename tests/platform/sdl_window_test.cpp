// The window loop's pacing and drawing decisions, on a fake clock and an off-screen display.
#include "platform/sdl_window.h"

#include <gtest/gtest.h>

#include <vector>

#include "engine/core/input.h"
#include "platform/device.h"

namespace alefba {
namespace {

constexpr double kFrame = 1.0 / 60;

// Runs `frames` frames whose work takes `work(i)` seconds on the fake clock.
struct Loop {
  SdlDisplay display;
  Input input;
  FakeClock clock;
  std::vector<double> starts;  // clock time at each frame's start
  std::vector<bool> drawn;
  std::function<bool(int)> needsDrawing = [](int) { return true; };

  void Run(int frames, const std::function<double(int)>& work) {
    display.OpenOffscreen(64, 64);
    clock.now = 100;
    WindowFrame steps;
    steps.running = [&] { return int(starts.size()) < frames; };
    steps.resized = [](PixelSize) {};
    steps.beforeFrame = [] {};
    steps.needsDrawing = [&] { return needsDrawing(int(starts.size())); };
    steps.frame = [&](bool draw) {
      starts.push_back(clock.now);
      drawn.push_back(draw);
      clock.now += work(int(starts.size()) - 1);  // working, not sleeping
    };
    steps.afterDrawing = [] {};
    RunWindowLoop(display, input, clock, kFrame, steps);
  }
};

TEST(WindowLoopTest, FramesStartOneFrameApartAndTheRestOfEachIsSlept) {
  Loop loop;
  loop.Run(120, [](int) { return 0.004; });
  ASSERT_EQ(loop.starts.size(), 120u);
  for (size_t i = 1; i < loop.starts.size(); ++i)
    EXPECT_NEAR(loop.starts[i] - loop.starts[i - 1], kFrame, 1e-9) << i;
  // Everything but the work was slept: nothing spun.
  EXPECT_NEAR(loop.clock.slept, 120 * (kFrame - 0.004), 1e-6);
}

TEST(WindowLoopTest, AfterAStallTheScheduleRestartsInsteadOfRushing) {
  Loop loop;
  loop.Run(30, [](int i) { return i == 10 ? 1.0 : 0.002; });
  // Frame 11 starts late; from there frames are again a frame apart, none squeezed in.
  for (size_t i = 12; i < loop.starts.size(); ++i)
    EXPECT_NEAR(loop.starts[i] - loop.starts[i - 1], kFrame, 1e-9) << i;
}

TEST(WindowLoopTest, ASlowFrameIsCaughtUpWithoutSleeping) {
  Loop loop;
  loop.Run(10, [](int i) { return i == 3 ? 0.025 : 0.001; });
  // Frame 3 ran over by 8 ms; frame 4 starts at once and frame 5 is back on the schedule.
  EXPECT_NEAR(loop.starts[4] - loop.starts[3], 0.025, 1e-9);
  EXPECT_NEAR(loop.starts[5] - loop.starts[0], 5 * kFrame, 1e-9);
}

TEST(WindowLoopTest, FramesThatNeedNoDrawingAreNotDrawn) {
  Loop loop;
  loop.needsDrawing = [](int i) { return i % 3 == 0; };
  loop.Run(9, [](int) { return 0.001; });
  EXPECT_EQ(loop.drawn,
            (std::vector<bool>{true, false, false, true, false, false, true, false, false}));
}

TEST(FrameWaitTest, SleepsTheRestOfTheFrameAndKeepsTheScheduleAbsolute) {
  struct Case {
    const char* what;
    double now, next;  // now, and the start of the frame that just ran
    double wait, nextAfter;
  };
  for (const Case& c :
       {Case{"early", 10.005, 10, kFrame - 0.005, 10 + kFrame},
        Case{"just late", 10.02, 10, 0, 10 + kFrame}, Case{"far behind", 11, 10, 0, 11}}) {
    SCOPED_TRACE(c.what);
    double next = c.next;
    EXPECT_NEAR(FrameWait(c.now, &next, kFrame), c.wait, 1e-9);
    EXPECT_NEAR(next, c.nextAfter, 1e-9);
  }
}

}  // namespace
}  // namespace alefba
