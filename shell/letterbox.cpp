/*
 * Hands the 16:9 shape to the Camera on the same object once, on waking, and leaves all later work
 * to that camera.
 */
#include "shell/letterbox.h"

#include "engine/render/camera.h"

namespace alefba {

namespace {
constexpr float kWideAspect = 1.7777778f;  // 16:9, the shape the scenes are laid out for
}

void DifferentAspectRatio::Declare(Declarer<DifferentAspectRatio>&) {}
ALEFBA_COMPONENT(DifferentAspectRatio, "DifferentAspectRatio")

std::string DifferentAspectRatio::CheckFields() const {
  if (!gameObject()->Get<Camera>())
    return "put DifferentAspectRatio on the object that has the Camera";
  return "";
}

void DifferentAspectRatio::Awake() {
  // Skipped without a Camera, which CheckFields reports.
  if (auto* camera = gameObject()->Get<Camera>()) camera->letterboxAspect = kWideAspect;
}

}  // namespace alefba
