// A picture (or a plain coloured rectangle) with a material colour, opacity and fill amount.
// In the world its size is world units; under a canvas it fills its object's rect.
#pragma once

#include "engine/scenes/declare.h"
#include "engine/render/render.h"

namespace alefba {

class Sprite : public Component {
 public:
  static void Declare(Declarer<Sprite>& d);
  ImageRef image;           // none: a solid rectangle of `color`
  Color color;              // multiplies the picture; alpha is the opacity
  Vec2 size;                // world units; [0, 0] takes the picture's size at 100 pixels a unit
  bool flipX = false;
  bool preserveAspect = false;  // UI: fit the picture inside the rect
  bool cover = false;           // UI: fill the rect keeping the picture's shape (edges may go off)
  bool raycastTarget = false;   // UI: catches the pointer like a button
  FillSpec::Method fillMethod = FillSpec::Method::None;
  FillSpec::Origin fillOrigin = FillSpec::Origin::Bottom;
  bool fillClockwise = true;
  float fillAmount = 1;  // 0..1

  void SetAlpha(float a) { color.a = a; }
  void SetFill(float amount) { fillAmount = Clamp01(amount); }
  void SetColor(Color c) { color = c; }
  void Enable() { SetEnabled(true); }
  void Disable() { SetEnabled(false); }
  // The rect drawn, in the object's local units.
  Rect DrawRect() const;

  bool Draws() const override { return true; }
  void Draw(RenderContext& ctx) override;
  bool CatchesPointer() const override { return raycastTarget; }
};

}  // namespace alefba
