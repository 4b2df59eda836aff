/*
 * Drags a character by the point where it was grabbed and pauses the page's scroll meanwhile.
 * OnPointerDown stores the offset, OnPointerDrag applies it and tracks the facing, and OnPointerUp
 * picks the idle animation from that facing and turns the scroll back on. Update works apart from
 * these, pulling the character back into the view's height whether or not it is held.
 */
#include "activities/drag/draging.h"

#include "activities/drag/drag_pieces.h"
#include "engine/anim/skeleton.h"
#include "engine/render/camera.h"
#include "engine/ui/scroll_view.h"

namespace alefba {

void Draging::Declare(Declarer<Draging>& d) {
  d.Field("skeletonAnimation", &Draging::skeletonAnimation)
      .Field("Scroll", &Draging::Scroll)
      .Field("Sound", &Draging::Sound)
      .Field("HasRotation", &Draging::HasRotation)
      .Field("screenPoint", &Draging::screenPoint)
      .Field("offset", &Draging::offset)
      .Field("rot", &Draging::rot)
      .Field("lastXVal", &Draging::lastXVal);
}
ALEFBA_COMPONENT(Draging, "Draging")

// The turn test reads the local x, so a scroll of the page under the character is no move.
void Draging::Start() { lastXVal = gameObject()->transform.position.x; }

void Draging::Update() {
  Camera* cam = engine().MainCamera();
  if (!cam) return;
  GameObject& o = *gameObject();
  Vec2 world = o.WorldPosition();
  Vec2 v = cam->WorldToViewportPoint(world);
  // The view spans 0 to 1, so a y of 1.2 is clamped to 1 and converted back to world units. The
  // world x is kept, so the character may still leave the view sideways.
  if (v.y >= 0 && v.y <= 1) return;
  v.y = Clamp01(v.y);
  o.SetWorldPosition({world.x, cam->ViewportToWorldPoint(v).y});
}

void Draging::OnPointerDown() {
  Camera* cam = engine().MainCamera();
  if (!cam) return;
  Vec2 world = gameObject()->WorldPosition();
  screenPoint = cam->WorldToScreenPoint(world);
  // Keeps the grabbed point under the finger. A character at x 5 taken at x 4 gives an offset of
  // 1, so a pointer at 6 puts it at 7; without the offset it would jump to the finger.
  offset = world - PointerWorldPoint(engine());
}

void Draging::OnPointerDrag() {
  if (Scroll) Scroll->SetEnabled(false);
  GameObject& o = *gameObject();
  o.SetWorldPosition(PointerWorldPoint(engine()) + offset);
  KeepAnimation(skeletonAnimation.Get(), "play", true);
  if (Sound) Sound->SetActive(true);
  if (!HasRotation) return;
  // An unchanged x matches neither branch below, so a purely vertical drag keeps the current
  // facing.
  float x = o.transform.position.x;
  if (x < lastXVal) {
    lastXVal = x;
    o.transform.yaw = 0;  // faces left
    rot = true;
  } else if (x > lastXVal) {
    lastXVal = x;
    o.transform.yaw = 180;  // faces right
    rot = false;
  }
}

void Draging::OnPointerUp() {
  if (Sound) Sound->SetActive(false);
  if (skeletonAnimation) {
    if (!HasRotation)
      skeletonAnimation->SetAnimation("idle", true);
    else
      skeletonAnimation->SetAnimation(rot ? "idle-left" : "idle-right", true);
  }
  if (Scroll) Scroll->SetEnabled(true);
}

}  // namespace alefba
