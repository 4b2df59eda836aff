// A screen-space layer for UI. Its children are placed by rect (anchors, pivot, offset, size)
// in canvas units; the canvas scales so that its height is `referenceSize.y` units on any screen,
// which keeps layouts whole from 4:3 to 21:9 when anchored to the sides.
#pragma once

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
  // Canvas space (y up, origin bottom-left) to screen pixels (y down).
  Affine ToScreen() const;
};

}  // namespace alefba
