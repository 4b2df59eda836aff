// The part of the screen that scenes are laid out on.
#pragma once

#include "engine/core/math.h"

namespace alefba {

// Scenes are laid out for landscape screens from 4:3 to 21:9; a wider screen shows more at the
// sides. A screen narrower than 4:3 (a tall or portrait window) gets the widest 4:3 band across
// its middle, with bars above and below, so nothing laid out for 4:3 falls off it.
constexpr float kNarrowestStageAspect = 4.f / 3.f;

// A rectangle of the screen in pixels, origin top-left, y down.
struct PixelRect {
  float x = 0, y = 0, w = 0, h = 0;
};

// The widest band of `aspect` (width / height) across the middle of `area`; all of `area` when
// it is as wide as that or wider.
PixelRect Letterbox(PixelRect area, float aspect);

// The stage of a screen of that size.
PixelRect StageOf(int screenWidth, int screenHeight);

}  // namespace alefba
