/*
 * Holds the registry of component kinds and the parts of a component that depend on its owner,
 * scene and engine. Operations called by name are looked up in the kind's TypeInfo, and their
 * failures become error lines on the engine. A component outside a scene has no engine, so the
 * code tests scene() before it reports.
 */
#include "engine/core/component.h"

#include <algorithm>
#include <climits>
#include <cmath>

#include "engine/core/engine.h"
#include "engine/core/object.h"
#include "engine/core/scene.h"

namespace alefba {

std::string ArgToString(const Arg& arg) {
  struct V {
    std::string operator()(std::monostate) const { return "no argument"; }
    std::string operator()(bool b) const { return b ? "true" : "false"; }
    std::string operator()(int i) const { return std::to_string(i); }
    std::string operator()(float f) const { return std::to_string(f); }
    std::string operator()(const std::string& s) const { return "\"" + s + "\""; }
  };
  return std::visit(V{}, arg);
}

// An integer that fits becomes an int and other numbers become a float: 3 gives int 3, while
// 3000000000 is above INT_MAX and gives a float. Null, arrays and objects give no argument.
Arg ArgFromJson(const nlohmann::json& j) {
  if (j.is_boolean()) return j.get<bool>();
  // Numbers beyond what an int or a float holds are no argument rather than undefined behaviour.
  if (j.is_number()) {
    double v = j.get<double>();
    if (!std::isfinite(v) || std::fabs(v) > 3.0e38) return std::monostate{};
    if (j.is_number_integer() && v >= INT_MIN && v <= INT_MAX) return int(v);
    return float(v);
  }
  if (j.is_string()) return j.get<std::string>();
  return std::monostate{};
}

const FieldInfo* TypeInfo::FindField(std::string_view n) const {
  for (auto& f : fields)
    if (f.name == n) return &f;
  return nullptr;
}

const OpInfo* TypeInfo::FindOp(std::string_view n) const {
  for (auto& o : ops)
    if (o.name == n) return &o;
  return nullptr;
}

TypeRegistry& TypeRegistry::Get() {
  // Built on first use, so kinds can register during static initialization whatever the order of
  // their source files.
  static TypeRegistry registry;
  return registry;
}

// The raw pointer in `byName_` stays valid when `types_` grows, because the vector moves the
// unique_ptr and not the TypeInfo. If a name is added twice, Find returns the first.
void TypeRegistry::Add(std::unique_ptr<TypeInfo> info, std::vector<std::string> aliases) {
  const TypeInfo* t = info.get();
  byName_.push_back({t->name, t});
  for (auto& a : aliases) byName_.push_back({a, t});
  types_.push_back(std::move(info));
}

const TypeInfo* TypeRegistry::Find(std::string_view name) const {
  for (auto& [n, t] : byName_)
    if (n == name) return t;
  return nullptr;
}

const TypeInfo* TypeRegistry::Find(std::type_index type) const {
  for (auto& t : types_)
    if (t->cppType == type) return t.get();
  return nullptr;
}

std::vector<std::string> TypeRegistry::Names() const {
  std::vector<std::string> out;
  for (auto& [n, t] : byName_) out.push_back(n);
  return out;
}

// Edit distance kept in two rows, ignoring ASCII case. "idel" against "idle" costs 2, as a swap of
// letters counts as two replacements; the limit for a short word is 3, so "idle" is suggested. On
// a tie the earlier candidate wins.
std::string NearestName(std::string_view word, const std::vector<std::string>& candidates) {
  auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c; };
  auto distance = [&](std::string_view a, std::string_view b) {
    std::vector<size_t> prev(b.size() + 1), cur(b.size() + 1);
    for (size_t j = 0; j <= b.size(); ++j) prev[j] = j;
    for (size_t i = 1; i <= a.size(); ++i) {
      cur[0] = i;
      for (size_t j = 1; j <= b.size(); ++j) {
        size_t cost = lower(a[i - 1]) == lower(b[j - 1]) ? 0 : 1;
        cur[j] = std::min({prev[j] + 1, cur[j - 1] + 1, prev[j - 1] + cost});
      }
      // The finished row becomes `prev`, which is why the result is read from `prev` after the
      // loop.
      std::swap(prev, cur);
    }
    return prev[b.size()];
  };
  std::string best;
  size_t bestD = SIZE_MAX;
  for (auto& c : candidates) {
    size_t d = distance(word, c);
    if (d < bestD) bestD = d, best = c;
  }
  // Too far to be a slip of the keyboard: no suggestion.
  if (best.empty() || bestD > std::max<size_t>(3, word.size() / 2)) return "";
  return best;
}

// `id_` stays 0 until the engine registers the component, so one that was never registered skips
// Unregister.
Component::~Component() {
  if (Referred()) EndLife(Describe());
  if (id_ && owner_ && owner_->GetScene()) owner_->GetScene()->GetEngine().Unregister(this);
}

std::string Component::Describe() const {
  return (type_ ? type_->name : std::string("component")) + " of \"" +
         (owner_ ? owner_->Path() : "") + "\"";
}

void ReportMissing(const Component& c, const char* phase, const MissingReference& e) {
  if (c.scene()) c.engine().Error(c.Describe() + ", " + phase + ": " + e.what());
}

namespace detail {
void ThrowMissing(const Lifeline* life, const char* kind) {
  if (!life) throw MissingReference(std::string("a reference to ") + kind + " that was never set");
  throw MissingReference("a reference to " + life->name + ", which is gone");
}
const char* RefKindName(const GameObject*) { return "an object"; }
const char* RefKindName(const Component*) { return "a component"; }
}  // namespace detail

Scene* Component::scene() const { return owner_ ? owner_->GetScene() : nullptr; }

// Needs an owner that is in a scene; call scene() first where that is not certain.
Engine& Component::engine() const { return owner_->GetScene()->GetEngine(); }

// Outside an active object in a running scene only the flag changes. ObjectActivated reads it
// later and makes the Awake and OnEnable calls then.
void Component::SetEnabled(bool on) {
  if (enabled_ == on) return;
  enabled_ = on;
  if (!owner_ || !owner_->ActiveInHierarchy() || !scene() || !scene()->running) return;
  if (on) {
    if (!awoken_) {
      // Set before the call, so an Awake that switches its own component off and on does not run a
      // second time.
      awoken_ = true;
      Guarded(*this, "Awake", [&] { Awake(); });
    }
    Guarded(*this, "OnEnable", [&] { OnEnable(); });
  } else {
    Guarded(*this, "OnDisable", [&] { OnDisable(); });
  }
}

bool Component::IsActiveAndEnabled() const {
  return enabled_ && owner_ && owner_->ActiveInHierarchy();
}

// False covers an unknown operation, an argument that does not fit and a missing reference met
// during the call. Other exceptions pass through to the caller.
bool Component::Call(std::string_view op, const Arg& arg) {
  const OpInfo* info = type_ ? type_->FindOp(op) : nullptr;
  if (!info) {
    if (scene())
      engine().Error("no operation \"" + std::string(op) + "\" on " + (type_ ? type_->name : "?") +
                     " of \"" + owner_->Path() + "\"");
    return false;
  }
  std::string error;
  bool ok = false;
  try {
    ok = info->call(*this, arg, &error);
  } catch (const MissingReference& e) {
    ReportMissing(*this, std::string(op).c_str(), e);
    return false;
  }
  if (!ok) {
    if (scene()) engine().Error(error + " (on \"" + owner_->Path() + "\")");
    return false;
  }
  return true;
}

}  // namespace alefba
