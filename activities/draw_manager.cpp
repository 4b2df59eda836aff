#include "activities/draw_manager.h"

#include <algorithm>

#include "activities/point_to_point.h"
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
  Camera* cam = engine().MainCamera();
  if (!cam) return;
  Input& in = engine().GetInput();
  // An orthographic camera looks straight at the plane, so every pointer ray meets it.
  Vec2 p = cam->ScreenToWorldPoint(in.PointerPosition());
  // Drawing over the dots counts wherever the guide hand is, as a press on them does.
  if (in.PointerHeld() || in.PointerPressed()) {
    ReachAlong(in.PointerPressed() || !fingerDown_ ? p : finger_, p);
    fingerDown_ = true;
    finger_ = p;
  } else {
    fingerDown_ = false;
  }
  if (!hand) return;
  Vec2 h = hand->WorldPosition();
  if (!(h.x > xLeft && h.x < xRight && h.y < yUp && h.y > yDown)) return;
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

void DrawManager::AddDot(PointTopoint* dot) {
  if (std::none_of(dots_.begin(), dots_.end(), [&](auto& d) { return d.Get() == dot; }))
    dots_.emplace_back(dot);
}

void DrawManager::RemoveDot(PointTopoint* dot) {
  std::erase_if(dots_, [&](auto& d) { return !d || d.Get() == dot; });
}

void DrawManager::ReachAlong(Vec2 a, Vec2 b) {
  // Reaching a dot shows the next, which may lie further on the same way: look again from there.
  for (size_t round = 0; round <= dots_.size(); ++round) {
    PointTopoint* first = nullptr;
    Vec2 firstAt;
    float nearest = 0;
    std::vector<Ref<PointTopoint>> live = dots_;
    for (auto& ref : live) {
      PointTopoint* d = ref.Get();
      Vec2 at;
      if (!d || d->Reached() || !d->FirstContact(a, b, at)) continue;
      float along = (at - a).Length();
      if (!first || along < nearest) first = d, firstAt = at, nearest = along;
    }
    if (!first) return;
    first->Reach();
    a = firstAt;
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
