#include "activities/draw_manager.h"

#include "engine/render/camera.h"

namespace alefba {

void DrawManager::Declare(Declarer<DrawManager>& d) {
  d.Field("drawTemplate", &DrawManager::drawTemplate)
      .Field("letterMove", &DrawManager::letterMove)
      .Field("NextLevel", &DrawManager::NextLevel)
      .Field("hand", &DrawManager::hand)
      .Field("xLeft", &DrawManager::xLeft)
      .Field("xRight", &DrawManager::xRight)
      .Field("yUp", &DrawManager::yUp)
      .Field("yDown", &DrawManager::yDown)
      .Op("ShowButton", &DrawManager::ShowButton);
}
ALEFBA_COMPONENT(DrawManager, "DrawManager")

void DrawManager::Start() { planeZ = gameObject()->transform.z; }

void DrawManager::Update() {
  if (!hand) return;
  Vec2 h = hand->WorldPosition();
  if (!(h.x > xLeft && h.x < xRight && h.y < yUp && h.y > yDown)) return;
  Camera* cam = engine().MainCamera();
  if (!cam) return;
  Input& in = engine().GetInput();
  // An orthographic camera looks straight at the plane, so every pointer ray meets it.
  Vec2 p = cam->ScreenToWorldPoint(in.PointerPosition());
  if (in.PointerPressed()) {
    startPos = p;
    // Made where the finger is, so a stroke does not start with a streak from the centre.
    theTrail = drawTemplate.empty() ? nullptr : engine().Instantiate(drawTemplate.name);
    if (theTrail) {
      theTrail->SetWorldPosition(startPos);
      theTrail->transform.rotation = 0;
    }
  } else if (in.PointerHeld()) {
    // A hold that began outside the box has no trail to move.
    if (theTrail && !theTrail->PendingDestroy()) theTrail->SetWorldPosition(p);
  }
}

bool DrawManager::DotsDone() const {
  switch (letterMove) {
    case 1:
      return HasBeenClicked1;
    case 2:
      return HasBeenClicked1 && HasBeenClicked2;
    case 3:
      return HasBeenClicked1 && HasBeenClicked2 && HasBeenClicked3;
    case 4:
      return HasBeenClicked1 && HasBeenClicked2 && HasBeenClicked3 && HasBeenClicked4;
    default:
      return false;
  }
}

void DrawManager::FixedUpdate() {
  // Scheduled once: the button shows 1 s after the last needed dot.
  if (!showScheduled_ && DotsDone()) {
    showScheduled_ = true;
    Invoke("ShowButton", 1.0);
  }
}

void DrawManager::ShowButton() {
  if (NextLevel) NextLevel->SetActive(true);
}

}  // namespace alefba
