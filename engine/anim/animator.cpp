/*
 * Runs a state machine whose states can each play an animation clip on the animator's object. The
 * FieldCodec readers check each entry on its own, and CheckFields then checks the names that tie
 * states, parameters and transitions together. Each Update advances the clock, poses the object,
 * fires the clip's events and takes at most one transition. Bools and triggers are the input that
 * transitions test, and Enter is the one way into a state, shared by enabling, Play and
 * transitions.
 */
#include "engine/anim/animator.h"

#include <algorithm>

#include "engine/core/engine.h"

namespace alefba {

namespace {

std::string Suggest(const std::string& word, const std::vector<std::string>& names) {
  std::string near = NearestName(word, names);
  return near.empty() ? "" : " (did you mean \"" + near + "\"?)";
}

// Fails on keys outside `allowed`; true when all are known.
bool KnownKeys(const nlohmann::json& j, const std::vector<std::string>& allowed,
               const std::string& what, LoadContext& ctx) {
  for (auto& [k, v] : j.items())
    if (std::find(allowed.begin(), allowed.end(), k) == allowed.end()) {
      ctx.Error(what + " has no key \"" + k + "\"" + Suggest(k, allowed));
      return false;
    }
  return true;
}

}  // namespace

// A missing or null "clip" leaves hasClip unset. Such a state poses nothing, so the object keeps
// whatever pose it had on entry.
void FieldCodec<AnimatorState>::Read(const nlohmann::json& j, AnimatorState& out,
                                     LoadContext& ctx) {
  if (!j.is_object() || !j.contains("name") || !j["name"].is_string())
    return ctx.Error("a state is {\"name\": text, \"clip\": {...}, \"speed\": 1}");
  if (!KnownKeys(j, {"name", "clip", "speed"}, "a state", ctx)) return;
  out.name = j["name"].get<std::string>();
  if (j.contains("speed")) {
    if (!j["speed"].is_number())
      return ctx.Error("state \"" + out.name + "\": \"speed\" is a number");
    double speed = 1;
    if (!ctx.Number(j["speed"], -1000, 1000, false, speed)) return;
    out.speed = float(speed);
  }
  if (j.contains("clip") && !j["clip"].is_null()) {
    out.hasClip = true;
    // Errors from the clip reader do not know the state's name, so it is appended afterwards. Only
    // entries from index `before` on belong to this clip: if there were 2 errors and now there are
    // 3, just the third is changed.
    size_t before = ctx.errors.size();
    ReadAnimationClip(j["clip"], out.clip, ctx);
    for (size_t i = before; i < ctx.errors.size(); ++i)
      ctx.errors[i] += " (in state \"" + out.name + "\")";
  }
}

void FieldCodec<AnimatorParameter>::Read(const nlohmann::json& j, AnimatorParameter& out,
                                         LoadContext& ctx) {
  if (!j.is_object() || !j.contains("name") || !j["name"].is_string())
    return ctx.Error(
        "a parameter is {\"name\": text, \"type\": \"bool\" or \"trigger\", \"default\": false}");
  if (!KnownKeys(j, {"name", "type", "default"}, "a parameter", ctx)) return;
  out.name = j["name"].get<std::string>();
  if (j.contains("type")) {
    // A "type" that is not text becomes an empty string, which matches neither name and so ends in
    // the same error as a wrong word.
    std::string type = j["type"].is_string() ? j["type"].get<std::string>() : "";
    if (type == "bool")
      out.type = AnimatorParameter::Type::Bool;
    else if (type == "trigger")
      out.type = AnimatorParameter::Type::Trigger;
    else
      return ctx.Error("parameter \"" + out.name + "\": \"type\" is \"bool\" or \"trigger\"" +
                       Suggest(type, {"bool", "trigger"}));
  }
  if (j.contains("default")) {
    if (!j["default"].is_boolean())
      return ctx.Error("parameter \"" + out.name + "\": \"default\" is true or false");
    out.defaultValue = j["default"].get<bool>();
  }
  // Gives the parameter its starting value from the moment it is read; OnEnable sets it back to
  // this default later.
  out.value = out.defaultValue;
}

void FieldCodec<AnimatorCondition>::Read(const nlohmann::json& j, AnimatorCondition& out,
                                         LoadContext& ctx) {
  if (!j.is_object() || !j.contains("param") || !j["param"].is_string())
    return ctx.Error(
        "a condition is {\"param\": name, \"value\": true or false} ({\"param\": name} for a "
        "trigger)");
  if (!KnownKeys(j, {"param", "value"}, "a condition", ctx)) return;
  out.param = j["param"].get<std::string>();
  if (j.contains("value")) {
    if (!j["value"].is_boolean())
      return ctx.Error("condition on \"" + out.param + "\": \"value\" is true or false");
    out.value = j["value"].get<bool>();
    // The parameter's type is not known while reading a condition, so this only records that a
    // value was written. CheckFields uses it to refuse "value": false on a trigger.
    out.valueGiven = true;
  }
}

void FieldCodec<AnimatorTransition>::Read(const nlohmann::json& j, AnimatorTransition& out,
                                          LoadContext& ctx) {
  if (!j.is_object() || !j.contains("from") || !j["from"].is_string() || !j.contains("to") ||
      !j["to"].is_string())
    return ctx.Error(
        "a transition is {\"from\": state or \"any\", \"to\": state, \"conditions\": [...], "
        "\"exitTime\": 1}");
  if (!KnownKeys(j, {"from", "to", "conditions", "exitTime"}, "a transition", ctx)) return;
  out.from = j["from"].get<std::string>();
  out.to = j["to"].get<std::string>();
  if (j.contains("conditions"))
    FieldCodec<std::vector<AnimatorCondition>>::Read(j["conditions"], out.conditions, ctx);
  if (j.contains("exitTime")) {
    // A negative exitTime means "no exit time" to CheckFields and Matches, so the file may not
    // contain one.
    if (!j["exitTime"].is_number() || j["exitTime"].get<double>() < 0)
      return ctx.Error("transition to \"" + out.to +
                       "\": \"exitTime\" is a normalized time, 0 or more");
    double exitTime = 0;
    if (!ctx.Number(j["exitTime"], 0, 1e6, false, exitTime)) return;
    out.exitTime = float(exitTime);
  }
}

// Operations listed here can be called by name, for example by a clip event on the same object. An
// event carries a single argument, and SetBool, which takes two, is not among them.
void Animator::Declare(Declarer<Animator>& d) {
  d.Field("states", &Animator::states)
      .Field("defaultState", &Animator::defaultState)
      .Field("parameters", &Animator::parameters)
      .Field("transitions", &Animator::transitions)
      .Op("Play", &Animator::Play)
      .Op("SetTrigger", &Animator::SetTrigger)
      .Op("ResetTrigger", &Animator::ResetTrigger)
      .Op("SetBoolTrue", &Animator::SetBoolTrue)
      .Op("SetBoolFalse", &Animator::SetBoolFalse);
}
ALEFBA_COMPONENT(Animator, "Animator")

std::string Animator::CheckFields() const {
  // Returns the first problem found, or an empty string if there is none. The name lists serve
  // twice, to find duplicates and to offer suggestions. Duplicates must be refused because
  // FindState and FindParameter return the first match, so a second entry of the same name could
  // never be reached.
  std::vector<std::string> stateNames, paramNames;
  for (auto& s : states) {
    if (s.name.empty()) return "a state needs a \"name\"";
    if (std::find(stateNames.begin(), stateNames.end(), s.name) != stateNames.end())
      return "two states are named \"" + s.name + "\"";
    stateNames.push_back(s.name);
  }
  for (auto& p : parameters) {
    if (p.name.empty()) return "a parameter needs a \"name\"";
    if (std::find(paramNames.begin(), paramNames.end(), p.name) != paramNames.end())
      return "two parameters are named \"" + p.name + "\"";
    paramNames.push_back(p.name);
  }
  // An empty defaultState is allowed and makes OnEnable start in the first state.
  if (!defaultState.empty() && FindState(defaultState) < 0)
    return "no state \"" + defaultState + "\" for \"defaultState\"" +
           Suggest(defaultState, stateNames);
  for (size_t i = 0; i < transitions.size(); ++i) {
    const auto& t = transitions[i];
    std::string where =
        "transition " + std::to_string(i + 1) + " (\"" + t.from + "\" to \"" + t.to + "\"): ";
    // "any" is a valid source but not a destination, which is why it joins the suggestions only
    // here.
    if (t.from != "any" && FindState(t.from) < 0) {
      auto names = stateNames;
      names.push_back("any");
      return where + "no state \"" + t.from + "\"" + Suggest(t.from, names);
    }
    if (FindState(t.to) < 0) return where + "no state \"" + t.to + "\"" + Suggest(t.to, stateNames);
    if (t.conditions.empty() && t.exitTime < 0)
      return where +
             "it needs \"conditions\" or an \"exitTime\", or it would be taken at once, every "
             "frame";
    for (auto& c : t.conditions) {
      int p = FindParameter(c.param);
      if (p < 0) return where + "no parameter \"" + c.param + "\"" + Suggest(c.param, paramNames);
      // Matches ignores a trigger condition's value and requires the trigger to be set, so a
      // written false would silently mean the opposite. A written true is harmless and passes.
      if (parameters[size_t(p)].type == AnimatorParameter::Type::Trigger && c.valueGiven &&
          !c.value)
        return where + "\"" + c.param +
               "\" is a trigger; a trigger condition is just {\"param\": \"" + c.param + "\"}";
    }
  }
  return "";
}

// Returns an index into `states`, or -1. Callers must test for -1 before indexing.
int Animator::FindState(const std::string& name) const {
  for (size_t i = 0; i < states.size(); ++i)
    if (states[i].name == name) return int(i);
  return -1;
}

int Animator::FindParameter(const std::string& name) const {
  for (size_t i = 0; i < parameters.size(); ++i)
    if (parameters[i].name == name) return int(i);
  return -1;
}

// Says nothing when the animator is not in a scene.
void Animator::Report(const std::string& message) const {
  if (scene()) engine().Error("Animator of \"" + gameObject()->Path() + "\": " + message);
}

// Shared lookup for the setters, giving null after reporting an unknown name or the wrong type.
// `what` names the caller in the message: SetTrigger on a bool called "run" reports `SetTrigger:
// "run" is a bool`.
AnimatorParameter* Animator::Param(const std::string& name, AnimatorParameter::Type want,
                                   const char* what) {
  int i = FindParameter(name);
  if (i < 0) {
    std::vector<std::string> names;
    for (auto& p : parameters) names.push_back(p.name);
    Report(std::string(what) + ": no parameter \"" + name + "\"" + Suggest(name, names));
    return nullptr;
  }
  AnimatorParameter& p = parameters[size_t(i)];
  if (p.type != want) {
    Report(std::string(what) + ": \"" + name + "\" is a " +
           (p.type == AnimatorParameter::Type::Bool ? "bool" : "trigger"));
    return nullptr;
  }
  return &p;
}

void Animator::SetBool(const std::string& name, bool value) {
  if (auto* p = Param(name, AnimatorParameter::Type::Bool, "SetBool")) p->value = value;
}

// Unlike the setters this does not check the type, so for a trigger it tells whether it is set and
// not yet used.
bool Animator::GetBool(const std::string& name) const {
  int i = FindParameter(name);
  if (i < 0) {
    Report("GetBool: no parameter \"" + name + "\"");
    return false;
  }
  return parameters[size_t(i)].value;
}

// The trigger stays set across frames until a transition that names it is taken, ResetTrigger
// clears it, or OnEnable restores the defaults.
void Animator::SetTrigger(const std::string& name) {
  if (auto* p = Param(name, AnimatorParameter::Type::Trigger, "SetTrigger")) p->value = true;
}

void Animator::ResetTrigger(const std::string& name) {
  if (auto* p = Param(name, AnimatorParameter::Type::Trigger, "ResetTrigger")) p->value = false;
}

// Enters the state whatever the transitions say, and restarts it if it is already current. An
// unknown name is reported and leaves the current state playing.
void Animator::Play(const std::string& state) {
  int i = FindState(state);
  if (i < 0) {
    std::vector<std::string> names;
    for (auto& s : states) names.push_back(s.name);
    return Report("Play: no state \"" + state + "\"" + Suggest(state, names));
  }
  Enter(i);
}

const std::string& Animator::CurrentState() const {
  // The function returns a reference, so the "no state" answer needs a string that outlives the
  // call.
  static const std::string kNone;
  return current_ >= 0 && size_t(current_) < states.size() ? states[size_t(current_)].name : kNone;
}

// Counts whole passes and does not wrap: 3 s into a looping clip of 2 s gives 1.5. A state without
// a clip, or with one of length 0, counts as finished (1) as soon as any time has passed, which
// also avoids dividing by zero.
float Animator::NormalizedTime() const {
  if (current_ < 0 || size_t(current_) >= states.size()) return 0;
  const AnimatorState& s = states[size_t(current_)];
  if (!s.hasClip || s.clip.length <= 0) return time_ > 0 ? 1.f : 0.f;
  return time_ / s.clip.length;
}

// `state` must be a valid index; it is not checked here, and each caller makes sure of it.
void Animator::Enter(int state) {
  current_ = state;
  time_ = 0;
  // Events are not fired here. The flag makes the next Update start its event range below 0, so
  // that events at time 0 still fire.
  fresh_ = true;
  const AnimatorState& s = states[size_t(state)];
  // The first pose shows at once, not a frame late.
  if (s.hasClip && gameObject()) s.clip.Apply(*gameObject(), 0);
}

// Each enabling starts afresh: parameters return to their defaults, pending triggers included, and
// the first state is entered again. A defaultState that cannot be found falls back to state 0.
void Animator::OnEnable() {
  for (auto& p : parameters) p.value = p.defaultValue;
  current_ = -1;
  if (states.empty()) return;
  int first = defaultState.empty() ? 0 : FindState(defaultState);
  Enter(first < 0 ? 0 : first);
}

// True when the source fits, the exit time (if there is one) has been reached, and every condition
// holds.
bool Animator::Matches(const AnimatorTransition& t) const {
  const std::string& now = CurrentState();
  if (t.from == "any") {
    if (t.to == now) return false;  // "any" never restarts the state it is in
  } else if (t.from != now) {
    return false;
  }
  // Since normalized time keeps growing in a loop, an exitTime of 2 on a looping clip waits for
  // two full passes.
  if (t.exitTime >= 0 && NormalizedTime() < t.exitTime) return false;
  for (auto& c : t.conditions) {
    int i = FindParameter(c.param);
    // An unknown parameter must fail the match: Update indexes `parameters` with the same lookup,
    // unchecked, once a transition has matched.
    if (i < 0) return false;
    const AnimatorParameter& p = parameters[size_t(i)];
    bool want = p.type == AnimatorParameter::Type::Trigger ? true : c.value;
    if (p.value != want) return false;
  }
  return true;
}

void Animator::Update() {
  if (states.empty()) return;
  // Starts over when there is no valid current state, for instance if the list of states has
  // become shorter.
  if (current_ < 0 || size_t(current_) >= states.size()) OnEnable();
  int playing = current_;
  const AnimatorState& s = states[size_t(playing)];
  // On the first update after Enter the range runs from -1, so with a step of 0.02 s it covers
  // (-1, 0.02] and includes time 0. The next one covers (0.02, 0.04], without gap or overlap.
  float from = fresh_ ? -1.f : time_;
  time_ += float(engine().DeltaTime()) * s.speed;
  fresh_ = false;
  if (s.hasClip) {
    // The pose comes before the events, so operations called by an event find the object already
    // posed for this frame. Only the pose uses wrapped time; the events need the running total to
    // tell passes apart.
    s.clip.Apply(*gameObject(), s.clip.LocalTime(time_));
    s.clip.FireEventsBetween(from, time_, s.clip.loop, *this);
  }
  // An event may have switched the state or stopped the animator.
  if (current_ != playing || !IsActiveAndEnabled()) return;
  // List order is priority: the first transition that matches is taken and the loop ends, so an
  // earlier entry wins over a later one whose conditions also hold.
  for (const AnimatorTransition& t : transitions) {
    if (!Matches(t)) continue;
    int next = FindState(t.to);
    if (next < 0) {
      Report("a transition leads to no state \"" + t.to + "\"");
      continue;
    }
    // Taking a transition uses up the triggers it names and no others. If "jump" and "wave" are
    // both set and the transition tests only "jump", "wave" stays set for a later frame. Bools
    // keep their value. A transition without a destination is skipped above, before it can use up
    // anything.
    for (auto& c : t.conditions) {
      int i = FindParameter(c.param);
      if (parameters[size_t(i)].type == AnimatorParameter::Type::Trigger)
        parameters[size_t(i)].value = false;
    }
    Enter(next);
    break;
  }
}

}  // namespace alefba
