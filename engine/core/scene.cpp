/*
 * Answers lookups in a scene's object tree by walking it depth first from an unnamed root. The
 * name and tag searches skip an inactive or destroyed object together with its whole subtree,
 * while ResolvePath also goes through inactive ones.
 */
#include "engine/core/scene.h"

#include "engine/core/engine.h"

namespace alefba {

Scene::Scene(std::string name, Engine* engine)
    : name_(std::move(name)), engine_(engine), root_(std::make_unique<GameObject>("")) {
  // AddChild hands the parent's scene on to the child, so the root needs it before anything is
  // added.
  root_->scene_ = this;
}

Scene::~Scene() { root_.reset(); }

static GameObject* FindActive(const GameObject& o,
                              const std::function<bool(const GameObject&)>& match) {
  for (auto& c : o.Children()) {
    if (!c->ActiveSelf() || c->PendingDestroy()) continue;
    if (match(*c)) return c.get();
    if (auto* f = FindActive(*c, match)) return f;
  }
  return nullptr;
}

GameObject* Scene::Find(std::string_view name) const {
  return FindActive(*root_, [&](const GameObject& o) { return o.name == name; });
}

GameObject* Scene::FindWithTag(std::string_view tag) const {
  return FindActive(*root_, [&](const GameObject& o) { return o.tag == tag; });
}

// Appends to out without clearing it, a parent before its children.
void Scene::FindAllWithTag(std::string_view tag, std::vector<GameObject*>& out) const {
  std::function<void(const GameObject&)> walk = [&](const GameObject& o) {
    for (auto& c : o.Children()) {
      if (!c->ActiveSelf() || c->PendingDestroy()) continue;
      if (c->tag == tag) out.push_back(c.get());
      walk(*c);
    }
  };
  walk(*root_);
}

GameObject* Scene::ResolvePath(std::string_view path) const { return root_->FindPath(path); }

}  // namespace alefba
