#include "engine/render/nine_slice.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>

namespace alefba {

namespace {
// Cuts of [start, start + length] with `a` at the start and `b` at the end.
struct Spans {
  float cut[4];
};
Spans Split(float start, float length, float a, float b) {
  return {{start, start + a, start + length - b, start + length}};
}
}  // namespace

std::vector<SlicePiece> NineSlicePieces(Rect box, Vec2 pictureSize, SliceBorder border,
                                        float unitsPerPixel) {
  std::vector<SlicePiece> pieces;
  if (pictureSize.x <= 0 || pictureSize.y <= 0 || box.w <= 0 || box.h <= 0) return pieces;
  // Source cuts, 0..1 of the picture: left to right, and top to bottom (y down).
  float bl = std::min(border.left, pictureSize.x), br = std::min(border.right, pictureSize.x - bl);
  float bt = std::min(border.top, pictureSize.y), bb = std::min(border.bottom, pictureSize.y - bt);
  const float u[4] = {0, bl / pictureSize.x, 1 - br / pictureSize.x, 1};
  const float v[4] = {0, bt / pictureSize.y, 1 - bb / pictureSize.y, 1};
  // One factor for all four sides keeps round corners round when the box is too small.
  float k = unitsPerPixel;
  if ((bl + br) * k > box.w) k = box.w / (bl + br);
  if ((bb + bt) * k > box.h) k = box.h / (bb + bt);
  // Cuts in local units: x left to right, y bottom to top.
  Spans xs = Split(box.x, box.w, bl * k, br * k);
  Spans ys = Split(box.y, box.h, bb * k, bt * k);
  for (int row = 0; row < 3; ++row) {  // top to bottom in the picture
    int yr = 2 - row;                  // bottom to top in local units
    for (int col = 0; col < 3; ++col) {
      Rect local{xs.cut[col], ys.cut[yr], xs.cut[col + 1] - xs.cut[col],
                 ys.cut[yr + 1] - ys.cut[yr]};
      Rect uv{u[col], v[row], u[col + 1] - u[col], v[row + 1] - v[row]};
      if (local.w <= 0 || local.h <= 0 || uv.w <= 0 || uv.h <= 0) continue;
      pieces.push_back({local, uv});
    }
  }
  return pieces;
}

SlicePiece CoverPiece(Rect box, Vec2 pictureSize) {
  SlicePiece p{box, {0, 0, 1, 1}};
  if (pictureSize.x <= 0 || pictureSize.y <= 0 || box.w <= 0 || box.h <= 0) return p;
  float boxAspect = box.w / box.h, picAspect = pictureSize.x / pictureSize.y;
  if (picAspect > boxAspect) {
    p.uv.w = boxAspect / picAspect;
    p.uv.x = (1 - p.uv.w) / 2;
  } else {
    p.uv.h = picAspect / boxAspect;
    p.uv.y = (1 - p.uv.h) / 2;
  }
  return p;
}

void DrawPieces(Renderer& renderer, const Affine& toScreen, Rect box,
                const std::vector<SlicePiece>& pieces, ImageAsset* image, Color tint, bool flipX) {
  if (tint.a <= 0) return;
  // One part (a cover crop) is drawn from a picture of the size it implies; the parts of a
  // nine-slice are cut at several scales, so from the picture at its own size.
  bool ownSize = pieces.size() > 1;
  for (const SlicePiece& piece : pieces) {
    Rect q = piece.local;
    if (flipX) q.x = 2 * box.x + box.w - (q.x + q.w);
    renderer.DrawImagePart(toScreen, q, image, piece.uv, tint, flipX, ownSize);
  }
}

void FieldCodec<SliceBorder>::Read(const nlohmann::json& j, SliceBorder& out, LoadContext& ctx) {
  const char* expects =
      "expects [left, bottom, right, top]: the picture's border in its own pixels, each 0 or more";
  if (!j.is_array() || j.size() != 4) return ctx.Error(expects);
  float v[4];
  for (size_t i = 0; i < 4; ++i) {
    if (!j[i].is_number()) return ctx.Error(expects);
    double d = j[i].get<double>();
    if (!std::isfinite(d) || d < 0 || d > 100000) return ctx.Error(expects);
    v[i] = float(d);
  }
  out = {v[0], v[1], v[2], v[3]};
}

}  // namespace alefba
