// Components and their declarations.
//
// Every component kind (engine parts such as Sprite or Collider, and the game's behaviours)
// declares its fields and named operations once, in a static Declare function. That one list
// loads scene files, serves reaction lists, delayed calls by name and animation events, and
// names the nearest valid field when a scene file misspells one.
#pragma once

#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <typeindex>
#include <variant>
#include <vector>

#include "engine/core/math.h"
#include "engine/core/ref.h"

namespace alefba {

class GameObject;
class Scene;
class Engine;
class Component;
class Collider;
class RenderContext;
class LoadContext;
struct TypeInfo;

// The argument of a named operation: none, or one scalar.
using Arg = std::variant<std::monostate, bool, int, float, std::string>;
std::string ArgToString(const Arg& arg);
Arg ArgFromJson(const nlohmann::json& j);

// Numbers in scene files stay within this unless their field declares a range of its own, so
// no value can overflow what it is stored in or what it is multiplied by.
inline constexpr double kSceneNumberLimit = 1e6;

// What a scene file may say about one field, declared once beside it.
struct FieldDoc {
  std::string name;
  std::function<std::string()> type;  // what the file gives, e.g. "number", "object path"
  std::string doc;                    // unit and caveat, one line
  bool required = false;              // a load without it fails
  bool text = false;                  // holds a text: a build setting reaches it as written
  double min = -kSceneNumberLimit, max = kSceneNumberLimit;  // every number in the value
};

struct FieldInfo : FieldDoc {
  std::function<void(Component&, const nlohmann::json&, LoadContext&)> load;
};

struct OpInfo {
  std::string name;
  // Calls the operation; returns false (with *error set) when the argument does not fit.
  std::function<bool(Component&, const Arg&, std::string* error)> call;
};

struct TypeInfo {
  std::string name;
  std::type_index cppType{typeid(void)};
  std::function<std::unique_ptr<Component>()> create;
  std::vector<FieldInfo> fields;
  std::vector<OpInfo> ops;
  const FieldInfo* FindField(std::string_view n) const;
  const OpInfo* FindOp(std::string_view n) const;
};

// All component kinds by name. Kinds register themselves at start-up (ALEFBA_COMPONENT).
class TypeRegistry {
 public:
  static TypeRegistry& Get();
  void Add(std::unique_ptr<TypeInfo> info, std::vector<std::string> aliases = {});
  const TypeInfo* Find(std::string_view name) const;
  const TypeInfo* Find(std::type_index type) const;
  std::vector<std::string> Names() const;

 private:
  std::vector<std::unique_ptr<TypeInfo>> types_;
  std::vector<std::pair<std::string, const TypeInfo*>> byName_;
};

// The nearest of `candidates` to `word` (edit distance), or "" when none is close.
std::string NearestName(std::string_view word, const std::vector<std::string>& candidates);

class Component : public Referable {
 public:
  virtual ~Component();

  GameObject* gameObject() const { return owner_; }
  Scene* scene() const;
  Engine& engine() const;
  const TypeInfo& type() const { return *type_; }
  // "Kind of \"Path/To/Object\"", for messages.
  std::string Describe() const;
  uint64_t id() const { return id_; }

  bool enabled() const { return enabled_; }
  void SetEnabled(bool on);
  // Enabled, and its object is active in the hierarchy.
  bool IsActiveAndEnabled() const;

  // Calls a declared operation by name; false (and an error line) when there is none.
  bool Call(std::string_view op, const Arg& arg = {});

  // --- Lifecycle, called by the engine (see engine.h for the order of a frame). ---
  // Once, when the component's object first becomes active in a running scene.
  virtual void Awake() {}
  virtual void OnEnable() {}
  virtual void OnDisable() {}
  // Once, before the component's first Update.
  virtual void Start() {}
  virtual void Update() {}
  virtual void FixedUpdate() {}
  virtual void LateUpdate() {}
  virtual void OnDestroy() {}
  // Pointer events on this object's collider (world) or rect (UI).
  virtual void OnPointerDown() {}
  virtual void OnPointerDrag() {}
  virtual void OnPointerUp() {}
  virtual void OnPointerUpAsButton() {}
  // Trigger overlaps, reported every physics step while they last.
  virtual void OnTriggerEnter(Collider& other) {}
  virtual void OnTriggerStay(Collider& other) {}
  virtual void OnTriggerExit(Collider& other) {}
  // Drawing, for components that draw; `order` sorts within a layer.
  virtual bool Draws() const { return false; }
  virtual void Draw(RenderContext& ctx) {}
  // Whether a pointer on this UI object's rect is caught (buttons, fields).
  virtual bool CatchesPointer() const { return false; }
  // A UI root (a canvas) starts a screen space of its own; its object's rect is this size.
  virtual bool IsUiRoot() const { return false; }
  virtual Vec2 UiRootSize() const { return {}; }
  // Checked once the scene file's fields are read: a non-empty answer fails the load with it
  // (say what is wrong and how to mend it).
  virtual std::string CheckFields() const { return ""; }

  // Engine bookkeeping.
  bool awoken_ = false;
  bool started_ = false;

 private:
  friend class GameObject;
  friend class TypeRegistry;
  friend class SceneBuilder;
  friend class Engine;
  GameObject* owner_ = nullptr;
  const TypeInfo* type_ = nullptr;
  uint64_t id_ = 0;
  bool enabled_ = true;
};

// Runs one call into `c` (a lifecycle call, `phase` names it): a reference to something gone
// that the call uses costs one error line, and the frame goes on.
void ReportMissing(const Component& c, const char* phase, const MissingReference& e);
template <class F>
void Guarded(Component& c, const char* phase, F&& call) {
  try {
    call();
  } catch (const MissingReference& e) {
    ReportMissing(c, phase, e);
  }
}

}  // namespace alefba
