/*
 * Fits a band of fixed shape into a screen, treating sides below one pixel as one.
 */
#include "engine/render/stage.h"

#include <algorithm>

namespace alefba {

PixelRect Letterbox(PixelRect area, float aspect) {
  // For 600 x 800 at 4:3, h is 450 and y 175.
  if (!(aspect > 0) || area.h <= 0 || area.w / area.h >= aspect) return area;
  float h = area.w / aspect;
  return {area.x, area.y + (area.h - h) / 2, area.w, h};
}

PixelRect StageOf(int screenWidth, int screenHeight) {
  return Letterbox({0, 0, float(std::max(1, screenWidth)), float(std::max(1, screenHeight))},
                   kNarrowestStageAspect);
}

}  // namespace alefba
