// The window loop's pacing, drawing decisions and frame times, on a fake clock and an off-screen
// display.
#include "platform/sdl_window.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/input.h"
#include "platform/device.h"

namespace alefba {
namespace {

constexpr double kFrame = 1.0 / 60;

// A fake clock whose sleep after frame `wakeLateAfter` ends `late` seconds past its time, as a
// busy machine wakes a sleeper.
struct LateClock : FakeClock {
  int wakeLateAfter = -1;
  double late = 0;
  int sleeps = 0;
  void Sleep(double seconds) override {
    FakeClock::Sleep(seconds);
    if (sleeps++ == wakeLateAfter) now += late;
  }
};

// Runs `frames` frames whose work takes `work(i)` seconds on the fake clock.
struct Loop {
  SdlDisplay display;
  Input input;
  LateClock clock;
  std::vector<double> starts;  // clock time at each frame's start
  std::vector<bool> drawn;
  std::function<bool(int)> needsDrawing = [](int) { return true; };
  // The scene on the screen: frame `switchAt` ends on "b", the frames before on "a".
  std::string scene = "a";
  int switchAt = -1;
  FrameTimes times;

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
      if (int(starts.size()) - 1 == switchAt) scene = "b";
    };
    steps.afterDrawing = [] {};
    steps.scene = [&]() -> const std::string& { return scene; };
    times = RunWindowLoop(display, input, clock, kFrame, steps);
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

TEST(WindowLoopTest, FrameTimesCountTheWorkAndALateWakeUpButNotThePacingSleep) {
  struct Case {
    const char* what;
    int slowFrame;      // this frame works 70 ms
    int wakeLateAfter;  // the sleep after this frame ends 60 ms late
    double longest;
    int64_t longestIndex;  // -1: frames of one length, any of them
    int64_t slow;
  };
  for (const Case& c :
       {Case{"paced frames", -1, -1, 0.004, -1, 0}, Case{"a slow frame", 7, -1, 0.070, 7, 1},
        Case{"a late wake-up", -1, 12, 0.064, 12, 1},
        // The first frame is the start's, kept apart.
        Case{"a slow first frame", 0, -1, 0.004, -1, 0},
        Case{"the last frame's late wake-up", -1, 19, 0.064, 19, 1}}) {
    SCOPED_TRACE(c.what);
    Loop loop;
    loop.clock.wakeLateAfter = c.wakeLateAfter;
    loop.clock.late = 0.060;
    loop.Run(20, [&](int i) { return i == c.slowFrame ? 0.070 : 0.004; });
    const FrameTimes& t = loop.times;
    EXPECT_EQ(t.Frames(), 20);
    EXPECT_NEAR(t.First().seconds, c.slowFrame == 0 ? 0.070 : 0.004, 1e-9);
    EXPECT_NEAR(t.Longest().seconds, c.longest, 1e-9);
    EXPECT_GT(t.Longest().index, 0);
    if (c.longestIndex >= 0) {
      EXPECT_EQ(t.Longest().index, c.longestIndex);
      EXPECT_NEAR(t.Longest().at, loop.starts[size_t(c.longestIndex)] - loop.starts[0], 1e-9);
    }
    EXPECT_EQ(t.Slow(), c.slow);
  }
}

TEST(WindowLoopTest, TheSceneOfAFrameIsTheOneItEndedOn) {
  Loop loop;
  loop.switchAt = 10;
  loop.Run(30, [](int i) { return i == 10 ? 0.030 : 0.002; });
  const auto& switches = loop.times.Switches();
  ASSERT_EQ(switches.size(), 2u);
  EXPECT_EQ(switches[0].from, "");  // the window opening on "a"
  EXPECT_EQ(switches[0].to, "a");
  EXPECT_EQ(switches[1].from, "a");
  EXPECT_EQ(switches[1].to, "b");
  EXPECT_EQ(switches[1].frame, 10);
  EXPECT_EQ(switches[1].longest.index, 10);
  EXPECT_EQ(switches[1].longest.scene, "b");
}

// The frames that count for a scene change at frame 100, each 10 ms but one of 40 ms.
TEST(FrameTimesTest, ASwitchCountsASecondOfFramesEitherSideBackToTheChangeBefore) {
  struct Case {
    const char* what;
    int slowFrame;
    bool counts;
    int changeBefore = -1;  // an earlier change, from "x" to "a"
  };
  for (const Case& c :
       {Case{"a second before", 100 - FrameTimes::kAroundSwitch, true},
        Case{"over a second before", 99 - FrameTimes::kAroundSwitch, false},
        Case{"the switching frame", 100, true},
        Case{"a second after", 100 + FrameTimes::kAroundSwitch, true},
        Case{"over a second after", 101 + FrameTimes::kAroundSwitch, false},
        Case{"after the change before", 81, true, 80}, Case{"at the change before", 80, false, 80},
        Case{"before the change before", 70, false, 80}}) {
    SCOPED_TRACE(c.what);
    FrameTimes t;
    const std::string x = "x", a = "a", b = "b";
    for (int i = 0; i < 300; ++i)
      t.Add(i == c.slowFrame ? 0.040 : 0.010, i * kFrame,
            i >= 100              ? b
            : i >= c.changeBefore ? a
                                  : x);
    ASSERT_FALSE(t.Switches().empty());
    const FrameTimes::Switch& s = t.Switches().back();
    ASSERT_EQ(s.frame, 100);
    EXPECT_EQ(s.to, "b");
    EXPECT_NEAR(s.longest.seconds, c.counts ? 0.040 : 0.010, 1e-12);
    if (c.counts) {
      EXPECT_EQ(s.longest.index, c.slowFrame);
      EXPECT_EQ(s.longest.scene, c.slowFrame >= 100 ? "b" : "a");
    }
  }
}

// bench/switch_frames reads these lines.
TEST(FrameTimesTest, TheLinesSayTheFirstTheLongestTheSlowOnesAndEachSwitch) {
  FrameTimes t;
  const std::string menu = "menu", lesson = "1";
  const double lengths[] = {0.0846, 0.010, 0.0612, 0.012, 0.051};
  for (int i = 0; i < 5; ++i) t.Add(lengths[i], i * 0.5, i < 3 ? menu : lesson);
  EXPECT_EQ(t.Lines(),
            (std::vector<std::string>{
                "frames 5, the first 84.6 ms (frame 0 at 0.00 s, scene menu), then longest "
                "61.2 ms (frame 2 at 1.00 s, scene menu), 2 over 50 ms",
                "frames around window opened -> menu (frame 0): longest 84.6 ms (frame 0 at "
                "0.00 s, scene menu)",
                "frames around menu -> 1 (frame 3): longest 61.2 ms (frame 2 at 1.00 s, scene "
                "menu)"}));
  EXPECT_EQ(FrameTimes().Summary(), "frames 0, the first none, then longest none, 0 over 50 ms");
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
