// How long the window's frames took on the wall clock, kept while the window runs and told at
// its end: the longest frame, the frames past a stall's length, and the longest frame around
// each scene change.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace alefba {

class FrameTimes {
 public:
  static constexpr double kSlowSeconds = 0.050;  // a frame longer than this is seen as a stall
  // Frames either side of a scene change that count as the change's own: the last second of
  // the old scene (a load on its way) and the first second of the new (its first drawings).
  static constexpr int kAroundSwitch = 60;

  struct Frame {
    double seconds = 0;  // its length; 0 when there was none
    double at = 0;       // when it started, in seconds since the first frame started
    int64_t index = -1;
    std::string scene;  // the scene at its end
  };
  struct Switch {
    std::string from, to;
    int64_t frame = 0;  // the frame at whose end `to` became the scene
    Frame longest;      // within kAroundSwitch frames either side, the switching frame included
  };

  // One frame of `seconds` that started `at`; `scene` is the scene it left on the screen.
  // Costs no allocation but at a scene change or a new longest frame.
  void Add(double seconds, double at, const std::string& scene);

  int64_t Frames() const { return frames_; }
  // The first frame waits for the first scene's pictures before anything is shown: it is the
  // start's cost, not a stall, and is kept apart from the longest and the slow ones.
  const Frame& First() const { return first_; }
  int64_t Slow() const { return slow_; }             // after the first
  const Frame& Longest() const { return longest_; }  // after the first
  const std::vector<Switch>& Switches() const { return switches_; }

  // The summary, then one line a scene change.
  std::vector<std::string> Lines() const;
  // "frames 1200, the first 84.6 ms (...), then longest 31.2 ms (frame 410 at 6.83 s, scene
  // menu), 0 over 50 ms"
  std::string Summary() const;
  // "frames around intro -> main (frame 180 at 3.01 s): longest 12.5 ms (frame 181 ...)"
  static std::string Describe(const Switch& s);

 private:
  int64_t frames_ = 0, slow_ = 0;
  Frame first_, longest_;
  std::string scene_;
  std::vector<Switch> switches_;
  // The last frames' lengths and starts, for the frames before a switch.
  std::array<double, kAroundSwitch> recent_{}, recentAt_{};
};

}  // namespace alefba
