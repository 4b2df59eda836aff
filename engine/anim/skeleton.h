// A character made of bones (child objects) driven by named animations, each played looping or
// once, with a switch for its drawing.
//
//   {"type": "Skeleton", "animation": "idle", "loop": true, "timeScale": 1,
//    "animations": [{"name": "idle", "length": 1, "tracks": [...]}, {"name": "happy", ...}]}
//
// An animation is a clip (animation_clip.h) with a "name"; its own "loop" key is ignored: the
// loop flag comes with SetAnimation.
#pragma once

#include <string>
#include <vector>

#include "engine/anim/animation_clip.h"
#include "engine/scenes/declare.h"

namespace alefba {

struct SkeletonAnimation {
  std::string name;
  AnimationClip clip;
};

template <>
struct FieldCodec<SkeletonAnimation> {
  static void Read(const nlohmann::json& j, SkeletonAnimation& out, LoadContext& ctx);
};

class Skeleton : public Component {
 public:
  static void Declare(Declarer<Skeleton>& d);

  std::vector<SkeletonAnimation> animations;
  std::string animation;  // played from the start; "" for none
  bool loop = true;
  float timeScale = 1;

  // Plays `name` from its start (also when it is already playing). An unknown name logs an
  // error and changes nothing.
  void SetAnimation(const std::string& name, bool loop);
  void SetAnimationLooping(const std::string& name) { SetAnimation(name, true); }
  void SetAnimationOnce(const std::string& name) { SetAnimation(name, false); }
  // "" when none plays.
  const std::string& CurrentAnimation() const;
  bool Looping() const { return loop_; }
  // A once-played animation reached its end.
  bool IsComplete() const;
  float Time() const { return time_; }  // seconds since the animation started (time scale applied)

  // Shows or hides the drawing of the whole character; it goes on animating.
  void SetRendererEnabled(bool on);
  bool RendererEnabled() const;
  void RendererOn() { SetRendererEnabled(true); }
  void RendererOff() { SetRendererEnabled(false); }

  void Awake() override;
  void Update() override;
  std::string CheckFields() const override;

 private:
  int Find(const std::string& name) const;

  int current_ = -1;
  bool loop_ = true;
  float time_ = 0;
  bool fresh_ = true;
};

}  // namespace alefba
