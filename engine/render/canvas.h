// A screen-space layer for UI. Its children are placed by rect (anchors, pivot, offset, size)
// in canvas units; the canvas covers the stage (the whole screen but on tall ones) and scales so
// that its height is `referenceSize.y` units, which keeps layouts whole from 4:3 to 21:9 when
// anchored to the sides. Everything is worked out from the screen size when asked, so a
// resized window is laid out again at once.
#pragma once

#include "engine/render/stage.h"
#include "engine/scenes/declare.h"

namespace alefba {

class Canvas : public Component {
 public:
  static void Declare(Declarer<Canvas>& d);
  Vec2 referenceSize{1280, 720};
  int sortOrder = 0;  // canvases draw by this order; below 0 behind the world, else above it

  // The canvas in its own units for the current screen.
  Vec2 Size() const;
  float Scale() const;  // screen pixels per canvas unit
  // Where on the screen the canvas lies.
  PixelRect ScreenArea() const;
  // Canvas space (y up, origin bottom-left) to screen pixels (y down).
  Affine ToScreen() const;

  bool IsUiRoot() const override { return true; }
  Vec2 UiRootSize() const override { return Size(); }
};

}  // namespace alefba
