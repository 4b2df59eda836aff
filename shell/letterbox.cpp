#include "shell/letterbox.h"

#include "engine/render/camera.h"

namespace alefba {

namespace {
constexpr float kWideAspect = 1.7777778f;  // 16:9, the shape the scenes are laid out for
}

void DifferentAspectRatio::Declare(Declarer<DifferentAspectRatio>&) {}
ALEFBA_COMPONENT(DifferentAspectRatio, "DifferentAspectRatio")

std::string DifferentAspectRatio::CheckFields() const {
  if (!gameObject()->Get<Camera>()) return "put DifferentAspectRatio on the object that has the Camera";
  return "";
}

void DifferentAspectRatio::Start() {
  float a = (float(engine().ScreenWidth()) / float(engine().ScreenHeight())) / kWideAspect;
  if (a >= 1) return;
  gameObject()->Get<Camera>()->viewport = {0, (1 - a) / 2, 1, a};
}

}  // namespace alefba
