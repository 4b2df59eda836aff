#include "engine/render/sprite.h"

#include <algorithm>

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
      .Field("raycastTarget", &Sprite::raycastTarget)
      .Enum("fillMethod", &Sprite::fillMethod,
            {{"none", M::None}, {"horizontal", M::Horizontal}, {"vertical", M::Vertical},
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

Rect Sprite::DrawRect() const {
  const GameObject* o = gameObject();
  if (o->rect.used || o->InCanvas()) {
    Rect r = o->LocalRect();
    if ((preserveAspect || cover) && image && image->width > 0 && image->height > 0 && r.w > 0 && r.h > 0) {
      float aspect = float(image->width) / float(image->height);
      float w = cover ? std::max(r.w, r.h * aspect) : std::min(r.w, r.h * aspect), h = w / aspect;
      if (cover && h < r.h) h = r.h, w = h * aspect;
      return {r.x + (r.w - w) / 2, r.y + (r.h - h) / 2, w, h};
    }
    return r;
  }
  Vec2 s = size;
  if (s.x <= 0 || s.y <= 0) {
    // Pictures without a size show at 100 pixels a unit (SVGs at their own size).
    float k = image ? 1.f / (100.f * image->rasterScale) : 1.f;
    s = image ? Vec2{image->width * k, image->height * k} : Vec2{1, 1};
  }
  return {-s.x / 2, -s.y / 2, s.x, s.y};
}

void Sprite::Draw(RenderContext& ctx) {
  FillSpec fill{fillMethod, fillOrigin, fillClockwise, fillAmount};
  ctx.renderer.DrawImage(ctx.ObjectToScreen(*gameObject()), DrawRect(), image.get(), color, fill, flipX);
}

}  // namespace alefba
