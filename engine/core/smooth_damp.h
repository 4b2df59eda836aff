// Critically damped smoothing: the spring used to ease a value (a camera, a follower) towards
// a target without overshooting it (Game Programming Gems 4, "Critically Damped Ease-In/Ease-Out
// Smoothing").
#pragma once

#include <limits>

namespace alefba {

// One step of `deltaTime` seconds from `current` towards `target`, for a spring that settles in
// about `smoothTime` seconds; `velocity` carries the speed from one step to the next. The
// change is held to `maxSpeed` × `smoothTime`. A step of no time changes nothing.
float SmoothDamp(float current, float target, float& velocity, float smoothTime, float deltaTime,
                 float maxSpeed = std::numeric_limits<float>::infinity());

}  // namespace alefba
