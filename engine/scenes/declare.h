// How a component kind declares its fields and operations, and how field values are read.
//
//   void Fader::Declare(Declarer<Fader>& d) {
//     d.Field("speed", &Fader::speed).Field("target", &Fader::target).Op("FadeOut",
//     &Fader::FadeOut);
//   }
//   ALEFBA_COMPONENT(Fader, "Fader")
#pragma once

#include <algorithm>
#include <limits>
#include <map>
#include <type_traits>

#include "engine/core/component.h"
#include "engine/core/math.h"
#include "engine/core/object.h"
#include "engine/scenes/assets.h"

namespace alefba {

// A list of operations on scene objects, stored in scene files as
// [{"target": "WinPanel/Panel", "call": "show"}, {"target": "Timer", "call": "StopTimer", "arg":
// 3}].
struct Reaction {
  ObjectRef target;
  std::string path;  // as written, for messages once the target is gone
  std::string call;
  Arg arg;
};
struct Reactions {
  std::vector<Reaction> list;
  // Runs each reaction in order; an object that is gone or lacks the operation logs an error.
  void Run(Engine& engine) const;
  bool empty() const { return list.empty(); }
};

// What a field loader needs while a scene file is read: where it is, and how to resolve
// object paths and assets. Errors are collected and the load fails with the first one.
class LoadContext {
 public:
  std::string file;              // scene file, for messages
  std::string objectPath;        // object being read, for messages
  std::string fieldName;         // field being read, for messages
  GameObject* object = nullptr;  // the object whose fields are being read
  GameObject* sceneRoot = nullptr;
  GameObject* localRoot = nullptr;  // a template's root while a template is read
  AssetLibrary* assets = nullptr;
  const std::map<std::string, nlohmann::json>* templates = nullptr;
  std::vector<std::string> errors;
  // The range the numbers of the field being read must lie in.
  double min = -kSceneNumberLimit, max = kSceneNumberLimit;

  void Error(const std::string& message);
  // A finite number within [lo, hi] (and whole when `whole`), else an error; false on error.
  bool Number(const nlohmann::json& j, double lo, double hi, bool whole, double& out);
  bool Number(const nlohmann::json& j, double& out) { return Number(j, min, max, false, out); }
  // A reaction's or an event's "arg": a scalar, numbers checked like fields.
  bool ReadArg(const nlohmann::json& j, Arg& out);
  // Resolves "A/B/C" from the template root first (if any), then from the scene root.
  GameObject* Resolve(const std::string& path);
  bool HasTemplate(const std::string& name) const;
};

// A reference to a template of the scene file, instantiated with Engine::Instantiate.
struct TemplateRef {
  std::string name;
  bool empty() const { return name.empty(); }
};

template <class T, class = void>
struct FieldCodec;

template <class T>
struct FieldCodec<T, std::enable_if_t<std::is_arithmetic_v<T>>> {
  static void Read(const nlohmann::json& j, T& out, LoadContext& ctx) {
    if constexpr (std::is_same_v<T, bool>) {
      if (!j.is_boolean()) return ctx.Error("expects true or false");
      out = j.get<bool>();
    } else {
      // Checked as a double first: a value beyond T is undefined behaviour once converted.
      double lo = std::max(ctx.min, double(std::numeric_limits<T>::lowest()));
      double hi = std::min(ctx.max, double(std::numeric_limits<T>::max()));
      double v = 0;
      if (ctx.Number(j, lo, hi, std::is_integral_v<T>, v)) out = static_cast<T>(v);
    }
  }
};

template <>
struct FieldCodec<std::string> {
  static std::string TypeName() { return "text"; }
  static void Read(const nlohmann::json& j, std::string& out, LoadContext& ctx) {
    if (!j.is_string()) return ctx.Error("expects a text");
    out = j.get<std::string>();
  }
};

template <>
struct FieldCodec<Vec2> {
  static std::string TypeName() { return "[x, y]"; }
  static void Read(const nlohmann::json& j, Vec2& out, LoadContext& ctx) {
    if (!j.is_array() || j.size() != 2 || !j[0].is_number() || !j[1].is_number())
      return ctx.Error("expects [x, y]");
    double x = 0, y = 0;
    if (ctx.Number(j[0], x) && ctx.Number(j[1], y)) out = {float(x), float(y)};
  }
};

template <>
struct FieldCodec<Color> {
  static std::string TypeName() {
    return "colour: \"#rrggbb\", \"#rrggbbaa\" or [r, g, b, a] in 0..1";
  }
  static void Read(const nlohmann::json& j, Color& out, LoadContext& ctx) {
    if (j.is_string() && ParseColor(j.get<std::string>(), out)) return;
    if (j.is_array() && (j.size() == 3 || j.size() == 4)) {
      float v[4] = {1, 1, 1, 1};
      for (size_t i = 0; i < j.size(); ++i) {
        if (!j[i].is_number()) return ctx.Error("expects \"#rrggbb\" or [r, g, b, a]");
        double c = 0;
        if (!ctx.Number(j[i], 0, 1, false, c)) return;
        v[i] = float(c);
      }
      out = {v[0], v[1], v[2], v[3]};
      return;
    }
    ctx.Error("expects \"#rrggbb\", \"#rrggbbaa\" or [r, g, b, a] in 0..1");
  }
};

template <>
struct FieldCodec<Rect> {
  static std::string TypeName() { return "[x, y, width, height]"; }
  static void Read(const nlohmann::json& j, Rect& out, LoadContext& ctx) {
    if (!j.is_array() || j.size() != 4) return ctx.Error("expects [x, y, width, height]");
    double v[4];
    for (size_t i = 0; i < 4; ++i) {
      if (!j[i].is_number()) return ctx.Error("expects [x, y, width, height]");
      if (!ctx.Number(j[i], i < 2 ? ctx.min : 0, ctx.max, false, v[i])) return;
    }
    out = {float(v[0]), float(v[1]), float(v[2]), float(v[3])};
  }
};

// An object by its path in the scene ("Canvas/Panel"); reads null once the object is gone.
template <>
struct FieldCodec<ObjectRef> {
  static std::string TypeName() { return "object path"; }
  static void Read(const nlohmann::json& j, ObjectRef& out, LoadContext& ctx) {
    if (j.is_null()) return void(out = nullptr);
    if (!j.is_string()) return ctx.Error("expects an object path such as \"Canvas/Panel\"");
    out = ctx.Resolve(j.get<std::string>());
  }
};

// A component on another object, by that object's path; reads null once either is gone.
template <class T>
struct FieldCodec<Ref<T>, std::enable_if_t<std::is_base_of_v<Component, T>>> {
  static std::string TypeName() {
    const TypeInfo* t = TypeRegistry::Get().Find(std::type_index(typeid(T)));
    return "path of an object with a " + (t ? t->name : std::string("component"));
  }
  static void Read(const nlohmann::json& j, Ref<T>& out, LoadContext& ctx) {
    if (j.is_null()) return void(out = nullptr);
    if (!j.is_string()) return ctx.Error("expects an object path such as \"Canvas/Panel\"");
    GameObject* obj = ctx.Resolve(j.get<std::string>());
    if (!obj) return;
    out = obj->Get<T>();
    if (!out) {
      const TypeInfo* t = TypeRegistry::Get().Find(std::type_index(typeid(T)));
      ctx.Error("object \"" + j.get<std::string>() + "\" has no " + (t ? t->name : "such") +
                " component; add one to it or point the field at an object that has one");
    }
  }
};

// Raw pointers outlive what they point at: declare ObjectRef or Ref<Kind> fields instead.
template <class T>
struct FieldCodec<T*> {
  static_assert(sizeof(T) == 0,
                "declare object fields as ObjectRef and component fields as Ref<Kind>");
};

template <class T>
struct FieldCodec<std::vector<T>> {
  static std::string TypeName();
  static void Read(const nlohmann::json& j, std::vector<T>& out, LoadContext& ctx) {
    if (!j.is_array()) return ctx.Error("expects a list [...]");
    out.clear();
    for (const auto& item : j) {
      T v{};
      FieldCodec<T>::Read(item, v, ctx);
      out.push_back(std::move(v));
    }
  }
};

template <>
struct FieldCodec<Reactions> {
  static std::string TypeName() {
    return "reaction list [{\"target\": path, \"call\": operation, \"arg\": optional}]";
  }
  static void Read(const nlohmann::json& j, Reactions& out, LoadContext& ctx);
};
template <>
struct FieldCodec<ImageRef> {
  static std::string TypeName() { return "image file"; }
  static void Read(const nlohmann::json& j, ImageRef& out, LoadContext& ctx);
};
template <>
struct FieldCodec<SoundRef> {
  static std::string TypeName() { return "sound file"; }
  static void Read(const nlohmann::json& j, SoundRef& out, LoadContext& ctx);
};
template <>
struct FieldCodec<TemplateRef> {
  static std::string TypeName() { return "template name"; }
  static void Read(const nlohmann::json& j, TemplateRef& out, LoadContext& ctx);
};

namespace detail {
bool ArgTo(const Arg& a, int& out);
bool ArgTo(const Arg& a, float& out);
bool ArgTo(const Arg& a, bool& out);
bool ArgTo(const Arg& a, std::string& out);
}  // namespace detail

// How a field's value is written in a scene file, for --describe.
template <class F>
std::string FieldTypeName() {
  if constexpr (requires { FieldCodec<F>::TypeName(); })
    return FieldCodec<F>::TypeName();
  else if constexpr (std::is_same_v<F, bool>)
    return "true/false";
  else if constexpr (std::is_integral_v<F>)
    return "whole number";
  else if constexpr (std::is_floating_point_v<F>)
    return "number";
  else if constexpr (std::is_same_v<F, std::string>)
    return "text";
  else
    return "value";
}
template <class T>
std::string FieldCodec<std::vector<T>>::TypeName() {
  return "list of " + FieldTypeName<T>();
}

template <class T>
class Declarer {
 public:
  explicit Declarer(TypeInfo& info) : info_(info) {}

  template <class F>
  Declarer& Field(const std::string& name, F T::*member) {
    Add(
        name, [] { return FieldTypeName<F>(); },
        [member](Component& c, const nlohmann::json& j, LoadContext& ctx) {
          FieldCodec<F>::Read(j, static_cast<T&>(c).*member, ctx);
        });
    Last().text = std::is_same_v<F, std::string>;
    return *this;
  }

  // A field reached through an accessor (array elements, nested members).
  template <class Access>
  Declarer& FieldAt(const std::string& name, Access access) {
    using F = std::remove_reference_t<decltype(access(std::declval<T&>()))>;
    Add(
        name, [] { return FieldTypeName<F>(); },
        [access](Component& c, const nlohmann::json& j, LoadContext& ctx) {
          FieldCodec<F>::Read(j, access(static_cast<T&>(c)), ctx);
        });
    Last().text = std::is_same_v<F, std::string>;
    return *this;
  }

  // A field stored as one of several names, e.g. {"box", Shape::Box}.
  template <class E>
  Declarer& Enum(const std::string& name, E T::*member,
                 std::vector<std::pair<std::string, E>> values) {
    std::string list;
    for (auto& [n, v] : values) list += (list.empty() ? "" : ", ") + n;
    return Add(
        name, [list] { return "one of " + list; },
        [member, values, list](Component& c, const nlohmann::json& j, LoadContext& ctx) {
          std::vector<std::string> names;
          for (auto& [n, v] : values) {
            names.push_back(n);
            if (j.is_string() && j.get<std::string>() == n) {
              static_cast<T&>(c).*member = v;
              return;
            }
          }
          std::string near = j.is_string() ? NearestName(j.get<std::string>(), names) : "";
          ctx.Error("expects one of " + list +
                    (near.empty() ? "" : " (did you mean \"" + near + "\"?)"));
        });
  }

  // --- Said of the field declared last. ---
  // A load fails when the file does not give it (or gives null).
  Declarer& Required() { return Last().required = true, *this; }
  // Unit and caveat in one line, shown by --describe and in the message for a missing field.
  Declarer& Doc(std::string text) { return Last().doc = std::move(text), *this; }
  // Every number of the field's value lies in [lo, hi].
  Declarer& Range(double lo, double hi) {
    Last().min = lo;
    Last().max = hi;
    return *this;
  }

  Declarer& Op(const std::string& name, void (T::*fn)()) {
    info_.ops.push_back({name, [fn](Component& c, const Arg&, std::string*) {
                           (static_cast<T&>(c).*fn)();
                           return true;
                         }});
    return *this;
  }
  template <class P>
  Declarer& Op(const std::string& name, void (T::*fn)(P)) {
    using V = std::remove_cvref_t<P>;
    info_.ops.push_back({name, [fn, name](Component& c, const Arg& a, std::string* error) {
                           V v{};
                           if (!detail::ArgTo(a, v)) {
                             if (error)
                               *error = "operation \"" + name + "\" cannot take " + ArgToString(a);
                             return false;
                           }
                           (static_cast<T&>(c).*fn)(v);
                           return true;
                         }});
    return *this;
  }

  // Takes over the fields and operations of a base kind declared earlier.
  template <class B>
  Declarer& Inherit() {
    Declarer<B> base(info_);
    B::Declare(base);
    return *this;
  }

 private:
  template <class TypeFn, class LoadFn>
  Declarer& Add(const std::string& name, TypeFn type, LoadFn load) {
    FieldInfo f;
    f.name = name;
    f.type = std::move(type);
    f.load = std::move(load);
    info_.fields.push_back(std::move(f));
    return *this;
  }
  FieldInfo& Last() { return info_.fields.back(); }
  TypeInfo& info_;
};

template <class T>
bool RegisterComponent(const char* name, std::vector<std::string> aliases = {}) {
  auto info = std::make_unique<TypeInfo>();
  info->name = name;
  info->cppType = std::type_index(typeid(T));
  info->create = [] { return std::unique_ptr<Component>(new T()); };
  Declarer<T> d(*info);
  T::Declare(d);
  TypeRegistry::Get().Add(std::move(info), std::move(aliases));
  return true;
}

#define ALEFBA_CONCAT2(a, b) a##b
#define ALEFBA_CONCAT(a, b) ALEFBA_CONCAT2(a, b)
#define ALEFBA_COMPONENT(Type, ...)                         \
  static const bool ALEFBA_CONCAT(kRegistered_, __LINE__) = \
      ::alefba::RegisterComponent<Type>(__VA_ARGS__);

}  // namespace alefba
