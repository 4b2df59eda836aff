// A level button's gate, checked every frame against a stored number: open (white, takes
// presses) while the stored value equals the gate's number, otherwise shut (its shut colour,
// deaf). Gate 1 is always open. The level timers write the stored value when a level is finished.
//
// A shut gate can still answer a tap, so a child sees why nothing opens: give the gate's own
// object a Collider (enabled only while the gate is shut, so it never takes an open button's
// press) and `onLockedPress` reactions, and show a padlock with `lockedLook`.
#pragma once

#include "engine/core/behaviour.h"

namespace alefba {

class LevelGate : public Behaviour {
 public:
  static void Declare(Declarer<LevelGate>& d);
  ObjectRef Lock;                           // the level's button; its Collider takes the presses
  std::string LockName;                     // the stored-settings key
  int LockNumber = 0;                       // the value that opens the gate
  Color shutColor{0.55f, 0.55f, 0.55f, 1};  // the own Sprite's colour while shut
  ObjectRef lockedLook;                     // optional: shown while shut, hidden while open
  Reactions onLockedPress;                  // run by a press on the own Collider while shut

  void Update() override;
  void OnPointerDown() override;
  std::string CheckFields() const override;
  bool IsOpen() const;
};

}  // namespace alefba
