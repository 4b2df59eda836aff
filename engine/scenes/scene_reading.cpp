// The scene-file subsystem: the engine reads scenes and templates through it.
#include "engine/core/engine.h"
#include "engine/core/scene.h"
#include "engine/scenes/scene_file.h"

namespace alefba {

namespace {
// Adapts the engine's SceneReader interface to SceneBuilder: both reads make a fresh builder over
// the engine's assets and hand its result and error text straight back, so the reader itself keeps
// no state between them.
class SceneFileReader : public SceneReader {
 public:
  explicit SceneFileReader(Engine& engine) : engine_(engine) {}

  bool ReadScene(Scene& scene, const nlohmann::json& doc, const std::string& label,
                 std::string* error, std::function<void(float)> progress) override {
    // The builder takes the settings map by pointer, so it reads the engine's current values and
    // must not outlive them.
    SceneBuilder builder(engine_.Assets(), label, &engine_.GetServices().settings);
    return builder.Build(scene, doc, error, progress);
  }

  GameObject* ReadObject(Scene& scene, const nlohmann::json& desc, GameObject* parent,
                         const std::string& label, std::string* error) override {
    SceneBuilder builder(engine_.Assets(), label, &engine_.GetServices().settings);
    return builder.BuildObject(scene, desc, parent, error);
  }

 private:
  // Not owned; must outlive this reader, since both reads go through it.
  Engine& engine_;
};
}  // namespace

ALEFBA_SUBSYSTEM(SceneFileReader, 40);

}  // namespace alefba
