// A player of the tests' own that traces a stroke the way a careful child does: it looks only at
// what the screen shows (the font's ink inside the stroke's picture and the numbered ring) and
// walks the middle of the ink from the ring onward. It never reads the centre line that judges
// a trace, so it can find faults in it.
#pragma once

#include <memory>
#include <vector>

#include "engine/core/math.h"
#include "engine/text/glyph_cut.h"

namespace alefba::test_support {

// The ink of one stroke's picture at the mask's pixels, with each pixel's distance to the
// nearest pixel without ink (so the middle of a stroke is where that distance peaks).
class InkField {
 public:
  InkField(std::shared_ptr<const GlyphMask> mask, const std::vector<Vec2>& region,
           const std::vector<std::vector<Vec2>>& exclude);

  // On the stroke's own ink (inside its picture).
  bool Ink(Vec2 em) const;
  // Distance to the edge of the letter's ink in em (0 off it): the picture's own cut is no edge,
  // so the middle of the ink runs on across where two strokes' pictures meet.
  float Depth(Vec2 em) const;
  // The deepest point across the stroke at `em`, looking up to `reach` em either side along
  // `normal`.
  Vec2 Centre(Vec2 em, Vec2 normal, float reach) const;
  // How far `em` lies from the middle of the ink across the stroke (normal `normal`), in em.
  float OffCentre(Vec2 em, Vec2 normal) const;
  float PixelsPerEm() const { return mask_->pixelsPerEm; }

 private:
  bool Cell(Vec2 em, int& x, int& y) const;
  std::shared_ptr<const GlyphMask> mask_;
  int w_ = 0, h_ = 0;
  std::vector<float> depth_;  // pixels
  std::vector<uint8_t> own_;  // inside the stroke's picture
};

// Walks the middle of the ink from near `start` (em), first heading along `heading`; the way
// ends where the stroke's ink ends or turns back onto itself.
std::vector<Vec2> FollowInk(const InkField& field, Vec2 start, Vec2 heading);

// Points along `way` every `step`, pushed sideways by a wobble of `amplitude` (a sine with
// `period`), and cut `shortBy` before its end. All in the same units as `way`.
std::vector<Vec2> Wobbled(const std::vector<Vec2>& way, float step, float amplitude, float period,
                          float shortBy);

float WayLength(const std::vector<Vec2>& way);
// Distance from `p` to the polyline `way`.
float DistanceToWay(Vec2 p, const std::vector<Vec2>& way);

}  // namespace alefba::test_support
