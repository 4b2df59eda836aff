// Pieces of a letter cut out of the font's own glyph: the letter is rasterised with the text
// shaper and masked by a polygon, so every piece looks exactly like the font.
//
// Letter frame: em units (1 = the font size), x right, y up, origin at the centre of the box
// that TextShaper::Render gives the letter (the point a Text with pivot [0.5, 0.5] is placed
// at), so a piece lines up with a Text of the same letter and size.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/render/sprite.h"
#include "engine/text/text_shaper.h"

namespace alefba {

// The letter's coverage at one raster size.
struct GlyphMask {
  TextBitmap bitmap;
  float pixelsPerEm = 0;
  // Coverage 0..1 at a letter-frame point (bilinear; 0 outside the bitmap).
  float Coverage(Vec2 em) const;
  // The letter-frame box of the bitmap.
  Rect Bounds() const;
  // The letter-frame box of the ink (a little wider, for the bilinear edge).
  Rect ink;
};

// Rasterises `glyph` (shaped text, e.g. "ب" or "بـ") at `pixelsPerEm` (clamped to 8..512).
// Masks are cached by text and size and shared.
std::shared_ptr<const GlyphMask> GetGlyphMask(TextShaper& shaper, const std::string& glyph,
                                              float pixelsPerEm);

// Drops the cached masks (benchmarks of a first load).
void ClearGlyphMasks();

// Even-odd point-in-polygon test (any simple polygon, convex or not).
bool InsidePolygon(Vec2 p, const std::vector<Vec2>& polygon);

// A Sprite whose picture is the part of a letter's glyph inside `region`. The picture is cut at
// the size the sprite is seen on screen, when first drawn and again when that size changes.
class GlyphSprite : public Sprite {
 public:
  static void Declare(Declarer<GlyphSprite>& d);
  std::string glyph;         // the letter's text, shaped like a Text's
  float em = 1;              // world units of the letter's font size
  ObjectRef letter;          // the object at the letter frame's origin (unscaled, unrotated)
  std::vector<Vec2> region;  // letter-frame polygon, em units
  // Polygons whose ink belongs to other strokes (the dots inside a body's region).
  std::vector<std::vector<Vec2>> exclude;

  // Cuts the picture now for `pixelsPerUnit` screen pixels a world unit (also the benchmark's
  // and tests' way to cut without drawing).
  void Cut(TextShaper& shaper, float pixelsPerUnit);
  void Draw(RenderContext& ctx) override;
  std::string CheckFields() const override;

 private:
  float cutScale_ = 0;
};

}  // namespace alefba
