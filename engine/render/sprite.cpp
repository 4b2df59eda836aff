/*
 * Works out the area a picture or plain rectangle covers in its object's local units and hands it
 * to the renderer. Box takes the area from the object's rect or from size, DrawRect narrows it to
 * the picture's shape, and Draw chooses between cut pieces and a single DrawImage call.
 * CheckFields returns an error text, empty when the values pass.
 */
#include "engine/render/sprite.h"

#include <algorithm>
#include <cmath>

namespace alefba {

void Sprite::Declare(Declarer<Sprite>& d) {
  using M = FillSpec::Method;
  using O = FillSpec::Origin;
  d.Field("image", &Sprite::image)
      .Field("color", &Sprite::color)
      .Field("size", &Sprite::size)
      .Field("flipX", &Sprite::flipX)
      .Field("preserveAspect", &Sprite::preserveAspect)
      .Field("cover", &Sprite::cover)
      .Field("border", &Sprite::border)
      .Field("borderScale", &Sprite::borderScale)
      .Field("raycastTarget", &Sprite::raycastTarget)
      .Enum("fillMethod", &Sprite::fillMethod,
            {{"none", M::None},
             {"horizontal", M::Horizontal},
             {"vertical", M::Vertical},
             {"radial360", M::Radial360}})
      .Enum("fillOrigin", &Sprite::fillOrigin,
            {{"bottom", O::Bottom}, {"right", O::Right}, {"top", O::Top}, {"left", O::Left}})
      .Field("fillClockwise", &Sprite::fillClockwise)
      .Field("fillAmount", &Sprite::fillAmount)
      .Op("SetAlpha", &Sprite::SetAlpha)
      .Op("SetFill", &Sprite::SetFill)
      .Op("Enable", &Sprite::Enable)
      .Op("Disable", &Sprite::Disable);
}
ALEFBA_COMPONENT(Sprite, "Sprite", {"Image"})

Rect Sprite::Box() const {
  const GameObject* o = gameObject();
  if (o->rect.used || o->InCanvas()) return o->LocalRect();
  Vec2 s = size;
  // One side at or below 0 replaces both. A 200 x 100 picture with rasterScale 2 gives k = 0.005,
  // so 1 x 0.5 units.
  if (s.x <= 0 || s.y <= 0) {
    // Pictures without a size show at 100 pixels a unit (SVGs at their own size).
    float k = image ? 1.f / (100.f * image->rasterScale) : 1.f;
    s = image ? Vec2{image->width * k, image->height * k} : Vec2{1, 1};
  }
  return {-s.x / 2, -s.y / 2, s.x, s.y};
}

namespace {
// The picture's size in its own pixels (SVG user units).
Vec2 PictureSize(const ImageAsset& image) {
  // Dividing by the raster scale keeps border widths and proportions the same at whatever size an
  // SVG was rasterised.
  float k = image.rasterScale > 0 ? image.rasterScale : 1;
  return {image.width / k, image.height / k};
}
}  // namespace

Rect Sprite::DrawRect() const {
  Rect r = Box();
  if (preserveAspect && !cover && !border.Any() && image && image->width > 0 && image->height > 0 &&
      r.w > 0 && r.h > 0) {
    float aspect = float(image->width) / float(image->height);
    // A square picture in a 4 x 2 box gets w = min(4, 2) = 2 and h = 2, then moves 1 right to sit
    // centred.
    float w = std::min(r.w, r.h * aspect), h = w / aspect;
    return {r.x + (r.w - w) / 2, r.y + (r.h - h) / 2, w, h};
  }
  return r;
}

std::string Sprite::CheckFields() const {
  // NaN passes both range comparisons, so only the isfinite test rejects it.
  if (!std::isfinite(borderScale) || borderScale <= 0 || borderScale > 1000)
    return "\"borderScale\" is local units per picture pixel of the border: give a number above 0 "
           "(1 draws it as drawn)";
  if (border.Any() && !image)
    return "\"border\" cuts a picture: give the Sprite an \"image\" or remove the border";
  return "";
}

void Sprite::Draw(RenderContext& ctx) {
  Affine toScreen = ctx.ObjectToScreen(*gameObject());
  // NOTE: a fill amount draws the plain box; slicing and cropping apply to whole pictures.
  bool whole = fillMethod == FillSpec::Method::None || fillAmount >= 1;
  // A border wins over cover. A partial fill skips this branch, and DrawRect then returns the full
  // box if either is set.
  if (whole && image && image->width > 0 && image->height > 0 && (border.Any() || cover)) {
    Rect box = Box();
    bool inUi = gameObject()->rect.used || gameObject()->InCanvas();
    std::vector<SlicePiece> pieces =
        border.Any()
            ? NineSlicePieces(box, PictureSize(*image), border, borderScale * (inUi ? 1.f : 0.01f))
            : std::vector<SlicePiece>{CoverPiece(box, PictureSize(*image))};
    DrawPieces(ctx.renderer, toScreen, box, pieces, image.get(), color, flipX);
    return;
  }
  FillSpec fill{fillMethod, fillOrigin, fillClockwise, fillAmount};
  ctx.renderer.DrawImage(toScreen, DrawRect(), image.get(), color, fill, flipX);
}

}  // namespace alefba
