/*
 * Plays one named clip at a time on the component's object. SetAnimation picks the clip and poses
 * the object at time 0; Update then advances the time, applies the pose and fires the events
 * passed since the last frame. The public fields hold what the scene file gives and the private
 * ones the playback state, so changing `animation` or `loop` after Awake does not alter what
 * plays, while `timeScale` is read each frame.
 */
#include "engine/anim/skeleton.h"

#include <algorithm>

#include "engine/core/engine.h"

namespace alefba {

void FieldCodec<SkeletonAnimation>::Read(const nlohmann::json& j, SkeletonAnimation& out,
                                         LoadContext& ctx) {
  if (!j.is_object() || !j.contains("name") || !j["name"].is_string())
    return ctx.Error(
        "an animation is {\"name\": text, \"length\": seconds, \"tracks\": [...], \"events\": "
        "[...]}");
  out.name = j["name"].get<std::string>();
  // Errors from earlier parts of the file may already be listed. With 2 there and 1 added by this
  // clip, only errors[2] gets the animation's name.
  size_t before = ctx.errors.size();
  ReadAnimationClip(j, out.clip, ctx, {"name"});
  for (size_t i = before; i < ctx.errors.size(); ++i)
    ctx.errors[i] += " (in animation \"" + out.name + "\")";
}

void Skeleton::Declare(Declarer<Skeleton>& d) {
  d.Field("animations", &Skeleton::animations)
      .Field("animation", &Skeleton::animation)
      .Field("loop", &Skeleton::loop)
      .Field("timeScale", &Skeleton::timeScale)
      .Op("SetAnimation", &Skeleton::SetAnimationLooping)
      .Op("SetAnimationOnce", &Skeleton::SetAnimationOnce)
      .Op("RendererOn", &Skeleton::RendererOn)
      .Op("RendererOff", &Skeleton::RendererOff);
}
ALEFBA_COMPONENT(Skeleton, "Skeleton")

std::string Skeleton::CheckFields() const {
  std::vector<std::string> names;
  for (auto& a : animations) {
    if (a.name.empty()) return "an animation needs a \"name\"";
    if (std::find(names.begin(), names.end(), a.name) != names.end())
      return "two animations are named \"" + a.name + "\"";
    names.push_back(a.name);
  }
  if (!animation.empty() && Find(animation) < 0) {
    std::string near = NearestName(animation, names);
    return "no animation \"" + animation + "\" for \"animation\"" +
           (near.empty() ? "" : " (did you mean \"" + near + "\"?)");
  }
  return "";
}

int Skeleton::Find(const std::string& name) const {
  for (size_t i = 0; i < animations.size(); ++i)
    if (animations[i].name == name) return int(i);
  return -1;
}

void Skeleton::SetAnimation(const std::string& name, bool looping) {
  int i = Find(name);
  if (i < 0) {
    if (scene()) {
      std::vector<std::string> names;
      for (auto& a : animations) names.push_back(a.name);
      std::string near = NearestName(name, names);
      engine().Error("Skeleton of \"" + gameObject()->Path() + "\": no animation \"" + name + "\"" +
                     (near.empty() ? "" : " (did you mean \"" + near + "\"?)"));
    }
    return;
  }
  current_ = i;
  loop_ = looping;
  time_ = 0;
  // Makes the next Update pass -1 as the start of its event interval, so time 0 lies inside the
  // interval and not on its edge.
  fresh_ = true;
  if (gameObject()) animations[size_t(i)].clip.Apply(*gameObject(), 0);
}

const std::string& Skeleton::CurrentAnimation() const {
  static const std::string kNone;
  return current_ >= 0 && size_t(current_) < animations.size() ? animations[size_t(current_)].name
                                                               : kNone;
}

bool Skeleton::IsComplete() const {
  // `time_` is scaled time: a clip of length 1 at timeScale 0.5 completes after 2 seconds.
  if (current_ < 0 || size_t(current_) >= animations.size() || loop_) return false;
  return time_ >= animations[size_t(current_)].clip.length;
}

void Skeleton::SetRendererEnabled(bool on) {
  if (gameObject()) gameObject()->visible = on;
}

bool Skeleton::RendererEnabled() const { return gameObject() && gameObject()->visible; }

void Skeleton::Awake() {
  // An animation set before this runs, say by another component's Awake, wins over the one named
  // in the file.
  if (current_ < 0 && !animation.empty()) SetAnimation(animation, loop);
}

void Skeleton::Update() {
  if (current_ < 0 || size_t(current_) >= animations.size()) return;
  int playing = current_;
  const AnimationClip& clip = animations[size_t(playing)].clip;
  float from = fresh_ ? -1.f : time_;
  // A finished once-played animation holds its last pose and fires nothing more.
  if (!loop_ && !fresh_ && time_ >= clip.length) return;
  time_ += float(engine().DeltaTime()) * timeScale;
  fresh_ = false;
  clip.Apply(*gameObject(), clip.LocalTime(time_, loop_));
  // Stays the last step: an event may call back into this component, and SetAnimation would reset
  // `current_`, `time_` and `fresh_`.
  clip.FireEventsBetween(from, time_, loop_, *this);
}

}  // namespace alefba
