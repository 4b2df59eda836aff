// Direct children of an object by tag (the tracing model finds its fill image and markers so).
#pragma once

#include <string>
#include <vector>

#include "engine/core/object.h"

namespace alefba {

// The first direct child of `parent` tagged `tag`; null when there is none, when `parent` is
// null or when `tag` is empty.
GameObject* FindChildByTag(const GameObject* parent, const std::string& tag);
// Every direct child of `parent` tagged `tag`, in order (empty in the same cases).
std::vector<GameObject*> FindChildrenByTag(const GameObject* parent, const std::string& tag);

}  // namespace alefba
