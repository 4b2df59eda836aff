// An orthographic camera: what part of the world is drawn where on the screen. Where is worked
// out from the screen size whenever asked, so a resized window shows the same view at once.
#pragma once

#include "engine/render/stage.h"
#include "engine/scenes/declare.h"

namespace alefba {

struct Ray2D {
  Vec2 origin;     // the world point under the screen point
  Vec2 direction;  // into the scene (2D games probe at the origin)
};

class Camera : public Component {
 public:
  static void Declare(Declarer<Camera>& d);
  float orthographicSize = 5;  // half the visible height, world units
  // Above 0: on a stage narrower than this width / height the camera keeps its width and draws
  // into a band of this shape across the stage's middle (bars above and below).
  float letterboxAspect = 0;
  Rect viewport{0, 0, 1, 1};  // part of the stage (or of the band), 0..1, origin bottom-left
  Color background{0.53f, 0.81f, 0.92f, 1};
  int depth = 0;  // cameras draw by depth
  // What it draws: the subtrees of `only` when set (else the whole world), minus those of
  // `skip`. Two cameras can so draw a scrolling backdrop and a still foreground.
  ObjectRef only;
  std::vector<ObjectRef> skip;

  // Whether this camera draws `o`.
  bool Sees(const GameObject& o) const;

  // Screen pixels (origin top-left) <-> world units.
  Vec2 ScreenToWorldPoint(Vec2 screen) const;
  Vec2 WorldToScreenPoint(Vec2 world) const;
  Vec2 ViewportToWorldPoint(Vec2 viewport01) const;
  Vec2 WorldToViewportPoint(Vec2 world) const;
  Ray2D ScreenPointToRay(Vec2 screen) const;
  Affine WorldToScreen() const;
  // The pixels it draws into: its viewport of the stage or of the band.
  PixelRect ScreenArea() const;
  float PixelsPerUnit() const;
  // Visible world size.
  Vec2 WorldSize() const;
};

}  // namespace alefba
