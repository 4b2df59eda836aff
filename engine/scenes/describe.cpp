/*
 * Turns the declarations that drive scene loading into text for content authors. DescribeKind
 * answers "object" and "rect" from the scene loader's own key tables and looks up every other kind
 * in the TypeRegistry. Both routes print each field through Describe, so a field declared for
 * loading shows up here without further work.
 */
#include "engine/scenes/describe.h"

#include <cstdio>

#include "engine/scenes/scene_file.h"

namespace alefba {

namespace {
std::string Number(double v) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%g", v);
  return buf;
}

void Describe(const FieldDoc& f, std::string& out) {
  out += "  " + f.name + ": " + (f.type ? f.type() : std::string("value"));
  // Changing one bound from the default is enough to print both.
  if (f.min != -kSceneNumberLimit || f.max != kSceneNumberLimit)
    out += ", numbers " + Number(f.min) + " to " + Number(f.max);
  if (f.required) out += ", required";
  if (!f.doc.empty()) out += " -- " + f.doc;
  out += "\n";
}
}  // namespace

bool DescribeKind(const std::string& kind, std::string& out, std::string* error) {
  // Cleared first, so a failed lookup leaves `out` empty.
  out.clear();
  if (kind == "object" || kind == "rect") {
    out = kind == "object" ? "object (the keys of each object in a scene file)\n"
                           : "rect (the keys of an object's \"rect\", under a Canvas)\n";
    for (const ObjectKey& k :
         kind == "object" ? SceneBuilder::ObjectKeys() : SceneBuilder::RectKeys())
      Describe(k, out);
    return true;
  }
  const TypeInfo* type = TypeRegistry::Get().Find(kind);
  if (!type) {
    // The two names handled above are added so that a misspelt "object" or "rect" can be suggested
    // as well.
    std::vector<std::string> names = TypeRegistry::Get().Names();
    names.push_back("object");
    names.push_back("rect");
    std::string near = NearestName(kind, names);
    if (error)
      *error = "no kind \"" + kind + "\"" +
               (near.empty() ? "" : " (did you mean \"" + near + "\"?)") +
               "; kinds are \"object\", \"rect\" and every component and behaviour";
    return false;
  }
  out = type->name + " (component; every component also takes \"enabled\": true/false)\n";
  for (const FieldInfo& f : type->fields) Describe(f, out);
  if (!type->ops.empty()) {
    out += "operations:";
    for (const OpInfo& op : type->ops) out += " " + op.name;
    out += "\n";
  }
  return true;
}

}  // namespace alefba
