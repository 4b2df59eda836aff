// A level button's gate, checked every frame against a stored number: open (white, takes
// presses) while the stored value equals the gate's number, otherwise grey and deaf. Gate 1 is
// always open. The level timers write the stored value when a level is finished.
#pragma once

#include "engine/core/behaviour.h"

namespace alefba {

class LevelGate : public Behaviour {
 public:
  static void Declare(Declarer<LevelGate>& d);
  GameObject* Lock = nullptr;  // the level's button; its Collider takes the presses
  std::string LockName;        // the stored-settings key
  int LockNumber = 0;          // the value that opens the gate

  void Update() override;
  std::string CheckFields() const override;
  bool IsOpen() const;
};

}  // namespace alefba
