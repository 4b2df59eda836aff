// Pictures drawn in parts: nine-slice panels whose border keeps its thickness at any shape, and
// the crop of a picture that fills a box without being distorted (cover fit).
//
//   {"type": "Sprite", "image": "art/panel.svg", "border": [60, 60, 60, 60], "borderScale": 0.5}
//
// The picture is cut into a 3 x 3 grid by the border: corners keep their size, edges stretch
// along their side, the middle stretches both ways.
#pragma once

#include <vector>

#include "engine/render/render.h"
#include "engine/scenes/declare.h"

namespace alefba {

// Widths of the picture's border, in the picture's own pixels (an SVG's user units).
struct SliceBorder {
  float left = 0, bottom = 0, right = 0, top = 0;
  bool Any() const { return left > 0 || bottom > 0 || right > 0 || top > 0; }
};

// One part of a picture and the place it is drawn.
struct SlicePiece {
  Rect local;  // the object's local units (y up)
  Rect uv;     // part of the picture, 0..1, measured from its top-left corner (y down)
};

// The parts that draw a picture of `pictureSize` source pixels over `box` with `border`, one
// source pixel being `unitsPerPixel` local units. Borders that would not fit in the box shrink,
// all four alike, until opposite borders meet. Empty parts are left out.
std::vector<SlicePiece> NineSlicePieces(Rect box, Vec2 pictureSize, SliceBorder border,
                                        float unitsPerPixel);

// The middle part of a picture of `pictureSize` that fills `box` keeping its shape: the
// picture's longer side (relative to the box) is cut evenly at both ends.
SlicePiece CoverPiece(Rect box, Vec2 pictureSize);

// Draws the parts of `image` (a solid quad of `tint` without one). `flipX` mirrors the whole
// drawing about the middle of `box`.
void DrawPieces(Renderer& renderer, const Affine& toScreen, Rect box,
                const std::vector<SlicePiece>& pieces, ImageAsset* image, Color tint, bool flipX);

template <>
struct FieldCodec<SliceBorder> {
  static void Read(const nlohmann::json& j, SliceBorder& out, LoadContext& ctx);
};

}  // namespace alefba
