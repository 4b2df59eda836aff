// A picture (or a plain coloured rectangle) with a material colour, opacity and fill amount.
// In the world its size is world units; under a canvas it fills its object's rect. A picture
// can keep its shape in that box (contain or cover) or be drawn nine-sliced, so a panel's
// border keeps its thickness at any shape (engine/render/nine_slice.h).
#pragma once

#include "engine/render/nine_slice.h"
#include "engine/render/render.h"
#include "engine/scenes/declare.h"

namespace alefba {

class Sprite : public Component {
 public:
  static void Declare(Declarer<Sprite>& d);
  ImageRef image;  // none: a solid rectangle of `color`
  Color color;     // multiplies the picture; alpha is the opacity
  Vec2 size;       // world units; [0, 0] takes the picture's size at 100 pixels a unit
  bool flipX = false;
  bool preserveAspect = false;  // contain: the whole picture, as large as fits in the box, centred
  bool cover = false;  // fill the box keeping the picture's shape; the overflow is cut off evenly
  // Nine-slice border in the picture's own pixels; none when all four are 0. Wins over the fits.
  SliceBorder border;
  // Drawn size of the border: local units per picture pixel, times 1 under a canvas and 0.01 in
  // the world (100 pixels a unit). Borders larger than the box shrink to fit.
  float borderScale = 1;
  bool raycastTarget = false;  // UI: catches the pointer like a button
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
  // The box the picture is fitted in: the rect, or the size in the world.
  Rect Box() const;

  std::string CheckFields() const override;

  bool Draws() const override { return true; }
  void Draw(RenderContext& ctx) override;
  bool CatchesPointer() const override { return raycastTarget; }
};

}  // namespace alefba
