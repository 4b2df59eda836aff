/*
 * Keeps the tree of scene objects: who owns whom, which are active, and where each lands in the
 * world. Whether an object is active depends on its ancestors too, so SetActive and SetParent
 * compare the state before and after a change and tell the engine only when it flips in a running
 * scene. Placement is worked out afresh up the parent chain at each call, with nothing cached; UI
 * objects take theirs from the parent's rectangle, through LocalRect and LocalMatrix.
 */
#include "engine/core/object.h"

#include <algorithm>
#include <cmath>

#include "engine/core/engine.h"
#include "engine/core/scene.h"

namespace alefba {

// A determinant near 0, as from a scale of 0, has no usable inverse, so the identity comes back
// instead of infinities. For a = 2, d = 4, tx = 6 the result has a = 0.5 and tx = -3, which takes
// x = 10 back to 2.
Affine Affine::Inverse() const {
  float det = a * d - b * c;
  if (std::fabs(det) < 1e-12f) return {};
  float ia = d / det, ib = -b / det, ic = -c / det, id = a / det;
  return {ia, ib, ic, id, -(ia * tx + ic * ty), -(ib * tx + id * ty)};
}

// Scales first, then rotates, then moves: with t (5, 0), 90 degrees and s (2, 1), the point (1, 0)
// becomes (2, 0), then (0, 2), then (5, 2).
Affine Affine::TRS(Vec2 t, float degrees, Vec2 s) {
  float r = degrees * 3.14159265358979f / 180.f, cs = std::cos(r), sn = std::sin(r);
  return {cs * s.x, sn * s.x, -sn * s.y, cs * s.y, t.x, t.y};
}

GameObject::GameObject(std::string n) : name(std::move(n)) {}

GameObject::~GameObject() {
  // References read null from here on, before the subtree's components end.
  if (Referred()) EndLife("\"" + Path() + "\"");
  // Children go first so that their components may still reach this object while ending.
  children_.clear();
  for (auto& c : components_)
    if (c->awoken_ && scene_ && scene_->running) Guarded(*c, "OnDestroy", [&] { c->OnDestroy(); });
  components_.clear();
}

bool GameObject::ActiveInHierarchy() const {
  for (const GameObject* o = this; o; o = o->parent_)
    if (!o->active_ || o->destroyed_) return false;
  return true;
}

void GameObject::SetActive(bool on) {
  if (active_ == on) return;
  // Read before the flag changes, since PropagateActive can only work out the new state. Under an
  // inactive parent both states are false and the engine isn't told.
  bool wasActive = ActiveInHierarchy();
  active_ = on;
  PropagateActive(wasActive);
}

void GameObject::PropagateActive(bool wasActive) {
  bool isActive = ActiveInHierarchy();
  if (wasActive == isActive || !scene_ || !scene_->running) return;
  Engine& engine = scene_->GetEngine();
  if (isActive)
    engine.ObjectActivated(this);
  else
    engine.ObjectDeactivated(this);
}

GameObject* GameObject::AddChild(std::unique_ptr<GameObject> child) {
  GameObject* c = child.get();
  bool wasLive = c->scene_ && c->scene_->running && c->ActiveInHierarchy();
  c->parent_ = this;
  c->SetSceneRecursive(scene_);
  children_.push_back(std::move(child));
  if (!wasLive && scene_ && scene_->running && c->ActiveInHierarchy())
    scene_->GetEngine().ObjectActivated(c);
  return c;
}

void GameObject::SetParent(GameObject* parent, bool keepWorldPosition) {
  if (!parent || parent == parent_) return;
  for (GameObject* p = parent; p; p = p->parent_)
    if (p == this) return;  // would make a loop
  Affine world = WorldMatrix();
  std::unique_ptr<GameObject> self;
  if (parent_) {
    auto& siblings = parent_->children_;
    for (auto it = siblings.begin(); it != siblings.end(); ++it)
      if (it->get() == this) {
        // Ownership leaves the slot before the erase, which would otherwise delete this object.
        self = std::move(*it);
        siblings.erase(it);
        break;
      }
  }
  if (!self) return;
  bool wasActive = ActiveInHierarchy();
  parent_ = parent;
  SetSceneRecursive(parent->scene_);
  parent->children_.push_back(std::move(self));
  // Only the position is kept; rotation and scale stay local and so follow the new parent. With an
  // unrotated parent at x = 10 scaled by 2, an object at world x = 16 gets local x = 3.
  if (keepWorldPosition && !rect.used) {
    Affine local = parent->WorldMatrix().Inverse() * world;
    transform.position = {local.tx, local.ty};
  }
  bool isActive = ActiveInHierarchy();
  if (scene_ && scene_->running && wasActive != isActive) {
    if (isActive)
      scene_->GetEngine().ObjectActivated(this);
    else
      scene_->GetEngine().ObjectDeactivated(this);
  }
}

void GameObject::SetAsFirstSibling() {
  if (!parent_) return;
  auto& siblings = parent_->children_;
  auto it =
      std::find_if(siblings.begin(), siblings.end(), [&](auto& c) { return c.get() == this; });
  if (it != siblings.end()) std::rotate(siblings.begin(), it, std::next(it));
}

void GameObject::SetAsLastSibling() {
  if (!parent_) return;
  auto& siblings = parent_->children_;
  auto it =
      std::find_if(siblings.begin(), siblings.end(), [&](auto& c) { return c.get() == this; });
  if (it != siblings.end()) std::rotate(it, std::next(it), siblings.end());
}

// An empty path gives this object. Each part takes the first match that isn't destroyed and the
// search doesn't go back, so "A/B" is null when the first A has no B, even if a second A has one.
GameObject* GameObject::FindPath(std::string_view path) {
  GameObject* cur = this;
  while (!path.empty() && cur) {
    size_t slash = path.find('/');
    std::string_view part = path.substr(0, slash);
    GameObject* next = nullptr;
    for (auto& c : cur->children_)
      if (c->name == part && !c->destroyed_) {
        next = c.get();
        break;
      }
    cur = next;
    path = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
  }
  return cur;
}

std::string GameObject::Path() const {
  if (!parent_ || !parent_->parent_) return name;
  return parent_->Path() + "/" + name;
}

const Component* GameObject::UiRoot() const {
  for (auto& c : components_)
    if (c->IsUiRoot()) return c.get();
  return nullptr;
}

bool GameObject::InCanvas() const {
  for (const GameObject* o = this; o; o = o->parent_)
    if (o->UiRoot()) return true;
  return false;
}

Component* GameObject::Get(const TypeInfo& type) const {
  for (auto& c : components_)
    if (&c->type() == &type) return c.get();
  return nullptr;
}

// In a running scene an active, enabled component goes through Awake and OnEnable before the
// caller gets the pointer, so fields set afterwards come too late for them.
Component* GameObject::AddComponent(const TypeInfo& type) {
  auto c = type.create();
  c->owner_ = this;
  c->type_ = &type;
  Component* raw = c.get();
  components_.push_back(std::move(c));
  if (scene_ && scene_->running) {
    raw->id_ = scene_->GetEngine().Register(raw);
    if (ActiveInHierarchy() && raw->enabled()) {
      raw->awoken_ = true;
      Guarded(*raw, "Awake", [&] { raw->Awake(); });
      Guarded(*raw, "OnEnable", [&] { raw->OnEnable(); });
    }
  }
  return raw;
}

Rect GameObject::LocalRect() const {
  if (const Component* canvas = UiRoot()) {
    Vec2 s = canvas->UiRootSize();
    return {0, 0, s.x, s.y};
  }
  if (!rect.used) {
    Vec2 s{std::max(0.f, rect.size.x), std::max(0.f, rect.size.y)};
    return {-s.x * 0.5f, -s.y * 0.5f, s.x, s.y};
  }
  Vec2 size = rect.size;
  if (parent_ && (parent_->rect.used || parent_->UiRoot())) {
    Rect pr = parent_->LocalRect();
    // With anchors 0 to 1 in a parent 800 wide, size.x = -20 gives 780; a pivot of 0.5 then puts
    // the left edge at -390.
    size.x += (rect.anchorMax.x - rect.anchorMin.x) * pr.w;
    size.y += (rect.anchorMax.y - rect.anchorMin.y) * pr.h;
  }
  // An inset larger than the stretched span leaves nothing, never a negative size.
  size = {std::max(0.f, size.x), std::max(0.f, size.y)};
  return {-rect.pivot.x * size.x, -rect.pivot.y * size.y, size.x, size.y};
}

Affine GameObject::LocalMatrix() const {
  Vec2 pos = transform.position;
  if (rect.used && parent_ && (parent_->rect.used || parent_->UiRoot())) {
    Rect pr = parent_->LocalRect();
    // The parent's rectangle is measured from its own origin, so anchors land in the parent's
    // local space. In a canvas 800 wide, anchors 0 to 1, pivot 0.5 and offset 10 give x = 410.
    Vec2 amin{pr.x + rect.anchorMin.x * pr.w, pr.y + rect.anchorMin.y * pr.h};
    Vec2 amax{pr.x + rect.anchorMax.x * pr.w, pr.y + rect.anchorMax.y * pr.h};
    // The transform's position adds to the layout, so animations move UI the same way.
    pos = {amin.x + (amax.x - amin.x) * rect.pivot.x + rect.offset.x + transform.position.x,
           amin.y + (amax.y - amin.y) * rect.pivot.y + rect.offset.y + transform.position.y};
  }
  Vec2 scale = transform.scale;
  if (transform.yaw != 0) scale.x *= std::cos(transform.yaw * 3.14159265358979f / 180.f);
  return Affine::TRS(pos, transform.rotation, scale);
}

Affine GameObject::WorldMatrix() const {
  // A canvas is the origin of its own screen space; nothing above it moves UI.
  if (!parent_ || UiRoot()) return UiRoot() ? Affine{} : LocalMatrix();
  return parent_->WorldMatrix() * LocalMatrix();
}

void GameObject::SetWorldPosition(Vec2 p) {
  Affine parentWorld = parent_ ? parent_->WorldMatrix() : Affine{};
  Vec2 local = parentWorld.Inverse().Apply(p);
  if (rect.used) {
    Affine lm = LocalMatrix();
    // The offset takes up the difference, leaving anchors and pivot alone: at local x = 410 with
    // offset 10, a target of 450 makes the offset 50.
    rect.offset = rect.offset + (local - Vec2{lm.tx, lm.ty});
  } else {
    transform.position = local;
  }
}

// Reads the angle of the mapped x axis, from -180 to 180, so a mirrored object without rotation
// reads as half a turn.
float GameObject::WorldRotation() const {
  Affine m = WorldMatrix();
  return std::atan2(m.b, m.a) * 180.f / 3.14159265358979f;
}

void GameObject::Destroy() {
  if (destroyed_) return;
  destroyed_ = true;
  if (scene_ && scene_->running && ActiveInHierarchy()) {
    // Deactivate now so it stops taking part in this frame; freed at the end of the frame.
    scene_->GetEngine().ObjectDeactivated(this);
  }
}

void GameObject::SetSceneRecursive(Scene* s) {
  scene_ = s;
  for (auto& c : children_) c->SetSceneRecursive(s);
}

}  // namespace alefba
