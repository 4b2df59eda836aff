// Subsystems: the parts (physics, pointer targets, scene files) that add steps to the frame loop.
// The core knows none of them by name; each registers a maker at start-up and every engine
// makes one of each, in rank order:
//   ALEFBA_SUBSYSTEM(PhysicsWorld, 10)
#pragma once

#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <typeindex>
#include <vector>

#include "engine/core/math.h"

namespace alefba {

class Engine;
class GameObject;
class Scene;

class Subsystem {
 public:
  virtual ~Subsystem() = default;
  // After every FixedUpdate of one fixed step of `dt` seconds.
  virtual void FixedStep(double dt) {}
  // The object a pointer at `screen` (pixels, y down) lands on, or null. Subsystems are asked
  // in rank order; the first answer wins.
  virtual GameObject* PointerTarget(Vec2 screen) { return nullptr; }
};

// Turns scene-file documents into objects. Called from loading threads too, so it keeps no
// state between calls. `label` names the file in messages.
class SceneReader : public Subsystem {
 public:
  virtual bool ReadScene(Scene& scene, const nlohmann::json& doc, const std::string& label,
                         std::string* error, std::function<void(float)> progress) = 0;
  virtual GameObject* ReadObject(Scene& scene, const nlohmann::json& desc, GameObject* parent,
                                 const std::string& label, std::string* error) = 0;
};

struct SubsystemKind {
  std::type_index type;
  int rank;
  std::function<std::unique_ptr<Subsystem>(Engine&)> make;
};

// Every registered kind, by rank (equal ranks keep their registration order).
std::vector<SubsystemKind>& SubsystemKinds();
bool RegisterSubsystem(SubsystemKind kind);

#define ALEFBA_SUBSYSTEM_CAT2(a, b) a##b
#define ALEFBA_SUBSYSTEM_CAT(a, b) ALEFBA_SUBSYSTEM_CAT2(a, b)
#define ALEFBA_SUBSYSTEM(Type, rank)                                               \
  [[maybe_unused]] static const bool ALEFBA_SUBSYSTEM_CAT(kSubsystem_, __LINE__) = \
      ::alefba::RegisterSubsystem(                                                 \
          {std::type_index(typeid(Type)), rank,                                    \
           [](::alefba::Engine& e) -> std::unique_ptr<::alefba::Subsystem> {       \
             return std::make_unique<Type>(e);                                     \
           }})

}  // namespace alefba
