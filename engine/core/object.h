// Scene objects: name, tag, active flag, parent and ordered children, transform, components.
//
// NOTE: Lookups by name or tag see active objects only. Destroy() is deferred to the end of the
// frame so that code walking the scene never meets a freed object.
#pragma once

#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/math.h"
#include "engine/core/ref.h"

namespace alefba {

struct Transform {
  Vec2 position;       // relative to the parent; world units, or canvas units under a canvas
  float z = 0;         // smaller is nearer the camera; pointer events go to the nearest collider
  float rotation = 0;  // degrees, counter-clockwise
  Vec2 scale{1, 1};
  // Degrees about the vertical axis: the object is drawn squeezed across by cos(yaw), so 180
  // mirrors it (a character turned to face the other way).
  float yaw = 0;
};

// Placement of a UI object inside its parent's rectangle (objects under a Canvas).
struct RectLayout {
  bool used = false;
  Vec2 anchorMin{0.5f, 0.5f}, anchorMax{0.5f, 0.5f};  // 0..1 of the parent rect
  Vec2 pivot{0.5f, 0.5f};                             // 0..1 of this rect
  Vec2 offset;                                        // pivot's offset from the anchor point
  Vec2 size{100, 100};                                // added to the anchors' span
};

// A 2D affine map: (x, y) -> (a x + c y + tx, b x + d y + ty).
struct Affine {
  float a = 1, b = 0, c = 0, d = 1, tx = 0, ty = 0;
  Vec2 Apply(Vec2 p) const { return {a * p.x + c * p.y + tx, b * p.x + d * p.y + ty}; }
  Affine operator*(const Affine& o) const {
    return {a * o.a + c * o.b, b * o.a + d * o.b,        a * o.c + c * o.d,
            b * o.c + d * o.d, a * o.tx + c * o.ty + tx, b * o.tx + d * o.ty + ty};
  }
  Affine Inverse() const;
  static Affine TRS(Vec2 t, float degrees, Vec2 s);
};

class GameObject : public Referable {
 public:
  explicit GameObject(std::string name = "");
  ~GameObject();
  GameObject(const GameObject&) = delete;
  GameObject& operator=(const GameObject&) = delete;

  std::string name;
  std::string tag;
  Transform transform;
  RectLayout rect;
  int order = 0;        // drawing order within its layer; higher draws later (on top)
  bool visible = true;  // false hides the drawing of the whole subtree (it still runs)
  bool dontDestroyOnLoad =
      false;  // a top-level object moves to the process-wide root when its scene starts

  bool ActiveSelf() const { return active_; }
  bool ActiveInHierarchy() const;
  // Shows or hides the object and its subtree; components get OnEnable/OnDisable.
  void SetActive(bool on);

  GameObject* Parent() const { return parent_; }
  const std::vector<std::unique_ptr<GameObject>>& Children() const { return children_; }
  GameObject* Child(size_t i) const { return i < children_.size() ? children_[i].get() : nullptr; }
  GameObject* AddChild(std::unique_ptr<GameObject> child);
  // Moves this object under `parent` (at the end of its children), keeping its world position.
  void SetParent(GameObject* parent, bool keepWorldPosition = true);
  // Moves this object to the first or the last place among its siblings (the order in which
  // the scene is walked and drawn). An object without a parent stays as it is.
  void SetAsFirstSibling();
  void SetAsLastSibling();
  // Finds a descendant by "A/B/C", whatever its active state.
  GameObject* FindPath(std::string_view path);
  std::string Path() const;

  Scene* GetScene() const { return scene_; }
  bool InCanvas() const;  // under a Canvas: placed by rect, drawn on the screen layer

  template <class T>
  T* Get() const {
    for (auto& c : components_)
      if (auto* t = dynamic_cast<T*>(c.get())) return t;
    return nullptr;
  }
  template <class T>
  T* GetInChildren() const;
  Component* Get(const TypeInfo& type) const;
  const std::vector<std::unique_ptr<Component>>& Components() const { return components_; }
  Component* AddComponent(const TypeInfo& type);
  template <class T>
  T* Add();

  // World placement (for objects not under a canvas, and for UI through the canvas' map).
  Affine LocalMatrix() const;
  Affine WorldMatrix() const;
  Vec2 WorldPosition() const { return WorldMatrix().Apply({0, 0}); }
  void SetWorldPosition(Vec2 p);
  float WorldRotation() const;
  // The rect of a UI object in its own local units (pivot at the origin).
  Rect LocalRect() const;

  void Destroy();
  bool PendingDestroy() const { return destroyed_; }

  // The scene-file description this object was built from (for copies).
  std::shared_ptr<const nlohmann::json> source;

 private:
  friend class Scene;
  friend class SceneBuilder;
  friend class Engine;
  void SetSceneRecursive(Scene* s);
  const Component* UiRoot() const;  // this object's canvas, if it is one
  void PropagateActive(bool wasActive);
  bool active_ = true;
  bool destroyed_ = false;
  GameObject* parent_ = nullptr;
  Scene* scene_ = nullptr;
  std::vector<std::unique_ptr<GameObject>> children_;
  std::vector<std::unique_ptr<Component>> components_;
};

template <class T>
T* GameObject::GetInChildren() const {
  if (auto* t = Get<T>()) return t;
  for (auto& c : children_)
    if (auto* t = c->GetInChildren<T>()) return t;
  return nullptr;
}

template <class T>
T* GameObject::Add() {
  return static_cast<T*>(AddComponent(*TypeRegistry::Get().Find(std::type_index(typeid(T)))));
}

}  // namespace alefba
