/*
 * Reads keyframed clips from JSON and plays them onto an object and its descendants.
 * ReadAnimationClip checks the data and leaves keys in time order and events sorted by time, which
 * the key searches and the firing order depend on. A player keeps the elapsed time itself, since
 * the clip holds no playback state. It turns that time into clip time with LocalTime, hands it to
 * Apply for the pose, and gives FireEventsBetween the unwrapped range, because passes of a loop
 * can only be counted there.
 */
#include "engine/anim/animation_clip.h"

#include <algorithm>
#include <cmath>
#include <functional>

#include "engine/core/engine.h"

namespace alefba {

namespace {

// The names accepted in a track's "property", also offered as suggestions for a misspelt one. A
// new property needs an entry here, a case in Apply, and a mention in the message for a missing
// "property", which spells the names out by hand.
const std::vector<std::pair<std::string, AnimationClip::Property>> kProperties = {
    {"x", AnimationClip::Property::X},
    {"y", AnimationClip::Property::Y},
    {"rotation", AnimationClip::Property::Rotation},
    {"scaleX", AnimationClip::Property::ScaleX},
    {"scaleY", AnimationClip::Property::ScaleY},
    {"scale", AnimationClip::Property::Scale},
    {"alpha", AnimationClip::Property::Alpha},
    {"active", AnimationClip::Property::Active},
    {"fill", AnimationClip::Property::Fill},
};

// Gives a suffix to append to an error message, empty when NearestName finds nothing, so callers
// can add it without testing.
std::string Suggest(const std::string& word, const std::vector<std::string>& names) {
  std::string near = NearestName(word, names);
  return near.empty() ? "" : " (did you mean \"" + near + "\"?)";
}

// For error messages: target "Arm" under an owner at "Root" reads "Arm" below "Root", while an
// empty target reads as the owner's own path.
std::string TargetName(const GameObject& owner, const std::string& target) {
  return target.empty() ? "\"" + owner.Path() + "\""
                        : "\"" + target + "\" below \"" + owner.Path() + "\"";
}

// The reader's load-time test. It asks the same FindOp question that CallOnAll and Fire ask at run
// time, so a clip that passes names operations those two can find on the object as it was loaded.
bool HasOp(const GameObject& o, std::string_view op) {
  for (auto& c : o.Components())
    if (c->type().FindOp(op)) return true;
  return false;
}

// The receivers are gathered before the first call, so an operation that adds a component does not
// change the list while it is being walked.
void CallOnAll(GameObject& o, const char* op, float v) {
  std::vector<Component*> comps;
  for (auto& c : o.Components())
    if (c->type().FindOp(op)) comps.push_back(c.get());
  for (Component* c : comps) c->Call(op, Arg{v});
}

}  // namespace

// Between two keys the value is mixed in proportion to time: with keys (0, 0), (0.5, 30), (1, 0),
// t = 0.25 lies halfway through the first span and gives 15. No keys gives 0.
float AnimationClip::Track::Sample(float t) const {
  if (keys.empty()) return 0;
  if (t <= keys.front().time) return keys.front().value;
  if (t >= keys.back().time) return keys.back().value;
  // upper_bound finds the first key strictly later than t. The two clamps above have already dealt
  // with both ends, so it is neither the first key nor end(), and hi - 1 exists. With two keys at
  // 0.5, sampling at 0.5 starts from the second of them, which makes a jump.
  auto hi = std::upper_bound(keys.begin(), keys.end(), t,
                             [](float v, const Key& k) { return v < k.time; });
  auto lo = hi - 1;
  float span = hi->time - lo->time;
  if (span <= 0) return hi->value;
  return lo->value + (hi->value - lo->value) * ((t - lo->time) / span);
}

// With keys (0, 1) and (0.5, 0), t = 0.49 still gives 1 and t = 0.5 gives 0. A time before the
// first key takes that key's value, as there is nothing earlier to hold.
float AnimationClip::Track::SampleStep(float t) const {
  if (keys.empty()) return 0;
  auto after = std::upper_bound(keys.begin(), keys.end(), t,
                                [](float v, const Key& k) { return v < k.time; });
  return after == keys.begin() ? keys.front().value : (after - 1)->value;
}

// With length 1, an elapsed 2.5 becomes 0.5 when looping and 1 when not. An exact multiple such as
// 2.0 wraps to 0, so a loop shows its first pose there, not its last. A looping clip of length 0
// skips fmod, which would give NaN, and falls to the clamp, which gives 0.
float AnimationClip::LocalTime(float elapsed, bool looping) const {
  if (elapsed <= 0) return 0;
  if (looping && length > 0) return std::fmod(elapsed, length);
  return std::min(elapsed, length);
}

// Expects t already brought into the clip by LocalTime. Tracks are applied in list order and
// overwrite each other: a "scaleX" track after a "scale" track on the same target changes only x,
// but placed before it is lost.
void AnimationClip::Apply(GameObject& owner, float t) const {
  for (const Track& track : tracks) {
    // Looked up each time: a bone destroyed by code simply stops being posed.
    GameObject* o = track.target.empty() ? &owner : owner.FindPath(track.target);
    if (!o) continue;
    float v = track.property == Property::Active ? track.SampleStep(t) : track.Sample(t);
    Transform& tr = o->transform;
    switch (track.property) {
      case Property::X:
        tr.position.x = v;
        break;
      case Property::Y:
        tr.position.y = v;
        break;
      case Property::Rotation:
        tr.rotation = v;
        break;
      case Property::ScaleX:
        tr.scale.x = v;
        break;
      case Property::ScaleY:
        tr.scale.y = v;
        break;
      case Property::Scale:
        tr.scale = {v, v};
        break;
      case Property::Alpha:
        CallOnAll(*o, "SetAlpha", v);
        break;
      case Property::Fill:
        CallOnAll(*o, "SetFill", v);
        break;
      case Property::Active:
        // Booleans in the file were read as 1 and 0, so true switches the object on and false off.
        o->SetActive(v >= 0.5f);
        break;
    }
  }
}

namespace {
// Calls one event's operation on the components of the owner's object that have it. The
// pending-destroy test matters within a batch: an earlier event of the same frame may have marked
// the object. Finding no receiver is an error even though loading checked for one, since
// components can change afterwards.
void Fire(const AnimationClip::Event& e, Component& owner) {
  GameObject* o = owner.gameObject();
  if (!o || o->PendingDestroy()) return;
  std::vector<Component*> comps;
  for (auto& c : o->Components())
    if (c->type().FindOp(e.call)) comps.push_back(c.get());
  if (comps.empty() && owner.scene())
    owner.engine().Error("animation event \"" + e.call + "\": no component of \"" + o->Path() +
                         "\" has that operation");
  for (Component* c : comps) c->Call(e.call, e.arg);
}
}  // namespace

// The range is open at `from` and closed at `to`, so consecutive frames neither skip nor repeat an
// event: one at 0.5 fires in the frame 0.4 to 0.5, not in 0.5 to 0.6.
void AnimationClip::FireEvents(float from, float to, Component& owner) const {
  for (const Event& e : events)
    if (e.time > from && e.time <= to) Fire(e, owner);
}

void AnimationClip::FireEventsBetween(float from, float to, bool looping, Component& owner) const {
  // Time that stands still or runs backwards fires nothing. The negated comparison also catches
  // NaN.
  if (events.empty() || !(to > from)) return;
  // A loop shorter than the minimum is handled as a single pass, which also keeps a zero length
  // out of the division below.
  if (!looping || !(length >= AnimationClip::kMinLoopWithEvents))
    return FireEvents(from, to, owner);
  // A looping event at clip time t happens at t, t + length, t + 2 length, ... since the start.
  struct Due {
    // `when` is seconds since the start, not clip time, so occurrences from different passes can
    // be sorted together.
    float when;
    long pass;
    const Event* event;
  };
  std::vector<Due> due;
  // In doubles, and the pass found by division: counting passes one by one never ends when a
  // pass is far below the precision of the time.
  const double len = length;
  // Finds the first occurrence of each event after `from`, then collects them up to `to`. With
  // length 1, an event at 0.25 and a frame from 0.9 to 2.3, the division gives pass 0; 0.25 is not
  // after 0.9, so k moves to 1, and 1.25 and 2.25 are collected.
  for (const Event& e : events) {
    long k = from < 0 ? 0 : std::max(0L, long(std::floor((double(from) - e.time) / len)));
    // The division lands on the last occurrence at or before `from`, so normally one step up is
    // enough. The guard bounds the steps where rounding asks for more.
    for (int guard = 0; from >= 0 && guard < 4 && double(k) * len + e.time <= from; ++guard) ++k;
    // A frame that spans many passes of a short clip fires a bounded number of them.
    for (int n = 0; n < 64 && double(k) * len + e.time <= to; ++k, ++n)
      due.push_back({float(double(k) * len + e.time), k, &e});
  }
  // The end of one pass comes before the start of the next, at the same instant.
  std::stable_sort(due.begin(), due.end(), [](const Due& a, const Due& b) {
    // With length 1, an event at 1 in pass 0 and one at 0 in pass 1 both fall at 1 s, and the pass
    // number decides. Events equal in both keep the clip's order through the stable sort.
    return a.when != b.when ? a.when < b.when : a.pass < b.pass;
  });
  for (const Due& d : due) Fire(*d.event, owner);
}

GameObject* LoadingObject(LoadContext& ctx) { return ctx.object; }

// Stops at the first problem it reports, leaving `out` filled only as far as it had got, so a clip
// is usable only if no error was added.
void ReadAnimationClip(const nlohmann::json& j, AnimationClip& out, LoadContext& ctx,
                       const std::vector<std::string>& extraKeys) {
  using json = nlohmann::json;
  out = AnimationClip{};
  if (!j.is_object())
    return ctx.Error(
        "a clip is {\"length\": seconds, \"loop\": true, \"tracks\": [...], \"events\": [...]}");
  std::vector<std::string> keys = {"length", "loop", "tracks", "events"};
  keys.insert(keys.end(), extraKeys.begin(), extraKeys.end());
  for (auto& [k, v] : j.items())
    if (std::find(keys.begin(), keys.end(), k) == keys.end())
      return ctx.Error("a clip has no key \"" + k + "\"" + Suggest(k, keys));

  GameObject* owner = LoadingObject(ctx);
  bool haveLength = j.contains("length");
  if (haveLength) {
    if (!j["length"].is_number())
      return ctx.Error("a clip's \"length\" is a number of seconds, 0 or more");
    double length = 0;
    if (!ctx.Number(j["length"], 0, AnimationClip::kMaxClipSeconds, false, length)) return;
    out.length = float(length);
  }
  if (j.contains("loop")) {
    if (!j["loop"].is_boolean()) return ctx.Error("a clip's \"loop\" is true or false");
    out.loop = j["loop"].get<bool>();
  }
  // The latest key or event time seen so far; it becomes the length when the file gives none.
  float latest = 0;

  const json none = json::array();
  const json& tracks = j.contains("tracks") ? j["tracks"] : none;
  if (!tracks.is_array()) return ctx.Error("a clip's \"tracks\" is a list");
  std::vector<std::string> propertyNames;
  for (auto& [n, p] : kProperties) propertyNames.push_back(n);
  for (size_t i = 0; i < tracks.size(); ++i) {
    const json& t = tracks[i];
    std::string where = "track " + std::to_string(i + 1) + ": ";
    if (!t.is_object())
      return ctx.Error(
          where +
          "a track is {\"target\": path, \"property\": name, \"keys\": [[time, value], ...]}");
    for (auto& [k, v] : t.items())
      if (k != "target" && k != "property" && k != "keys")
        return ctx.Error(where + "no key \"" + k + "\"" +
                         Suggest(k, {"target", "property", "keys"}));
    AnimationClip::Track track;
    if (t.contains("target")) {
      if (!t["target"].is_string())
        return ctx.Error(where +
                         "\"target\" is a path such as \"Arm/Hand\" (\"\" for this object)");
      track.target = t["target"].get<std::string>();
    }
    if (!t.contains("property") || !t["property"].is_string())
      return ctx.Error(
          where +
          "\"property\" is one of x, y, rotation, scaleX, scaleY, scale, alpha, active, fill");
    std::string prop = t["property"].get<std::string>();
    auto p = std::find_if(kProperties.begin(), kProperties.end(),
                          [&](auto& e) { return e.first == prop; });
    if (p == kProperties.end())
      return ctx.Error(where + "no property \"" + prop + "\"" + Suggest(prop, propertyNames));
    track.property = p->second;
    if (!t.contains("keys") || !t["keys"].is_array() || t["keys"].empty())
      return ctx.Error(where + "\"keys\" is a list of [time, value], at least one");
    for (const json& k : t["keys"]) {
      // true and false are accepted as values for any property, not just "active", and become 1
      // and 0.
      bool ok = k.is_array() && k.size() == 2 && k[0].is_number() &&
                (k[1].is_number() || k[1].is_boolean());
      if (!ok) return ctx.Error(where + "each key is [time, value], e.g. [0.5, 1]");
      if (k[0].get<double>() < 0) return ctx.Error(where + "key times start at 0");
      double time = 0, value = 0;
      if (!ctx.Number(k[0], 0, AnimationClip::kMaxClipSeconds, false, time)) return;
      if (k[1].is_boolean())
        value = k[1].get<bool>() ? 1 : 0;
      else if (!ctx.Number(k[1], value))
        return;
      if (!track.keys.empty() && time < track.keys.back().time)
        return ctx.Error(where + "keys go in time order (" + std::to_string(time) +
                         " comes after " + std::to_string(track.keys.back().time) + ")");
      track.keys.push_back({float(time), float(value)});
      latest = std::max(latest, float(time));
    }
    // Paths and operations can only be checked against a real object; without an owner these
    // checks are skipped.
    if (owner) {
      GameObject* target = track.target.empty() ? owner : owner->FindPath(track.target);
      if (!target) {
        std::vector<std::string> below;
        // Collects the path of each descendant, such as "Arm" and "Arm/Hand", so that a mistyped
        // target can be matched against whole paths.
        std::function<void(GameObject&, const std::string&)> walk = [&](GameObject& o,
                                                                        const std::string& prefix) {
          for (auto& c : o.Children()) {
            below.push_back(prefix + c->name);
            walk(*c, prefix + c->name + "/");
          }
        };
        walk(*owner, "");
        return ctx.Error(where + "no object " + TargetName(*owner, track.target) +
                         Suggest(track.target, below));
      }
      const char* op = track.property == AnimationClip::Property::Alpha  ? "SetAlpha"
                       : track.property == AnimationClip::Property::Fill ? "SetFill"
                                                                         : nullptr;
      if (op && !HasOp(*target, op))
        return ctx.Error(where + "object " + TargetName(*owner, track.target) +
                         " has no component with " + op + " (a Sprite or Text) for \"" + prop +
                         "\"");
    }
    out.tracks.push_back(std::move(track));
  }

  const json& events = j.contains("events") ? j["events"] : none;
  if (!events.is_array()) return ctx.Error("a clip's \"events\" is a list");
  for (size_t i = 0; i < events.size(); ++i) {
    const json& e = events[i];
    std::string where = "event " + std::to_string(i + 1) + ": ";
    if (!e.is_object() || !e.contains("time") || !e["time"].is_number() || !e.contains("call") ||
        !e["call"].is_string())
      return ctx.Error(where +
                       "an event is {\"time\": seconds, \"call\": operation, \"arg\": optional}");
    for (auto& [k, v] : e.items())
      if (k != "time" && k != "call" && k != "arg")
        return ctx.Error(where + "no key \"" + k + "\"" + Suggest(k, {"time", "call", "arg"}));
    AnimationClip::Event ev;
    if (e["time"].get<double>() < 0) return ctx.Error(where + "\"time\" is 0 or more");
    double time = 0;
    if (!ctx.Number(e["time"], 0, AnimationClip::kMaxClipSeconds, false, time)) return;
    ev.time = float(time);
    ev.call = e["call"].get<std::string>();
    if (e.contains("arg") && !ctx.ReadArg(e["arg"], ev.arg)) return;
    // Events go to the owner's own components, never to a track's target, so only the owner is
    // searched.
    if (owner && !HasOp(*owner, ev.call)) {
      std::vector<std::string> ops;
      for (auto& c : owner->Components())
        for (auto& op : c->type().ops) ops.push_back(op.name);
      return ctx.Error(where + "no component of \"" + owner->Path() + "\" has an operation \"" +
                       ev.call + "\"" + Suggest(ev.call, ops));
    }
    latest = std::max(latest, ev.time);
    out.events.push_back(std::move(ev));
  }
  // Events may stand in any order in the file. Those with equal times keep their file order, which
  // is then their firing order.
  std::stable_sort(
      out.events.begin(), out.events.end(),
      [](const AnimationClip::Event& a, const AnimationClip::Event& b) { return a.time < b.time; });

  // With the last key at 0.5 and an event at 0.75 the length becomes 0.75. This must come before
  // the two checks below, which compare against the final length.
  if (!haveLength) out.length = latest;
  // A shorter looping clip would fire its events thousands of times a frame.
  if (out.loop && !out.events.empty() && out.length < AnimationClip::kMinLoopWithEvents)
    return ctx.Error("a looping clip with events lasts at least " +
                     std::to_string(AnimationClip::kMinLoopWithEvents) + " s (this one " +
                     std::to_string(out.length) + " s); lengthen it or drop \"loop\"");
  // Only a length given in the file can fail here, since the derived one is at least as late as
  // every event.
  for (auto& ev : out.events)
    if (ev.time > out.length)
      return ctx.Error("event \"" + ev.call + "\" at " + std::to_string(ev.time) +
                       " s comes after the clip's end (" + std::to_string(out.length) + " s)");
}

}  // namespace alefba
