#include "engine/render/frame_budget.h"

#include <chrono>

namespace alefba::frame_budget {

namespace {
using Clock = std::chrono::steady_clock;
// Drawing runs on the main thread only; loader threads never make textures.
thread_local Clock::time_point deadline{};
thread_local bool limited = false, deferred = false;
}  // namespace

void Start(double seconds) {
  limited = seconds > 0;
  deferred = false;
  if (limited)
    deadline = Clock::now() +
               std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
}

bool Limited() { return limited; }

bool Spent() { return limited && Clock::now() >= deadline; }

void Deferred() { deferred = true; }

bool AnyDeferred() { return deferred; }

}  // namespace alefba::frame_budget
