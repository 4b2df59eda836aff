/*
 * Turns values from a scene's JSON into typed fields, and later carries out the reactions read
 * that way. The readers take their objects, templates and assets from one LoadContext and add
 * problems to its error list rather than throwing, so loading can go on and report several
 * mistakes together. A reaction is resolved and its operation name checked while loading, then
 * looked up again by name when it runs, since its target may have gone or changed by then.
 * Arguments keep the type they were read with until ArgTo converts them for the operation that
 * receives them.
 */
#include "engine/scenes/declare.h"

#include <cmath>
#include <cstdio>

#include "engine/core/engine.h"
#include "engine/core/scene.h"

namespace alefba {

// Records the problem and returns, so a caller must itself stop or skip the bad value. The place
// comes from the context's current file, object and field, which have to be up to date before a
// reader runs; an empty field name is left out.
void LoadContext::Error(const std::string& message) {
  std::string where = "\"" + file + "\", object \"" + objectPath + "\"";
  if (!fieldName.empty()) where += ", field \"" + fieldName + "\"";
  errors.push_back(where + ": " + message);
}

namespace {
// Keeps limits readable in messages: 2048.0 prints as "2048" and 0.5 as "0.5", without the
// trailing zeros of std::to_string.
std::string ShortNumber(double v) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.10g", v);
  return buf;
}
}  // namespace

// Both limits are inclusive, and `out` is written only on success. `whole` tests the value, not
// how it is spelled: with limits 0 to 10, 2.0 passes and 2.5 is refused.
bool LoadContext::Number(const nlohmann::json& j, double lo, double hi, bool whole, double& out) {
  if (!j.is_number()) {
    Error(whole ? "expects a whole number" : "expects a number");
    return false;
  }
  double v = j.get<double>();
  bool fits = std::isfinite(v) && v >= lo && v <= hi && (!whole || v == std::floor(v));
  if (!fits) {
    Error(std::string(whole ? "expects a whole number" : "expects a number") + " from " +
          ShortNumber(lo) + " to " + ShortNumber(hi) + ", not " + j.dump());
    return false;
  }
  out = v;
  return true;
}

bool LoadContext::ReadArg(const nlohmann::json& j, Arg& out) {
  if (j.is_number()) {
    double v = 0;
    if (!Number(j, -kSceneNumberLimit, kSceneNumberLimit, false, v)) return false;
    // The spelling in the JSON picks the type: 3 is kept as an int, 3.0 as a float. This matters
    // later, because the ArgTo for bool takes an int but not a float.
    if (j.is_number_integer())
      out = int(v);
    else
      out = float(v);
    return true;
  }
  if (j.is_boolean() || j.is_string() || j.is_null()) {
    out = ArgFromJson(j);
    return true;
  }
  Error("an \"arg\" is one number, text or true/false");
  return false;
}

// Looks under the local root first, so a path there wins over the same path in the whole scene. A
// failed lookup has already recorded its error, so callers only need to skip the item on nullptr.
GameObject* LoadContext::Resolve(const std::string& path) {
  if (path.empty()) {
    Error("an empty object path; name an object such as \"Canvas/Panel\"");
    return nullptr;
  }
  if (localRoot) {
    if (path == localRoot->name) return localRoot;
    if (auto* o = localRoot->FindPath(path)) return o;
  }
  if (sceneRoot)
    if (auto* o = sceneRoot->FindPath(path)) return o;
  // Suggest the nearest full path the scene has.
  std::vector<std::string> paths;
  // A std::function, because the lambda has to call itself by name. The root itself is not listed,
  // only what lies below it.
  std::function<void(GameObject*)> walk = [&](GameObject* o) {
    for (auto& c : o->Children()) {
      paths.push_back(c->Path());
      walk(c.get());
    }
  };
  if (sceneRoot) walk(sceneRoot);
  std::string near = NearestName(path, paths);
  Error("no object at path \"" + path + "\"" +
        (near.empty() ? "" : " (did you mean \"" + near + "\"?)"));
  return nullptr;
}

bool LoadContext::HasTemplate(const std::string& name) const {
  return templates && templates->count(name);
}

// Runs the list in order, and a reaction that fails is reported without stopping those after it.
// The four object operations are tested first, so a component operation of the same name is never
// reached from here.
void Reactions::Run(Engine& engine) const {
  for (const Reaction& r : list) {
    GameObject* t = r.target.Get();
    if (!t || t->PendingDestroy()) {
      engine.Error("reaction \"" + r.call + "\" on \"" + r.path + "\": that object is gone");
      continue;
    }
    if (r.call == "show") {
      t->SetActive(true);
      continue;
    }
    if (r.call == "hide") {
      t->SetActive(false);
      continue;
    }
    if (r.call == "destroy") {
      t->Destroy();
      continue;
    }
    if (r.call == "SetActive") {
      // ArgTo leaves `on` alone when it can't convert, so an argument such as text activates the
      // object.
      bool on = true;
      detail::ArgTo(r.arg, on);
      t->SetActive(on);
      continue;
    }
    bool called = false;
    // Copy: an operation may add components.
    std::vector<Component*> comps;
    for (auto& c : t->Components()) comps.push_back(c.get());
    // Only the first component that has the operation gets the call, even if others have one of
    // the same name.
    for (Component* c : comps)
      if (c->type().FindOp(r.call)) {
        c->Call(r.call, r.arg);
        called = true;
        break;
      }
    if (!called)
      engine.Error("reaction \"" + r.call + "\": no such operation on \"" + t->Path() + "\"");
  }
}

// Names accepted while loading without asking any component. Keep it in step with the branches in
// Reactions::Run: a name found only here would load and then fail when run.
static const std::vector<std::string> kObjectOps = {"show", "hide", "destroy", "SetActive"};

// Replaces the old list once the value is known to be an array; anything else leaves the list as
// it was. A bad entry is reported and dropped while the good ones around it are kept in order.
void FieldCodec<Reactions>::Read(const nlohmann::json& j, Reactions& out, LoadContext& ctx) {
  if (!j.is_array()) return ctx.Error("expects a list of {\"target\": path, \"call\": operation}");
  out.list.clear();
  for (const auto& item : j) {
    if (!item.is_object() || !item.contains("target") || !item.contains("call") ||
        !item["target"].is_string() || !item["call"].is_string()) {
      ctx.Error(
          "each reaction is {\"target\": \"Path/To/Object\", \"call\": \"Operation\", \"arg\": "
          "optional}");
      continue;
    }
    Reaction r;
    r.call = item["call"].get<std::string>();
    if (item.contains("arg") && !ctx.ReadArg(item["arg"], r.arg)) continue;
    r.path = item["target"].get<std::string>();
    GameObject* target = ctx.Resolve(r.path);
    if (!target) continue;
    r.target = target;
    // The target's components are already built when fields are read, so the call can be checked.
    bool found = std::find(kObjectOps.begin(), kObjectOps.end(), r.call) != kObjectOps.end();
    // Gathers the object and component operations together, so a misspelt call can be matched
    // against everything this target accepts.
    std::vector<std::string> names = kObjectOps;
    for (auto& c : target->Components()) {
      if (c->type().FindOp(r.call)) found = true;
      for (auto& op : c->type().ops) names.push_back(op.name);
    }
    if (!found) {
      std::string near = NearestName(r.call, names);
      ctx.Error("object \"" + target->Path() + "\" has no operation \"" + r.call + "\"" +
                (near.empty() ? "" : " (did you mean \"" + near + "\"?)"));
      continue;
    }
    out.list.push_back(std::move(r));
  }
}

// JSON null is a valid way to say "no picture". A failed load also leaves the reference null, but
// records the library's message.
void FieldCodec<ImageRef>::Read(const nlohmann::json& j, ImageRef& out, LoadContext& ctx) {
  if (j.is_null()) return void(out = nullptr);
  if (!j.is_string()) return ctx.Error("expects an image file such as \"art/logo.svg\"");
  std::string error;
  out = ctx.assets ? ctx.assets->Image(j.get<std::string>(), &error) : nullptr;
  if (!out) ctx.Error(error);
}

void FieldCodec<SoundRef>::Read(const nlohmann::json& j, SoundRef& out, LoadContext& ctx) {
  if (j.is_null()) return void(out = nullptr);
  if (!j.is_string()) return ctx.Error("expects a sound file such as \"sounds/drop.ogg\"");
  std::string error;
  out = ctx.assets ? ctx.assets->Sound(j.get<std::string>(), &error) : nullptr;
  if (!out) ctx.Error(error);
}

// Stores just the name, once the scene is known to have such a template. Unlike pictures and
// sounds, null is refused, and `out` keeps its earlier value on any error.
void FieldCodec<TemplateRef>::Read(const nlohmann::json& j, TemplateRef& out, LoadContext& ctx) {
  if (!j.is_string()) return ctx.Error("expects the name of a template of this scene");
  std::string name = j.get<std::string>();
  if (!ctx.HasTemplate(name)) {
    std::vector<std::string> names;
    if (ctx.templates)
      for (auto& [n, t] : *ctx.templates) names.push_back(n);
    std::string near = NearestName(name, names);
    return ctx.Error("no template \"" + name + "\" in this scene" +
                     (near.empty() ? "" : " (did you mean \"" + near + "\"?)"));
  }
  out.name = name;
}

namespace detail {
// The ArgTo overloads return false and leave `out` untouched when the held type doesn't convert,
// so callers can set a default first.
bool ArgTo(const Arg& a, int& out) {
  if (auto* i = std::get_if<int>(&a)) return out = *i, true;
  if (auto* f = std::get_if<float>(&a))
    return std::fabs(*f) < 2.0e9f ? (out = int(*f), true) : false;
  if (auto* b = std::get_if<bool>(&a)) return out = *b ? 1 : 0, true;
  return false;
}
bool ArgTo(const Arg& a, float& out) {
  if (auto* f = std::get_if<float>(&a)) return out = *f, true;
  if (auto* i = std::get_if<int>(&a)) return out = float(*i), true;
  return false;
}
bool ArgTo(const Arg& a, bool& out) {
  if (auto* b = std::get_if<bool>(&a)) return out = *b, true;
  if (auto* i = std::get_if<int>(&a)) return out = *i != 0, true;
  return false;
}
// Text is taken only from text; numbers and true/false are not spelled out.
bool ArgTo(const Arg& a, std::string& out) {
  if (auto* s = std::get_if<std::string>(&a)) return out = *s, true;
  return false;
}
}  // namespace detail

}  // namespace alefba
