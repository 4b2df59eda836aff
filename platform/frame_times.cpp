/*
 * Gathers frame lengths as they come and turns them into report text. Each Add updates the totals,
 * opens a switch record when the scene differs from the last one seen, feeds the newest record,
 * and only then stores the frame in two ring buffers. A new switch reads the frames before it from
 * those rings, so the storing has to come last.
 */
#include "platform/frame_times.h"

#include <algorithm>
#include <cstdio>

namespace alefba {

namespace {
void Keep(FrameTimes::Frame& into, double seconds, double at, int64_t index,
          const std::string& scene) {
  into.seconds = seconds;
  into.at = at;
  into.index = index;
  into.scene = scene;  // reuses its buffer once it has held a name as long
}

std::string Describe(const FrameTimes::Frame& f) {
  if (f.index < 0) return "none";
  char text[96];
  std::snprintf(text, sizeof text, "%.1f ms (frame %lld at %.2f s", f.seconds * 1000,
                static_cast<long long>(f.index), f.at);
  return text + (f.scene.empty() ? std::string(")") : ", scene " + f.scene + ")");
}
}  // namespace

void FrameTimes::Add(double seconds, double at, const std::string& scene) {
  const int64_t i = frames_++;
  if (i == 0) {
    Keep(first_, seconds, at, i, scene);
  } else {
    if (seconds > kSlowSeconds) ++slow_;
    // The index test lets the second frame in even at length 0; on a tie the earlier frame stays.
    if (longest_.index < 0 || seconds > longest_.seconds) Keep(longest_, seconds, at, i, scene);
  }
  if (scene != scene_) {
    // The frames before, back to the last change, showed the old scene.
    int64_t first = std::max<int64_t>(i - kAroundSwitch, 0);
    // Frames up to the last change belong to that change: with changes at 100 and 130, the second
    // looks back to 101, not 70.
    if (!switches_.empty()) first = std::max(first, switches_.back().frame + 1);
    switches_.push_back({scene_, scene, i, {}});
    Frame& most = switches_.back().longest;
    // Slot j % 60 still holds frame j here: at i = 100, frame 40 sits in slot 40, which frame 100
    // overwrites only below.
    for (int64_t j = first; j < i; ++j) {
      double s = recent_[size_t(j % kAroundSwitch)];
      if (most.index < 0 || s > most.seconds)
        Keep(most, s, recentAt_[size_t(j % kAroundSwitch)], j, scene_);
    }
    scene_ = scene;
  }
  // Only the newest switch is fed, so a quick second change cuts the first one's window short.
  if (!switches_.empty() && i - switches_.back().frame <= kAroundSwitch) {
    Frame& most = switches_.back().longest;
    if (most.index < 0 || seconds > most.seconds) Keep(most, seconds, at, i, scene);
  }
  recent_[size_t(i % kAroundSwitch)] = seconds;
  recentAt_[size_t(i % kAroundSwitch)] = at;
}

std::string FrameTimes::Summary() const {
  char slow[48];
  std::snprintf(slow, sizeof slow, ", %lld over %.0f ms", static_cast<long long>(slow_),
                kSlowSeconds * 1000);
  // Qualified, because the member Describe would otherwise hide the one for frames.
  return "frames " + std::to_string(frames_) + ", the first " + alefba::Describe(first_) +
         ", then longest " + alefba::Describe(longest_) + slow;
}

std::vector<std::string> FrameTimes::Lines() const {
  std::vector<std::string> lines{Summary()};
  for (const Switch& s : switches_) lines.push_back(Describe(s));
  return lines;
}

std::string FrameTimes::Describe(const Switch& s) {
  char at[64];
  std::snprintf(at, sizeof at, " (frame %lld): longest ", static_cast<long long>(s.frame));
  return "frames around " +
         (!s.from.empty() ? s.from
          : s.frame == 0  ? "window opened"
                          : "no scene") +
         " -> " + s.to + at + alefba::Describe(s.longest);
}

}  // namespace alefba
