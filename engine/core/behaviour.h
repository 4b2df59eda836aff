// The base of the game's behaviours: a component with short ways to reach the engine.
#pragma once

#include "engine/core/engine.h"
#include "engine/core/routine.h"
#include "engine/core/scene.h"
#include "engine/scenes/declare.h"
#include "platform/preference_store.h"

namespace alefba {

class Behaviour : public Component {
 public:
  // Calls the named operation of this behaviour after `delay` seconds (every `repeat` seconds
  // after that when repeat > 0).
  void Invoke(const std::string& op, double delay) { engine().Invoke(this, op, delay); }
  void InvokeRepeating(const std::string& op, double delay, double repeat) {
    engine().Invoke(this, op, delay, repeat);
  }
  void CancelInvoke(const std::string& op = "") { engine().CancelInvoke(this, op); }
  bool IsInvoking(const std::string& op = "") const {
    return engine().IsInvoking(const_cast<Behaviour*>(this), op);
  }
  uint64_t StartRoutine(Routine r) { return engine().StartRoutine(this, std::move(r)); }
  void StopRoutines() { engine().StopRoutines(this); }

  GameObject* Find(std::string_view name) const { return engine().Find(name); }
  PreferenceStore& Prefs() const { return engine().Prefs(); }
  void Log(const std::string& text) const { engine().Log(text); }
  void LogError(const std::string& text) const { engine().Error(text); }
  bool VerboseOn() const { return engine().VerboseOn(); }
  void LogVerbose(const std::string& text) const { engine().Verbose(text); }
};

}  // namespace alefba
