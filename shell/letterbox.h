// Letterboxing for screens narrower than 16:9: the camera keeps its width and draws into a
// band across the middle of the screen, with equal bars above and below. The camera works the
// band out from the screen size whenever it draws, so it follows a resized window.
#pragma once

#include "engine/core/behaviour.h"

namespace alefba {

class DifferentAspectRatio : public Behaviour {
 public:
  static void Declare(Declarer<DifferentAspectRatio>& d);
  void Awake() override;
  std::string CheckFields() const override;
};

}  // namespace alefba
