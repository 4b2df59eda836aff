/*
 * Looks up children by tag, one level deep, and hands back borrowed pointers that the parent's
 * child list still owns.
 */
#include "activities/find_by_tag.h"

namespace alefba {

GameObject* FindChildByTag(const GameObject* parent, const std::string& tag) {
  // Without the empty test, an empty tag would match every child whose own tag is empty.
  if (!parent || tag.empty()) return nullptr;
  for (auto& c : parent->Children())
    if (c->tag == tag) return c.get();
  return nullptr;
}

std::vector<GameObject*> FindChildrenByTag(const GameObject* parent, const std::string& tag) {
  std::vector<GameObject*> out;
  if (!parent || tag.empty()) return out;
  for (auto& c : parent->Children())
    if (c->tag == tag) out.push_back(c.get());
  return out;
}

}  // namespace alefba
