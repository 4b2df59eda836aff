// Reading scene files: a JSON tree of objects with components and their field values.
//
//   {"templates": {"Star": {object}},
//    "objects": [{"name": "Canvas", "components": [{"type": "Canvas"}], "children": [...]}]}
//
// An object's keys are SceneBuilder::ObjectKeys() ("name", "tag", "position", "rect", ...,
// "components" [{"type": Kind, field: value, ...}], "children" [...]); `alefba --describe object`
// lists them.
//
// A field value written {"setting": "key"} takes the build setting of that key (content/
// settings.json, or --set), so values that change per build live in one place;
// {"setting": "key", "index": 0} takes one entry of a list setting.
//
// NOTE: Objects and components are made first and fields read second, so a field may point at
// any object of the file. The first mistake fails the whole load with one message naming the
// file, the object and the nearest valid name.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>

#include "engine/core/scene.h"
#include "engine/scenes/declare.h"

namespace alefba {

// One key of an object (or of its "rect") in a scene file, declared once: the same entry reads
// the file, checks it and describes it.
struct ObjectKey : FieldDoc {
  std::function<void(GameObject&, const nlohmann::json&, LoadContext&)>
      read;  // null: read by the builder
};

class SceneBuilder {
 public:
  // Objects nest at most this deep, and a file's JSON at most kMaxNesting levels, so neither
  // a load nor a copy of a description recurses without bound.
  static constexpr size_t kMaxDepth = 64;
  static constexpr size_t kMaxNesting = 256;
  static const std::vector<ObjectKey>& ObjectKeys();
  static const std::vector<ObjectKey>& RectKeys();

  // `settings` (may be null) serves {"setting": "key"} field values.
  SceneBuilder(AssetLibrary& assets, std::string fileLabel,
               const std::map<std::string, std::string>* settings = nullptr);
  // Builds the objects of `doc` under scene's root; false with *error on the first mistake.
  bool Build(Scene& scene, const nlohmann::json& doc, std::string* error,
             const std::function<void(float)>& progress = {});
  // Builds one object description (a template or a copy) under `parent`.
  GameObject* BuildObject(Scene& scene, const nlohmann::json& desc, GameObject* parent,
                          std::string* error);

 private:
  // `holder` owns `desc`; each object's source shares it instead of copying its subtree.
  std::unique_ptr<GameObject> MakeObjects(const nlohmann::json& desc, LoadContext& ctx,
                                          const std::string& parentPath, size_t depth,
                                          const std::shared_ptr<const nlohmann::json>& holder);
  void ReadFields(GameObject& obj, const nlohmann::json& desc, LoadContext& ctx,
                  const std::function<void()>& step, const std::string& path);
  void ReadComponents(GameObject& obj, const nlohmann::json& comps, LoadContext& ctx);
  bool CheckNesting(const nlohmann::json& doc, std::string* error) const;
  static size_t CountObjects(const nlohmann::json& list);
  static void CollectPictures(const nlohmann::json& j, std::vector<std::string>& out);
  std::vector<ImageRef> Prefetch(const std::vector<std::string>& names,
                                 const std::function<void(float)>& progress);
  // The clips of the active sound sources under `objects` that play as the scene starts.
  static void CollectStartingSounds(const nlohmann::json& objects, std::vector<std::string>& out);
  // The build setting a {"setting": key} value names, as JSON; false (with an error) when absent.
  // `forText`: the field holds a text, which keeps a setting that looks like a number as written.
  bool ResolveSetting(const nlohmann::json& value, nlohmann::json& out, LoadContext& ctx,
                      bool forText) const;
  AssetLibrary& assets_;
  std::string file_;
  const std::map<std::string, std::string>* settings_;
};

}  // namespace alefba
