// What the tests' players measure a stroke by: how far a point lies from the middle of the font's
// own ink across the stroke, on the ink itself (a distance field), not on any centre line; and
// the ways a finger takes along a line.
#pragma once

#include <memory>
#include <vector>

#include "engine/core/math.h"
#include "engine/text/glyph_cut.h"

namespace alefba::test_support {

// A letter's ink at the mask's pixels, with each pixel's distance to the nearest pixel without
// ink (so the middle of a stroke is where that distance peaks).
class InkField {
 public:
  explicit InkField(std::shared_ptr<const GlyphMask> mask);

  // Distance to the edge of the letter's ink in em (0 off it): the picture's own cut is no edge,
  // so the middle of the ink runs on across where two strokes' pictures meet.
  float Depth(Vec2 em) const;
  // How far `em` lies from the middle of the letter's ink across the stroke (along `normal`),
  // in em; negative where that is not measurable: off the ink, or where the ink runs on across
  // (a junction, a tip) for more than `widest` em.
  float OffCentre(Vec2 em, Vec2 normal, float widest) const;
  float PixelsPerEm() const { return mask_->pixelsPerEm; }

 private:
  bool Cell(Vec2 em, int& x, int& y) const;
  std::shared_ptr<const GlyphMask> mask_;
  int w_ = 0, h_ = 0;
  std::vector<float> depth_;  // pixels
};

// Points along `way` every `step`, pushed sideways by a wobble of `amplitude` (a sine with
// `period`), and cut `shortBy` before its end. All in the same units as `way`.
std::vector<Vec2> Wobbled(const std::vector<Vec2>& way, float step, float amplitude, float period,
                          float shortBy);

float WayLength(const std::vector<Vec2>& way);
// Distance from `p` to the polyline `way`.
float DistanceToWay(Vec2 p, const std::vector<Vec2>& way);

}  // namespace alefba::test_support
