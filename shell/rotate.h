// A knob turned by dragging: while the pointer drags it, the object turns about its centre to
// follow the pointer, keeping the angle it had to the pointer when the press began.
#pragma once

#include "engine/core/behaviour.h"

namespace alefba {

class rotate : public Behaviour {
 public:
  static void Declare(Declarer<rotate>& d);
  float baseAngle = 0;  // degrees: pointer angle minus the object's own angle at the press

  void OnPointerDown() override;
  void OnPointerDrag() override;
  std::string CheckFields() const override;

 private:
  // Degrees of the pointer around the object's centre on the screen, counter-clockwise.
  float PointerAngle() const;
};

}  // namespace alefba
