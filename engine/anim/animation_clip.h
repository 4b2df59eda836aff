// Keyframed animation of an object and its descendants, read from scene files:
//
//   {"length": 1.0, "loop": true,
//    "tracks": [{"target": "Arm/Hand", "property": "rotation", "keys": [[0, 0], [0.5, 30], [1,
//    0]]}], "events": [{"time": 0.5, "call": "PlayStep", "arg": 2}]}
//
// A track's target is a path below the owning object ("" is the owner itself). Properties: x, y,
// rotation, scaleX, scaleY, scale, alpha and fill (passed to the target's components that have
// the SetAlpha / SetFill operation) and active (stepped: each key holds until the next; on
// from 0.5 up).
#pragma once

#include <string>
#include <vector>

#include "engine/scenes/declare.h"

namespace alefba {

struct AnimationClip {
  static constexpr double kMaxClipSeconds = 3600;  // lengths and times in a scene file
  static constexpr float kMinLoopWithEvents =
      0.001f;  // seconds: a shorter loop with events fails to load
  enum class Property { X, Y, Rotation, ScaleX, ScaleY, Scale, Alpha, Active, Fill };
  struct Key {
    float time = 0, value = 0;
  };
  struct Track {
    std::string target;  // below the owner; "" is the owner
    Property property = Property::X;
    std::vector<Key> keys;            // in time order
    float Sample(float t) const;      // linear, clamped outside the keys
    float SampleStep(float t) const;  // the last key at or before t (the first before it)
  };
  struct Event {
    float time = 0;
    std::string call;
    Arg arg;
  };

  float length = 0;  // seconds; when absent, the time of the last key or event
  bool loop = false;
  std::vector<Track> tracks;
  std::vector<Event> events;

  // The clip time at `elapsed` seconds from its start: wrapped when looping, else clamped.
  float LocalTime(float elapsed, bool looping) const;
  float LocalTime(float elapsed) const { return LocalTime(elapsed, loop); }
  // Poses the owner's subtree at clip time `t`.
  void Apply(GameObject& owner, float t) const;
  // Fires the events with from < time <= to (pass a negative `from` to include time 0). Each
  // calls its operation on every component of the owner's object that declares it.
  void FireEvents(float from, float to, Component& owner) const;
  // Fires the events crossed while `elapsed` moves from `from` to `to` seconds since the start,
  // once per pass of a looping clip. `from` < 0 includes time 0.
  void FireEventsBetween(float from, float to, bool looping, Component& owner) const;
};

// Reads a clip; `extraKeys` are keys the caller reads itself from the same object.
void ReadAnimationClip(const nlohmann::json& j, AnimationClip& out, LoadContext& ctx,
                       const std::vector<std::string>& extraKeys = {});

// The object whose fields `ctx` is reading (for paths relative to it).
GameObject* LoadingObject(LoadContext& ctx);

template <>
struct FieldCodec<AnimationClip> {
  static void Read(const nlohmann::json& j, AnimationClip& out, LoadContext& ctx) {
    ReadAnimationClip(j, out, ctx);
  }
};

}  // namespace alefba
