#include "engine/ui/scroll_view.h"

#include <algorithm>

#include "engine/core/engine.h"
#include "engine/render/camera.h"

namespace alefba {

void ScrollView::Declare(Declarer<ScrollView>& d) {
  d.Field("content", &ScrollView::content)
      .Required()
      .Doc("the object a drag moves across")
      .Field("minX", &ScrollView::minX)
      .Doc("world units: the content's smallest local x")
      .Field("maxX", &ScrollView::maxX)
      .Doc("world units: the content's largest local x")
      .Op("ScrollTo", &ScrollView::ScrollTo);
}
ALEFBA_COMPONENT(ScrollView, "ScrollView")

std::string ScrollView::CheckFields() const {
  if (minX > maxX) return "\"minX\" is above \"maxX\"; give the content's smallest local x first";
  return "";
}

void ScrollView::ScrollTo(float x) {
  if (content) content->transform.position.x = std::clamp(x, minX, maxX);
}

void ScrollView::Update() {
  Input& in = engine().GetInput();
  Camera* cam = engine().MainCamera();
  if (!cam || !content) return;
  float x = in.PointerPosition().x;
  // A press on something that takes it (a piece, a button) is not a scroll.
  if (in.PointerPressed() && !engine().PressedObject()) {
    scrolling_ = true;
    lastScreenX_ = x;
  }
  if (scrolling_ && in.PointerHeld()) {
    // By the screen's movement, not the world point's: the content moves under the finger.
    float ppu = cam->PixelsPerUnit();
    if (ppu > 0) ScrollTo(content->transform.position.x + (x - lastScreenX_) / ppu);
    lastScreenX_ = x;
  }
  if (in.PointerReleased() || !in.PointerHeld()) scrolling_ = false;
}

}  // namespace alefba
