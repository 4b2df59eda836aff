/*
 * Decides whose turn it is among the strokes. The first unfinished entry of `paths` is the current
 * one, and the markers and hint hand follow it. The index is worked out afresh on each call, so
 * after a `completed` flag changes the caller must run ShowPathNumbers again.
 */
#include "activities/shape.h"

#include <algorithm>
#include <functional>

#include "activities/path.h"
#include "engine/anim/animator.h"

namespace alefba {

void Shape::Declare(Declarer<Shape>& d) {
  d.Field("paths", &Shape::paths)
      .Field("completed", &Shape::completed)
      .Field("enablePriorityOrder", &Shape::enablePriorityOrder)
      .Op("EnableTracingHand", &Shape::EnableTracingHand)
      .Op("DisableTracingHand", &Shape::DisableTracingHand);
}
ALEFBA_COMPONENT(Shape, "Shape")

void Shape::Start() {
  if (paths.empty()) return;
  Invoke("EnableTracingHand", 0.2);
  for (size_t i = 0; i < paths.size(); ++i)
    if (paths[i]) paths[i]->SetNumbersStatus(i == 0);
}

int Shape::GetCurrentPathIndex() const {
  for (size_t i = 0; i < paths.size(); ++i)
    if (paths[i] && !paths[i]->completed) return int(i);
  return -1;
}

bool Shape::IsCurrentPath(const Path* path) const {
  if (!enablePriorityOrder) return true;
  if (!path) return false;
  auto it = std::find(paths.begin(), paths.end(), path);
  // A stroke missing from the list is not held back. A listed one needs all earlier strokes
  // completed: with stroke 0 done and 1 open, 2 is refused.
  if (it == paths.end()) return true;
  for (auto p = paths.begin(); p != it; ++p)
    if (*p && !(*p)->completed) return false;
  return true;
}

void Shape::ShowPathNumbers(int index) {
  // An index of -1 matches no entry, so all strokes lose the selection.
  for (size_t i = 0; i < paths.size(); ++i)
    if (paths[i]) paths[i]->SetNumbersStatus(int(i) == index);
}

std::string Shape::Title() const {
  const std::string& n = gameObject()->name;
  return n.substr(0, n.find('-'));
}

std::vector<Path*> Shape::DescendantPaths() const {
  std::vector<Path*> out;
  std::function<void(GameObject*)> walk = [&](GameObject* o) {
    // The walk starts at the children, so a Path on the shape's own object is left out.
    for (auto& c : o->Children()) {
      if (auto* p = c->Get<Path>()) out.push_back(p);
      walk(c.get());
    }
  };
  walk(gameObject());
  return out;
}

void Shape::EnableTracingHand() {
  int i = GetCurrentPathIndex();
  if (i < 0) return;
  auto* anim = gameObject()->Get<Animator>();
  if (!anim) return;
  anim->SetTrigger(gameObject()->name);
  // The stroke's hint parameter is a bool the hand's state waits on; raising it sets it.
  std::string key = paths[i]->PathKey();
  auto it = std::find_if(anim->parameters.begin(), anim->parameters.end(),
                         [&](const AnimatorParameter& p) { return p.name == key; });
  if (it != anim->parameters.end() && it->type == AnimatorParameter::Type::Bool)
    anim->SetBool(key, true);
  else
    anim->SetTrigger(key);
}

void Shape::DisableTracingHand() {
  // Acts on the stroke that is current now, so call it before a completion moves the index on.
  int i = GetCurrentPathIndex();
  if (i < 0) return;
  if (auto* anim = gameObject()->Get<Animator>()) anim->SetBool(paths[i]->PathKey(), false);
}

}  // namespace alefba
