#include "engine/scenes/scene_file.h"

#include <algorithm>
#include <atomic>
#include <mutex>
#include <thread>

#include "engine/core/engine.h"

namespace alefba {

namespace {
const std::vector<std::string> kObjectKeys = {"name", "tag", "active", "position", "z", "rotation",
                                              "scale", "order", "rect", "dontDestroyOnLoad",
                                              "components", "children"};
const std::vector<std::string> kRectKeys = {"anchor", "anchorMin", "anchorMax", "pivot", "offset", "size"};

std::string Suggest(const std::string& word, const std::vector<std::string>& names) {
  std::string near = NearestName(word, names);
  return near.empty() ? "" : " (did you mean \"" + near + "\"?)";
}
}  // namespace

void SceneBuilder::CollectPictures(const nlohmann::json& j, std::vector<std::string>& out) {
  if (j.is_string()) {
    const std::string& v = j.get_ref<const std::string&>();
    for (const char* ext : {".svg", ".png", ".jpg"})
      if (v.size() > 4 && v.compare(v.size() - 4, 4, ext) == 0 &&
          std::find(out.begin(), out.end(), v) == out.end())
        out.push_back(v);
  } else if (j.is_structured()) {
    for (const auto& item : j) CollectPictures(item, out);
  }
}

std::vector<ImageRef> SceneBuilder::Prefetch(const std::vector<std::string>& names,
                                             const std::function<void(float)>& progress) {
  std::vector<ImageRef> held(names.size());
  if (names.empty()) return held;
  std::atomic<size_t> next{0};
  std::mutex mutex;
  size_t finished = 0;
  auto work = [&] {
    for (size_t i = next++; i < names.size(); i = next++) {
      std::string ignored;  // a missing picture is reported by the field that names it
      held[i] = assets_.Image(names[i], &ignored);
      std::lock_guard lock(mutex);
      ++finished;
      if (progress) progress(float(finished) / float(names.size()));
    }
  };
  size_t threads = std::min<size_t>({names.size(), std::max(1u, std::thread::hardware_concurrency()), 4});
  std::vector<std::thread> pool;
  for (size_t t = 1; t < threads; ++t) pool.emplace_back(work);
  work();
  for (auto& t : pool) t.join();
  return held;
}

SceneBuilder::SceneBuilder(AssetLibrary& assets, std::string fileLabel,
                           const std::map<std::string, std::string>* settings)
    : assets_(assets), file_(std::move(fileLabel)), settings_(settings) {}

bool SceneBuilder::ResolveSetting(const nlohmann::json& value, nlohmann::json& out, LoadContext& ctx) const {
  const auto& key = value["setting"];
  if (!key.is_string()) {
    ctx.Error("{\"setting\": ...} names a key of settings.json as a text");
    return false;
  }
  std::string name = key.get<std::string>();
  static const std::map<std::string, std::string> none;
  const auto& settings = settings_ ? *settings_ : none;
  auto it = settings.find(name);
  if (it == settings.end()) {
    std::vector<std::string> names;
    for (auto& [k, v] : settings) names.push_back(k);
    ctx.Error("no build setting \"" + name + "\" in settings.json" + Suggest(name, names));
    return false;
  }
  // Settings are kept as text (numbers and lists as their JSON); a text that is not JSON is a
  // plain string.
  out = nlohmann::json::parse(it->second, nullptr, false);
  if (out.is_discarded() || out.is_string()) out = it->second;
  if (value.contains("index")) {
    const auto& index = value["index"];
    if (!index.is_number_unsigned() || !out.is_array() || index.get<size_t>() >= out.size()) {
      ctx.Error("build setting \"" + name + "\" has no entry " + index.dump() + " (it holds " +
                (out.is_array() ? std::to_string(out.size()) + " entries" : "no list") + ")");
      return false;
    }
    out = nlohmann::json(out[index.get<size_t>()]);
  }
  return true;
}

size_t SceneBuilder::CountObjects(const nlohmann::json& list) {
  size_t n = 0;
  if (!list.is_array()) return 0;
  for (auto& o : list) {
    ++n;
    if (o.is_object() && o.contains("children")) n += CountObjects(o["children"]);
  }
  return n;
}

std::unique_ptr<GameObject> SceneBuilder::MakeObjects(const nlohmann::json& desc, LoadContext& ctx,
                                                      const std::string& parentPath) {
  if (!desc.is_object()) {
    ctx.objectPath = parentPath;
    ctx.Error("each object is a JSON object {\"name\": ..., ...}");
    return nullptr;
  }
  std::string name = desc.contains("name") && desc["name"].is_string() ? desc["name"].get<std::string>() : "";
  std::string path = parentPath.empty() ? name : parentPath + "/" + name;
  ctx.objectPath = path;
  ctx.fieldName.clear();
  if (name.empty()) {
    ctx.Error("an object needs a \"name\"");
    return nullptr;
  }
  for (auto& [key, value] : desc.items())
    if (std::find(kObjectKeys.begin(), kObjectKeys.end(), key) == kObjectKeys.end()) {
      ctx.Error("unknown key \"" + key + "\"" + Suggest(key, kObjectKeys));
      return nullptr;
    }
  auto obj = std::make_unique<GameObject>(name);
  obj->source = std::make_shared<const nlohmann::json>(desc);
  if (desc.contains("components")) {
    const auto& comps = desc["components"];
    if (!comps.is_array()) {
      ctx.Error("\"components\" is a list [{\"type\": ...}]");
      return nullptr;
    }
    for (auto& c : comps) {
      if (!c.is_object() || !c.contains("type") || !c["type"].is_string()) {
        ctx.Error("each component is {\"type\": Kind, field: value, ...}");
        return nullptr;
      }
      std::string type = c["type"].get<std::string>();
      const TypeInfo* info = TypeRegistry::Get().Find(type);
      if (!info) {
        ctx.Error("unknown component or behaviour \"" + type + "\"" +
                  Suggest(type, TypeRegistry::Get().Names()));
        return nullptr;
      }
      obj->AddComponent(*info);
    }
  }
  if (desc.contains("children")) {
    if (!desc["children"].is_array()) {
      ctx.Error("\"children\" is a list of objects");
      return nullptr;
    }
    for (auto& child : desc["children"]) {
      auto c = MakeObjects(child, ctx, path);
      if (!c) return nullptr;
      obj->AddChild(std::move(c));
    }
  }
  return obj;
}

void SceneBuilder::ReadFields(GameObject& obj, const nlohmann::json& desc, LoadContext& ctx,
                              const std::function<void()>& step) {
  ctx.objectPath = obj.Path();
  ctx.object = &obj;
  ctx.fieldName.clear();
  auto readVec = [&](const char* key, Vec2& out) {
    if (!desc.contains(key)) return;
    ctx.fieldName = key;
    FieldCodec<Vec2>::Read(desc[key], out, ctx);
    ctx.fieldName.clear();
  };
  auto readNum = [&](const char* key, auto& out) {
    if (!desc.contains(key)) return;
    ctx.fieldName = key;
    FieldCodec<std::remove_reference_t<decltype(out)>>::Read(desc[key], out, ctx);
    ctx.fieldName.clear();
  };
  if (desc.contains("tag")) {
    ctx.fieldName = "tag";
    FieldCodec<std::string>::Read(desc["tag"], obj.tag, ctx);
    ctx.fieldName.clear();
  }
  bool active = true;
  readNum("active", active);
  obj.active_ = active;
  readVec("position", obj.transform.position);
  readNum("z", obj.transform.z);
  readNum("rotation", obj.transform.rotation);
  readNum("order", obj.order);
  if (desc.contains("scale")) {
    if (desc["scale"].is_number()) {
      float s = desc["scale"].get<float>();
      obj.transform.scale = {s, s};
    } else {
      readVec("scale", obj.transform.scale);
    }
  }
  if (desc.contains("rect")) {
    const auto& r = desc["rect"];
    ctx.fieldName = "rect";
    if (!r.is_object()) {
      ctx.Error("\"rect\" is {\"anchor\": [x, y], \"pivot\": [x, y], \"offset\": [x, y], \"size\": [w, h]}");
    } else {
      for (auto& [key, value] : r.items())
        if (std::find(kRectKeys.begin(), kRectKeys.end(), key) == kRectKeys.end())
          ctx.Error("unknown rect key \"" + key + "\"" + Suggest(key, kRectKeys));
      obj.rect.used = true;
      if (r.contains("anchor")) {
        FieldCodec<Vec2>::Read(r["anchor"], obj.rect.anchorMin, ctx);
        obj.rect.anchorMax = obj.rect.anchorMin;
      }
      if (r.contains("anchorMin")) FieldCodec<Vec2>::Read(r["anchorMin"], obj.rect.anchorMin, ctx);
      if (r.contains("anchorMax")) FieldCodec<Vec2>::Read(r["anchorMax"], obj.rect.anchorMax, ctx);
      if (r.contains("pivot")) FieldCodec<Vec2>::Read(r["pivot"], obj.rect.pivot, ctx);
      if (r.contains("offset")) FieldCodec<Vec2>::Read(r["offset"], obj.rect.offset, ctx);
      if (r.contains("size")) FieldCodec<Vec2>::Read(r["size"], obj.rect.size, ctx);
    }
    ctx.fieldName.clear();
  }
  if (desc.contains("components")) {
    const auto& comps = desc["components"];
    for (size_t i = 0; i < comps.size() && i < obj.Components().size(); ++i) {
      Component& comp = *obj.Components()[i];
      const TypeInfo& type = comp.type();
      for (auto& [key, value] : comps[i].items()) {
        if (key == "type") continue;
        if (key == "enabled") {
          ctx.fieldName = key;
          bool on = true;
          FieldCodec<bool>::Read(value, on, ctx);
          comp.enabled_ = on;
          continue;
        }
        const FieldInfo* field = type.FindField(key);
        if (!field) {
          std::vector<std::string> names{"enabled"};
          for (auto& f : type.fields) names.push_back(f.name);
          ctx.fieldName.clear();
          ctx.Error(type.name + " has no field \"" + key + "\"" + Suggest(key, names));
          continue;
        }
        ctx.fieldName = type.name + "." + key;
        if (value.is_object() && value.contains("setting") &&
            value.size() == (value.contains("index") ? 2u : 1u)) {
          nlohmann::json resolved;
          if (ResolveSetting(value, resolved, ctx)) field->load(comp, resolved, ctx);
          continue;
        }
        field->load(comp, value, ctx);
      }
      ctx.fieldName.clear();
      if (ctx.errors.empty())
        if (std::string problem = comp.CheckFields(); !problem.empty()) ctx.Error(type.name + ": " + problem);
    }
  }
  if (step) step();
  if (desc.contains("children")) {
    const auto& kids = desc["children"];
    for (size_t i = 0; i < kids.size() && i < obj.Children().size(); ++i)
      ReadFields(*obj.Children()[i], kids[i], ctx, step);
  }
}

bool SceneBuilder::Build(Scene& scene, const nlohmann::json& doc, std::string* error,
                         const std::function<void(float)>& progress) {
  LoadContext ctx;
  ctx.file = file_;
  ctx.assets = &assets_;
  ctx.sceneRoot = &scene.Root();
  ctx.templates = &scene.templates;
  auto fail = [&](const std::string& message) {
    if (error) *error = message;
    return false;
  };
  if (!doc.is_object()) return fail("\"" + file_ + "\": a scene file is a JSON object {\"objects\": [...]}");
  for (auto& [key, value] : doc.items())
    if (key != "objects" && key != "templates")
      return fail("\"" + file_ + "\": unknown key \"" + key + "\"" + Suggest(key, {"objects", "templates"}));
  if (doc.contains("templates")) {
    if (!doc["templates"].is_object()) return fail("\"" + file_ + "\": \"templates\" is {name: object}");
    for (auto& [name, t] : doc["templates"].items()) scene.templates[name] = t;
  }
  const nlohmann::json empty = nlohmann::json::array();
  const nlohmann::json& objects = doc.contains("objects") ? doc["objects"] : empty;
  if (!objects.is_array()) return fail("\"" + file_ + "\": \"objects\" is a list");
  for (auto& desc : objects) {
    auto obj = MakeObjects(desc, ctx, "");
    if (!obj) return fail(ctx.errors.front());
    scene.Root().AddChild(std::move(obj));
  }
  // Pictures are most of a load: decode them side by side first, then read the fields.
  std::vector<std::string> pictures;
  CollectPictures(doc, pictures);
  std::vector<ImageRef> held = Prefetch(pictures, [&](float p) {
    if (progress) progress(0.85f * p);
  });
  size_t total = std::max<size_t>(1, CountObjects(objects)), done = 0;
  auto step = [&] {
    ++done;
    if (progress) progress(0.85f + 0.15f * float(done) / float(total));
  };
  for (size_t i = 0; i < objects.size(); ++i) {
    ReadFields(*scene.Root().Children()[i], objects[i], ctx, step);
    if (!ctx.errors.empty()) return fail(ctx.errors.front());
  }
  // Templates are checked now so a mistake in one shows when the scene loads, not mid-play.
  for (auto& [name, t] : scene.templates) {
    GameObject scratch("");
    ctx.localRoot = nullptr;
    std::string err;
    auto obj = MakeObjects(t, ctx, "template " + name);
    if (!ctx.errors.empty()) return fail(ctx.errors.front());
    GameObject* raw = scratch.AddChild(std::move(obj));
    ctx.localRoot = raw;
    ReadFields(*raw, t, ctx, {});
    ctx.localRoot = nullptr;
    if (!ctx.errors.empty()) return fail(ctx.errors.front());
  }
  return true;
}

GameObject* SceneBuilder::BuildObject(Scene& scene, const nlohmann::json& desc, GameObject* parent,
                                      std::string* error) {
  LoadContext ctx;
  ctx.file = file_;
  ctx.assets = &assets_;
  ctx.sceneRoot = &scene.Root();
  ctx.templates = &scene.templates;
  GameObject holder("");
  auto obj = MakeObjects(desc, ctx, "");
  if (!obj) {
    if (error) *error = ctx.errors.front();
    return nullptr;
  }
  GameObject* raw = holder.AddChild(std::move(obj));
  ctx.localRoot = raw;
  ReadFields(*raw, desc, ctx, {});
  if (!ctx.errors.empty()) {
    if (error) *error = ctx.errors.front();
    return nullptr;
  }
  // Hand the finished object to its parent.
  std::unique_ptr<GameObject> owned = std::move(holder.children_.front());
  holder.children_.clear();
  owned->parent_ = nullptr;
  return parent->AddChild(std::move(owned));
}

}  // namespace alefba
