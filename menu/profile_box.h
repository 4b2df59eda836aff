// The child profile box on the menu: the phone step, the child step and the summary, shown one
// at a time by the state the stored keys hold (no phone / phone but no city / complete).
#pragma once

#include "engine/core/engine.h"
#include "engine/core/object.h"

namespace alefba {

// Panels are the box's children 0 (phone), 1 (child), 2 (summary); see the menu scene.
class ProfileBox {
 public:
  ProfileBox(Engine& engine, GameObject* box) : engine_(engine), box_(box) {}
  // Shows the box at the panel of the profile's state.
  void Open();
  // Stores the number typed into the object named "phone number" when it is a mobile number.
  void ConfirmPhoneNumber();
  // 1: leaves the phone step; any other number but 0: saves the child step.
  void Next(int a);

 private:
  GameObject* Panel(size_t i) const;
  void StopPrompt();
  void ShowOnly(size_t panel);
  void FillSummary();
  Engine& engine_;
  GameObject* box_;
};

}  // namespace alefba
