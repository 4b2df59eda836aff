#include "engine/text/text.h"

#include <cmath>

namespace alefba {

void Text::Declare(Declarer<Text>& d) {
  using A = TextStyle::Align;
  d.Field("text", &Text::text)
      .Field("fontSize", &Text::fontSize)
      .Range(0, 1000)
      .Doc("units of the object's space (canvas units under a canvas)")
      .Field("color", &Text::color)
      .Field("bold", &Text::bold)
      .Field("shape", &Text::shape)
      .Enum("align", &Text::align, {{"left", A::Left}, {"center", A::Center}, {"right", A::Right}})
      .Field("maxWidth", &Text::maxWidth)
      .Range(0, 1e5)
      .Doc("wrap width in the same units; 0 wraps at a UI rect's width")
      .Field("pivot", &Text::pivot)
      .Op("SetText", &Text::SetText)
      .Op("SetAlpha", &Text::SetAlpha);
}
ALEFBA_COMPONENT(Text, "Text", {"TextMesh"})

void Text::Draw(RenderContext& ctx) {
  if (text.empty()) return;
  Affine m = ctx.ObjectToScreen(*gameObject());
  // Pixels per local unit on screen, so the text is rasterised at the size it is seen.
  float scale = std::sqrt(std::fabs(m.a * m.d - m.b * m.c));
  // Nested scales can multiply past anything a bitmap holds (or to inf/NaN): nothing to draw.
  if (!(scale > 0) || !(fontSize * scale <= 8192)) return;
  TextStyle style;
  style.pixelSize = fontSize * scale;
  style.bold = bold;
  style.shape = shape;
  style.align = align;
  float wrap = maxWidth;
  Vec2 at{0, 0};
  const GameObject* o = gameObject();
  if (o->rect.used) {
    Rect r = o->LocalRect();
    if (wrap <= 0) wrap = r.w;
    // Place by the pivot inside the rect.
    at = {r.x + r.w * pivot.x, r.y + r.h * pivot.y};
  }
  style.maxWidth = wrap * scale;
  Affine toScreen = m * Affine{1, 0, 0, 1, at.x, at.y};
  ctx.renderer.DrawText(toScreen, text, style, 1.f / scale, color, pivot);
}

}  // namespace alefba
