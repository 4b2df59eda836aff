// The centre line of a stroke's ink, found from the font's own glyph: the ink inside the
// stroke's region is thinned to its skeleton, and the line runs from the pen's start along the
// skeleton to its far end, going up and back down every side branch long enough to be part of
// the letter (the teeth of س, ص and ض) as it passes them. The lesson scenes carry these lines;
// they judge a trace and guide the hand.
#pragma once

#include <filesystem>
#include <iosfwd>
#include <string>
#include <vector>

#include "engine/text/glyph_cut.h"

namespace alefba {

struct InkCentreQuery {
  std::vector<Vec2> region;                // letter frame, em
  std::vector<std::vector<Vec2>> exclude;  // other strokes' ink inside the region (dots)
  Vec2 start;                              // where the author says the pen starts, em
  Vec2 heading;                            // which way the pen leaves it (any length)
  bool loop = false;                       // the stroke comes round near its own start
  bool snapToTip = true;                   // a skeleton tip near the start is where the pen starts
  bool trimEnds = true;  // stop short of the skeleton's ends, which bend into corners
  bool hasEnd = false;
  Vec2 end;  // where the author says it ends; else the skeleton's far end
};

// The line in em, start to end, a point every 0.01 em; empty when the region holds no ink.
std::vector<Vec2> InkCentreLine(const GlyphMask& mask, const InkCentreQuery& q);

// `alefba check-content --centre-lines LETTER_FILE`: every form's strokes' centre lines as
// JSON ({"isolated": [[[x, y], ...], ...], ...}; a dot stroke is its one point).
int PrintCentreLines(const std::filesystem::path& letterFile, TextShaper& shaper, std::ostream& out,
                     std::ostream& err);

}  // namespace alefba
