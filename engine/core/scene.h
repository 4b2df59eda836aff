// A scene: one screen of the game, a tree of objects read from content/scenes/<name>.json.
#pragma once

#include <filesystem>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "engine/core/object.h"

namespace alefba {

class Engine;

class Scene {
 public:
  Scene(std::string name, Engine* engine);
  ~Scene();

  const std::string& Name() const { return name_; }
  Engine& GetEngine() const { return *engine_; }
  GameObject& Root() { return *root_; }
  const GameObject& Root() const { return *root_; }

  // Active objects only, depth first in scene order.
  GameObject* Find(std::string_view name) const;
  GameObject* FindWithTag(std::string_view tag) const;
  void FindAllWithTag(std::string_view tag, std::vector<GameObject*>& out) const;
  // "A/B/C" from the root, whatever the active state.
  GameObject* ResolvePath(std::string_view path) const;

  std::filesystem::path file;
  std::map<std::string, nlohmann::json> templates;  // by name, as written in the file
  bool running = false;                             // true once it became the engine's scene

 private:
  std::string name_;
  Engine* engine_;
  std::unique_ptr<GameObject> root_;
};

}  // namespace alefba
