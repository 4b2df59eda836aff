/*
 * Turns parsed JSON into game objects in two passes. MakeObjects first creates the tree of objects
 * and components, then ReadFields fills in the values, so a path in one object can name another
 * that comes later in the file. The passes match objects and components to their JSON by index, so
 * both must see the same lists in the same order. One LoadContext travels through them with the
 * current position, the number range in force and the errors so far. Build loads a whole scene and
 * BuildObject a single object, and both call CheckNesting before anything recurses.
 */
#include "engine/scenes/scene_file.h"

#include <algorithm>
#include <atomic>
#include <mutex>
#include <thread>

#include "engine/core/engine.h"

namespace alefba {

namespace {
std::string Suggest(const std::string& word, const std::vector<std::string>& names) {
  std::string near = NearestName(word, names);
  return near.empty() ? "" : " (did you mean \"" + near + "\"?)";
}

std::vector<std::string> NamesOf(const std::vector<ObjectKey>& keys) {
  std::vector<std::string> out;
  for (auto& k : keys) out.push_back(k.name);
  return out;
}

const ObjectKey* FindKey(const std::vector<ObjectKey>& keys, const std::string& name) {
  for (auto& k : keys)
    if (k.name == name) return &k;
  return nullptr;
}

// Passing nullptr as `at` leaves the key without a reader: FindKey still accepts it and --describe
// still lists it, but ReadFields skips it. F then supplies just the type text, which is why
// "rect", "components" and "children" can use int as a placeholder and replace that text.
template <class F, class At>
ObjectKey Key(std::string name, std::string doc, At at, double lo = -kSceneNumberLimit,
              double hi = kSceneNumberLimit) {
  ObjectKey k;
  k.name = std::move(name);
  k.doc = std::move(doc);
  k.min = lo;
  k.max = hi;
  k.type = [] { return FieldTypeName<F>(); };
  if constexpr (!std::is_same_v<At, std::nullptr_t>)
    k.read = [at](GameObject& o, const nlohmann::json& j, LoadContext& ctx) {
      FieldCodec<F>::Read(j, at(o), ctx);
    };
  return k;
}

// Reads one declared key with its range in force.
void ReadKey(const ObjectKey& key, GameObject& obj, const nlohmann::json& value, LoadContext& ctx,
             const std::string& label) {
  // The label and range travel in the shared context, where the codecs look for them. Both are
  // reset after the read so that the next value does not inherit them.
  ctx.fieldName = label;
  ctx.min = key.min;
  ctx.max = key.max;
  key.read(obj, value, ctx);
  ctx.fieldName.clear();
  ctx.min = -kSceneNumberLimit;
  ctx.max = kSceneNumberLimit;
}
}  // namespace

const std::vector<ObjectKey>& SceneBuilder::RectKeys() {
  static const std::vector<ObjectKey> keys = [] {
    std::vector<ObjectKey> k;
    // This accessor reaches only anchorMin; the "rect" reader copies the value to anchorMax once
    // the key has been read.
    k.push_back(Key<Vec2>(
        "anchor", "0..1 of the parent rect; sets anchorMin and anchorMax together",
        [](GameObject& o) -> Vec2& { return o.rect.anchorMin; }, -10, 10));
    k.push_back(Key<Vec2>(
        "anchorMin", "0..1 of the parent rect: the lower-left anchor",
        [](GameObject& o) -> Vec2& { return o.rect.anchorMin; }, -10, 10));
    k.push_back(Key<Vec2>(
        "anchorMax", "0..1 of the parent rect: the upper-right anchor",
        [](GameObject& o) -> Vec2& { return o.rect.anchorMax; }, -10, 10));
    k.push_back(Key<Vec2>(
        "pivot", "0..1 of this rect: the point placed at the anchors",
        [](GameObject& o) -> Vec2& { return o.rect.pivot; }, -10, 10));
    k.push_back(Key<Vec2>("offset", "canvas units: the pivot's offset from the anchor point",
                          [](GameObject& o) -> Vec2& { return o.rect.offset; }));
    k.push_back(Key<Vec2>(
        "size", "canvas units added to the anchors' span; 0 or more where the anchors meet",
        [](GameObject& o) -> Vec2& { return o.rect.size; }, -1e4, 1e4));
    return k;
  }();
  return keys;
}

// The order of this table is the order in which ReadFields reads the keys and --describe prints
// them. MakeObjects refuses a key that is not listed, so a new key must be added here before a
// file can use it.
const std::vector<ObjectKey>& SceneBuilder::ObjectKeys() {
  static const std::vector<ObjectKey> keys = [] {
    std::vector<ObjectKey> k;
    k.push_back(Key<std::string>("name", "paths name objects by it (\"Canvas/Panel\")", nullptr));
    k.back().required = true;
    k.push_back(Key<std::string>("tag",
                                 "found by FindWithTag; \"MainCamera\" marks the main camera",
                                 [](GameObject& o) -> std::string& { return o.tag; }));
    k.push_back(Key<bool>("active", "false: the object and its subtree start hidden",
                          [](GameObject& o) -> bool& { return o.active_; }));
    k.push_back(Key<Vec2>("position",
                          "relative to the parent: world units, or canvas units under a canvas",
                          [](GameObject& o) -> Vec2& { return o.transform.position; }));
    k.push_back(
        Key<float>("z", "smaller is nearer the camera; pointer events go to the nearest collider",
                   [](GameObject& o) -> float& { return o.transform.z; }));
    k.push_back(Key<float>(
        "rotation", "degrees, counter-clockwise",
        [](GameObject& o) -> float& { return o.transform.rotation; }, -36000, 36000));
    k.push_back(Key<float>(
        "yaw", "degrees about the vertical axis; 180 mirrors the object across",
        [](GameObject& o) -> float& { return o.transform.yaw; }, -36000, 36000));
    ObjectKey scale = Key<Vec2>(
        "scale", "a number for both axes, or [x, y]; negative mirrors",
        [](GameObject& o) -> Vec2& { return o.transform.scale; }, -1e4, 1e4);
    scale.type = [] { return std::string("number or [x, y]"); };
    // The plain Vec2 reader is saved, then wrapped. The number 2 becomes {2, 2}, while [2, -1]
    // goes to the saved reader. Both forms obey the range of -10000 to 10000, because ReadKey sets
    // it before calling the wrapper.
    auto vec = scale.read;
    scale.read = [vec](GameObject& o, const nlohmann::json& j, LoadContext& ctx) {
      if (!j.is_number()) return vec(o, j, ctx);
      double s = 0;
      if (ctx.Number(j, s)) o.transform.scale = {float(s), float(s)};
    };
    k.push_back(std::move(scale));
    k.push_back(Key<int>("order", "drawing order within its layer; higher draws on top",
                         [](GameObject& o) -> int& { return o.order; }));
    ObjectKey rect = Key<int>("rect",
                              "placement in the parent's rect (objects under a Canvas); keys: "
                              "anchor, anchorMin, anchorMax, pivot, offset, size",
                              nullptr);
    rect.type = [] { return std::string("{key: value}, see --describe rect"); };
    rect.read = [](GameObject& o, const nlohmann::json& r, LoadContext& ctx) {
      if (!r.is_object())
        return ctx.Error(
            "\"rect\" is {\"anchor\": [x, y], \"pivot\": [x, y], \"offset\": [x, y], \"size\": [w, "
            "h]}");
      // Set even for an empty {}, so the presence of the key alone marks the rect as used.
      o.rect.used = true;
      const auto& keys = RectKeys();
      for (auto& [name, value] : r.items()) {
        const ObjectKey* key = FindKey(keys, name);
        if (!key) {
          ctx.fieldName = "rect";
          ctx.Error("unknown rect key \"" + name + "\"" + Suggest(name, NamesOf(keys)));
          continue;
        }
        ReadKey(*key, o, value, ctx, "rect." + name);
        // nlohmann::json iterates an object in sorted key order, so "anchor" comes before
        // "anchorMax" and "anchorMin" and either can still override it. {"anchor": [0, 0],
        // "anchorMax": [1, 0]} ends with anchorMin (0, 0) and anchorMax (1, 0).
        if (name == "anchor") o.rect.anchorMax = o.rect.anchorMin;
      }
      // A negative size only makes sense where the anchors stretch the rect.
      for (int axis = 0; axis < 2; ++axis) {
        // Runs after the loop because it needs the final anchors and size together. Anchors at 0
        // and 1 give a span of 1, so a size of -40 passes; anchors both at 0.5 give a span of 0,
        // and -40 is an error.
        float span = axis == 0 ? o.rect.anchorMax.x - o.rect.anchorMin.x
                               : o.rect.anchorMax.y - o.rect.anchorMin.y;
        float size = axis == 0 ? o.rect.size.x : o.rect.size.y;
        if (span <= 0 && size < 0) {
          ctx.fieldName = "rect.size";
          ctx.Error(std::string("the ") + (axis == 0 ? "width" : "height") + " is " +
                    std::to_string(size) +
                    "; it is 0 or more unless anchorMin and anchorMax stretch the rect");
          ctx.fieldName.clear();
        }
      }
    };
    k.push_back(std::move(rect));
    k.push_back(Key<bool>("dontDestroyOnLoad",
                          "true: the (top-level) object survives scene changes",
                          [](GameObject& o) -> bool& { return o.dontDestroyOnLoad; }));
    ObjectKey comps = Key<int>(
        "components", "[{\"type\": Kind, field: value, ...}]; see --describe Kind", nullptr);
    comps.type = [] { return std::string("list of components"); };
    k.push_back(std::move(comps));
    ObjectKey kids = Key<int>("children", "objects below this one, in drawing order", nullptr);
    kids.type = [] { return std::string("list of objects"); };
    k.push_back(std::move(kids));
    return k;
  }();
  return keys;
}

// Takes every string with a picture extension, whichever field it sits in. The match is
// case-sensitive, ".png" alone is too short to count, and a name already in `out` is not added
// again.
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

// An object with "active": false is skipped together with its subtree. Names are not deduplicated,
// so a clip used by two sources appears twice.
void SceneBuilder::CollectStartingSounds(const nlohmann::json& objects,
                                         std::vector<std::string>& out) {
  if (!objects.is_array()) return;
  for (const auto& o : objects) {
    if (!o.is_object() || o.value("active", true) == false) continue;
    if (auto comps = o.find("components"); comps != o.end() && comps->is_array())
      for (const auto& c : *comps)
        if (c.is_object() && c.value("type", "") == "AudioSource" &&
            c.value("playOnAwake", false) == true && c.contains("clip") && c["clip"].is_string())
          out.push_back(c["clip"].get<std::string>());
    if (auto kids = o.find("children"); kids != o.end()) CollectStartingSounds(*kids, out);
  }
}

// Entry i of the result belongs to names[i]. `progress` may be called from a worker thread, but
// under the mutex, so calls do not overlap and the fraction only rises.
std::vector<ImageRef> SceneBuilder::Prefetch(const std::vector<std::string>& names,
                                             const std::function<void(float)>& progress) {
  std::vector<ImageRef> held(names.size());
  if (names.empty()) return held;
  std::atomic<size_t> next{0};
  std::mutex mutex;
  size_t finished = 0;
  auto work = [&] {
    // The atomic next++ gives each index to exactly one thread, so each slot of `held` has a
    // single writer and needs no lock.
    for (size_t i = next++; i < names.size(); i = next++) {
      std::string ignored;  // a missing picture is reported by the field that names it
      held[i] = assets_.Image(names[i], &ignored);
      std::lock_guard lock(mutex);
      ++finished;
      if (progress) progress(float(finished) / float(names.size()));
    }
  };
  // The smallest of the picture count, the core count and 4; hardware_concurrency may report 0,
  // hence the floor of 1. Ten pictures on eight cores use 4 threads: three in the pool and the
  // calling one.
  size_t threads =
      std::min<size_t>({names.size(), std::max(1u, std::thread::hardware_concurrency()), 4});
  std::vector<std::thread> pool;
  for (size_t t = 1; t < threads; ++t) pool.emplace_back(work);
  work();
  for (auto& t : pool) t.join();
  return held;
}

SceneBuilder::SceneBuilder(AssetLibrary& assets, std::string fileLabel,
                           const std::map<std::string, std::string>* settings)
    : assets_(assets), file_(std::move(fileLabel)), settings_(settings) {}

// `value` must contain "setting", which ReadComponents checks before calling. When this returns
// false the error is already recorded and `out` is not meant to be loaded.
bool SceneBuilder::ResolveSetting(const nlohmann::json& value, nlohmann::json& out,
                                  LoadContext& ctx, bool forText) const {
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
  // The text 12 becomes the number 12 here, while text that parses as a JSON string is kept raw,
  // with its quotes.
  if (out.is_discarded() || out.is_string()) out = it->second;
  // A text field keeps the text as written: "007" or "1" is an id, not a number. Lists still
  // go through, so {"setting": ..., "index": n} picks an entry.
  if (forText && !out.is_structured()) out = it->second;
  if (value.contains("index")) {
    const auto& index = value["index"];
    // is_number_unsigned comes first because it rules out -1 and 1.5 before the conversion to
    // size_t. With the setting [3, 5], index 1 gives 5 and index 2 is an error.
    if (!index.is_number_unsigned() || !out.is_array() || index.get<size_t>() >= out.size()) {
      ctx.Error("build setting \"" + name + "\" has no entry " + index.dump() + " (it holds " +
                (out.is_array() ? std::to_string(out.size()) + " entries" : "no list") + ")");
      return false;
    }
    out = nlohmann::json(out[index.get<size_t>()]);
  }
  return true;
}

// Descendants count too: one object with two children gives 3. This matches ReadFields, which
// calls its step once per object, so Build can use the count as the total for progress.
size_t SceneBuilder::CountObjects(const nlohmann::json& list) {
  size_t n = 0;
  if (!list.is_array()) return 0;
  for (auto& o : list) {
    ++n;
    if (o.is_object() && o.contains("children")) n += CountObjects(o["children"]);
  }
  return n;
}

// Creates one object and its subtree without reading field values. `desc` must lie inside the JSON
// that `holder` owns. Each null return records an error first, so callers can take errors.front()
// without checking.
std::unique_ptr<GameObject> SceneBuilder::MakeObjects(
    const nlohmann::json& desc, LoadContext& ctx, const std::string& parentPath, size_t depth,
    const std::shared_ptr<const nlohmann::json>& holder) {
  if (!desc.is_object()) {
    ctx.objectPath = parentPath;
    ctx.Error("each object is a JSON object {\"name\": ..., ...}");
    return nullptr;
  }
  std::string name =
      desc.contains("name") && desc["name"].is_string() ? desc["name"].get<std::string>() : "";
  std::string path = parentPath.empty() ? name : parentPath + "/" + name;
  ctx.objectPath = path;
  ctx.fieldName.clear();
  if (name.empty()) {
    ctx.Error("an object needs a \"name\"");
    return nullptr;
  }
  // Top-level objects have depth 1, so an object at exactly kMaxDepth is still accepted.
  if (depth > kMaxDepth) {
    ctx.Error("objects nest at most " + std::to_string(kMaxDepth) + " deep; move this one up");
    return nullptr;
  }
  const auto& keys = ObjectKeys();
  for (auto& [key, value] : desc.items())
    if (!FindKey(keys, key)) {
      ctx.Error("unknown key \"" + key + "\"" + Suggest(key, NamesOf(keys)));
      return nullptr;
    }
  auto obj = std::make_unique<GameObject>(name);
  // The aliasing constructor points `source` at this object's own JSON while sharing ownership of
  // the whole list, so the description lives as long as any object made from it.
  obj->source = std::shared_ptr<const nlohmann::json>(holder, &desc);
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
      // Each entry must add its component in file order, because ReadComponents pairs entry i with
      // component i.
      obj->AddComponent(*info);
    }
  }
  if (desc.contains("children")) {
    if (!desc["children"].is_array()) {
      ctx.Error("\"children\" is a list of objects");
      return nullptr;
    }
    for (auto& child : desc["children"]) {
      auto c = MakeObjects(child, ctx, path, depth + 1, holder);
      if (!c) return nullptr;
      obj->AddChild(std::move(c));
    }
  }
  return obj;
}

// Errors do not stop the reading; the caller looks at ctx.errors afterwards. `step` may be empty,
// and otherwise runs once per object, before its children.
void SceneBuilder::ReadFields(GameObject& obj, const nlohmann::json& desc, LoadContext& ctx,
                              const std::function<void()>& step, const std::string& path) {
  ctx.objectPath = path;
  ctx.object = &obj;
  ctx.fieldName.clear();
  // Walks the table rather than the file, so keys are read in a fixed order and those without a
  // reader are passed over.
  for (const ObjectKey& key : ObjectKeys())
    if (key.read && desc.contains(key.name)) ReadKey(key, obj, desc[key.name], ctx, key.name);
  ctx.objectPath = path;
  if (desc.contains("components")) ReadComponents(obj, desc["components"], ctx);
  if (step) step();
  if (desc.contains("children")) {
    const auto& kids = desc["children"];
    for (size_t i = 0; i < kids.size() && i < obj.Children().size(); ++i) {
      GameObject& child = *obj.Children()[i];
      ReadFields(child, kids[i], ctx, step, path.empty() ? child.name : path + "/" + child.name);
    }
  }
}

void SceneBuilder::ReadComponents(GameObject& obj, const nlohmann::json& comps, LoadContext& ctx) {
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
      ctx.min = field->min;
      ctx.max = field->max;
      // An object counts as a setting reference when it holds "setting" alone or with "index".
      // {"setting": "a", "x": 1} has size 2 where 1 is expected, so it goes to the field's own
      // loader.
      if (value.is_object() && value.contains("setting") &&
          value.size() == (value.contains("index") ? 2u : 1u)) {
        nlohmann::json resolved;
        if (ResolveSetting(value, resolved, ctx, field->text)) field->load(comp, resolved, ctx);
      } else {
        field->load(comp, value, ctx);
      }
      ctx.min = -kSceneNumberLimit;
      ctx.max = kSceneNumberLimit;
    }
    // One line names the first missing field and lists the others.
    const FieldInfo* first = nullptr;
    std::string others;
    for (const FieldInfo& f : type.fields) {
      if (!f.required) continue;
      auto it = comps[i].find(f.name);
      // An explicit null counts as missing; a setting reference counts as given.
      if (it != comps[i].end() && !it->is_null()) continue;
      if (!first)
        first = &f;
      else
        others += (others.empty() ? "" : ", ") + ("\"" + f.name + "\"");
    }
    if (first) {
      ctx.fieldName = type.name + "." + first->name;
      ctx.Error("missing (" + (first->type ? first->type() : std::string("a value")) + ")" +
                (first->doc.empty() ? "" : ": " + first->doc) +
                (others.empty() ? "" : "; also missing: " + others));
    }
    ctx.fieldName.clear();
    // ctx.errors covers the whole load so far, so an earlier error in any object skips this check.
    // CheckFields therefore runs only on values that were read without an error.
    if (ctx.errors.empty())
      if (std::string problem = comp.CheckFields(); !problem.empty())
        ctx.Error(type.name + ": " + problem);
  }
}

bool SceneBuilder::CheckNesting(const nlohmann::json& doc, std::string* error) const {
  // Counted without recursion: a hostile file may nest far deeper than the stack allows.
  std::vector<std::pair<const nlohmann::json*, size_t>> stack{{&doc, 1}};
  while (!stack.empty()) {
    auto [j, depth] = stack.back();
    stack.pop_back();
    if (depth > kMaxNesting) {
      if (error)
        *error = "\"" + file_ + "\": nests deeper than " + std::to_string(kMaxNesting) +
                 " levels; objects nest at most " + std::to_string(kMaxDepth) + " deep";
      return false;
    }
    // Each level of objects costs two levels of JSON, the "children" list and the object in it. In
    // a scene file the document is level 1, "objects" is 2, a top-level object is 3 and its child
    // is 5.
    if (j->is_structured())
      for (const auto& c : *j) stack.push_back({&c, depth + 1});
  }
  return true;
}

// A false return undoes nothing: templates and top-level objects added before the error stay in
// `scene`. `progress` may be empty.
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
  if (!doc.is_object())
    return fail("\"" + file_ + "\": a scene file is a JSON object {\"objects\": [...]}");
  if (!CheckNesting(doc, error)) return false;
  for (auto& [key, value] : doc.items())
    if (key != "objects" && key != "templates")
      return fail("\"" + file_ + "\": unknown key \"" + key + "\"" +
                  Suggest(key, {"objects", "templates"}));
  if (doc.contains("templates")) {
    if (!doc["templates"].is_object())
      return fail("\"" + file_ + "\": \"templates\" is {name: object}");
    // Stored before any field is read, because ctx.templates points at this map. A template
    // already there under the same name is replaced.
    for (auto& [name, t] : doc["templates"].items()) scene.templates[name] = t;
  }
  // A shared copy, because each object keeps a pointer into it that must stay valid after `doc` is
  // gone.
  auto shared = std::make_shared<const nlohmann::json>(
      doc.contains("objects") ? doc["objects"] : nlohmann::json::array());
  const nlohmann::json& objects = *shared;
  if (!objects.is_array()) return fail("\"" + file_ + "\": \"objects\" is a list");
  for (auto& desc : objects) {
    auto obj = MakeObjects(desc, ctx, "", 1, shared);
    if (!obj) return fail(ctx.errors.front());
    scene.Root().AddChild(std::move(obj));
  }
  // Pictures are most of a load: decode them side by side first, then read the fields.
  std::vector<std::string> pictures;
  // Scans the whole document, so pictures named only in templates are decoded here as well.
  CollectPictures(doc, pictures);
  std::vector<ImageRef> held = Prefetch(pictures, [&](float p) {
    if (progress) progress(0.85f * p);
  });
  // Decoding fills the first 0.85 of the progress and reading objects the rest: after 10 of 20
  // objects it stands at 0.85 + 0.075 = 0.925.
  size_t total = std::max<size_t>(1, CountObjects(objects)), done = 0;
  auto step = [&] {
    ++done;
    if (progress) progress(0.85f + 0.15f * float(done) / float(total));
  };
  for (size_t i = 0; i < objects.size(); ++i) {
    // Pairs child i of the root with entry i, so the root must have had no children before Build
    // added these.
    GameObject& top = *scene.Root().Children()[i];
    ReadFields(top, objects[i], ctx, step, top.name);
    if (!ctx.errors.empty()) return fail(ctx.errors.front());
  }
  // A sound that plays as the scene starts is decoded now (on the loading thread of a
  // background load), not in the frame that shows the scene.
  std::vector<std::string> sounds;
  CollectStartingSounds(objects, sounds);
  for (const std::string& name : sounds) {
    std::string ignored;  // a missing sound is reported by the field that names it
    if (SoundRef sound = assets_.Sound(name, &ignored)) sound->Chunk();
  }
  // Templates are checked now so a mistake in one shows when the scene loads, not mid-play.
  for (auto& [name, t] : scene.templates) {
    // Each template is built under a throwaway parent that is destroyed at the end of the round;
    // only the errors matter.
    GameObject scratch("");
    ctx.localRoot = nullptr;
    std::string err;
    auto copy = std::make_shared<const nlohmann::json>(t);
    auto obj = MakeObjects(*copy, ctx, "template " + name, 1, copy);
    if (!ctx.errors.empty()) return fail(ctx.errors.front());
    GameObject* raw = scratch.AddChild(std::move(obj));
    // Lets paths inside the template find its own objects, which are not in the scene's tree.
    ctx.localRoot = raw;
    ReadFields(*raw, *copy, ctx, {}, raw->name);
    ctx.localRoot = nullptr;
    if (!ctx.errors.empty()) return fail(ctx.errors.front());
  }
  return true;
}

// Returns the new child of `parent`, which must not be null. On failure it returns null, with the
// first error in *error if given.
GameObject* SceneBuilder::BuildObject(Scene& scene, const nlohmann::json& desc, GameObject* parent,
                                      std::string* error) {
  LoadContext ctx;
  ctx.file = file_;
  ctx.assets = &assets_;
  ctx.sceneRoot = &scene.Root();
  ctx.templates = &scene.templates;
  if (!CheckNesting(desc, error)) return nullptr;
  // The object grows under this temporary parent, so a failed read destroys it on return and
  // `parent` is not touched.
  GameObject holder("");
  auto shared = std::make_shared<const nlohmann::json>(desc);
  auto obj = MakeObjects(*shared, ctx, "", 1, shared);
  if (!obj) {
    if (error) *error = ctx.errors.front();
    return nullptr;
  }
  GameObject* raw = holder.AddChild(std::move(obj));
  // Paths are tried inside the new object first, so its references reach its own parts even when
  // the scene has objects with the same names.
  ctx.localRoot = raw;
  ReadFields(*raw, *shared, ctx, {}, raw->name);
  if (!ctx.errors.empty()) {
    if (error) *error = ctx.errors.front();
    return nullptr;
  }
  // Hand the finished object to its parent.
  std::unique_ptr<GameObject> owned = std::move(holder.children_.front());
  // The move left an empty pointer in the list, so the list is cleared. parent_ is reset because
  // the holder it points at is destroyed on return.
  holder.children_.clear();
  owned->parent_ = nullptr;
  return parent->AddChild(std::move(owned));
}

}  // namespace alefba
