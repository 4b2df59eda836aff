// An animation state machine: states that play clips, bool and trigger parameters, and
// transitions between states when their conditions hold.
//
//   {"type": "Animator", "defaultState": "idle",
//    "states": [{"name": "idle", "clip": {...}}, {"name": "show", "clip": {...}, "speed": 2}],
//    "parameters": [{"name": "open", "type": "trigger"}, {"name": "Completed", "type": "bool"}],
//    "transitions": [{"from": "idle", "to": "show", "conditions": [{"param": "open"}]},
//                    {"from": "show", "to": "idle", "exitTime": 1}]}
//
// NOTE: Re-enabling the animator (or its object) starts over: default state, parameters at
// their defaults. Triggers stay raised until a transition that names them is taken.
#pragma once

#include <string>
#include <vector>

#include "engine/anim/animation_clip.h"
#include "engine/scenes/declare.h"

namespace alefba {

struct AnimatorState {
  std::string name;
  AnimationClip clip;
  bool hasClip = false;  // without one the state just sits
  float speed = 1;
};

struct AnimatorParameter {
  enum class Type { Bool, Trigger };
  std::string name;
  Type type = Type::Bool;
  bool defaultValue = false;
  bool value = false;  // at run time
};

struct AnimatorCondition {
  std::string param;
  bool value = true;  // bools only; a trigger condition asks that the trigger is raised
  bool valueGiven = false;
};

struct AnimatorTransition {
  std::string from;  // a state name or "any"
  std::string to;
  std::vector<AnimatorCondition> conditions;
  float exitTime = -1;  // normalized time of the state's clip; < 0: none
};

template <>
struct FieldCodec<AnimatorState> {
  static void Read(const nlohmann::json& j, AnimatorState& out, LoadContext& ctx);
};
template <>
struct FieldCodec<AnimatorParameter> {
  static void Read(const nlohmann::json& j, AnimatorParameter& out, LoadContext& ctx);
};
template <>
struct FieldCodec<AnimatorCondition> {
  static void Read(const nlohmann::json& j, AnimatorCondition& out, LoadContext& ctx);
};
template <>
struct FieldCodec<AnimatorTransition> {
  static void Read(const nlohmann::json& j, AnimatorTransition& out, LoadContext& ctx);
};

class Animator : public Component {
 public:
  static void Declare(Declarer<Animator>& d);

  std::vector<AnimatorState> states;
  std::string defaultState;  // "" is the first state
  std::vector<AnimatorParameter> parameters;
  std::vector<AnimatorTransition> transitions;

  // Unknown names (or a name of the other kind) log an error and change nothing.
  void SetBool(const std::string& name, bool value);
  bool GetBool(const std::string& name) const;  // a trigger answers whether it is raised
  void SetTrigger(const std::string& name);
  void ResetTrigger(const std::string& name);
  void SetBoolTrue(const std::string& name) { SetBool(name, true); }
  void SetBoolFalse(const std::string& name) { SetBool(name, false); }
  // Jumps to a state from its time 0.
  void Play(const std::string& state);

  // "" before the first state is entered.
  const std::string& CurrentState() const;
  // Seconds of clip time in the current state (speed applied; not wrapped by looping).
  float StateTime() const { return time_; }
  // StateTime over the clip's length; a state without a clip (or of length 0) counts as done
  // as soon as any time has passed in it.
  float NormalizedTime() const;
  bool HasState(const std::string& name) const { return FindState(name) >= 0; }
  bool HasParameter(const std::string& name) const { return FindParameter(name) >= 0; }

  void OnEnable() override;
  void Update() override;
  std::string CheckFields() const override;

 private:
  int FindState(const std::string& name) const;
  int FindParameter(const std::string& name) const;
  AnimatorParameter* Param(const std::string& name, AnimatorParameter::Type want, const char* what);
  void Enter(int state);
  bool Matches(const AnimatorTransition& t) const;
  void Report(const std::string& message) const;

  int current_ = -1;
  float time_ = 0;
  bool fresh_ = true;  // nothing played yet in this state: its time-0 events are still due
};

}  // namespace alefba
