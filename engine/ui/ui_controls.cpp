/*
 * Draws a slider, runs button clicks and edits a one-line text field; the three controls share no
 * state. The text field is the involved one: a press focuses it, Update then applies backspaces
 * and typed text while it has focus, and Draw shows the result with a blinking caret. Its
 * reactions run on a change of text and again when editing ends.
 */
#include "engine/ui/ui_controls.h"

#include <cmath>

#include "engine/core/engine.h"

namespace alefba {

// ------------------------------------------------------------------ Slider

void Slider::Declare(Declarer<Slider>& d) {
  d.Field("value", &Slider::value)
      .Field("minValue", &Slider::minValue)
      .Field("maxValue", &Slider::maxValue)
      .Field("backImage", &Slider::backImage)
      .Field("fillImage", &Slider::fillImage)
      .Field("backColor", &Slider::backColor)
      .Field("fillColor", &Slider::fillColor)
      .Field("rightToLeft", &Slider::rightToLeft)
      .Field("fillInset", &Slider::fillInset)
      .Op("SetValue", &Slider::SetValue);
}
ALEFBA_COMPONENT(Slider, "Slider")

void Slider::SetValue(float v) {
  // NaN fails both comparisons below and would be stored as it is, so the old value stays instead.
  if (std::isnan(v)) return;
  value = v < minValue ? minValue : (v > maxValue ? maxValue : v);
}

// The filled fraction: 30 in a range of 20 to 60 gives 10 / 40 = 0.25. An empty or reversed range
// gives 0 and avoids dividing by zero. The clamp covers a `value` that did not come through
// SetValue.
float Slider::Normalized() const {
  return maxValue > minValue ? Clamp01((value - minValue) / (maxValue - minValue)) : 0;
}

void Slider::Draw(RenderContext& ctx) {
  Affine m = ctx.ObjectToScreen(*gameObject());
  Rect r = gameObject()->LocalRect();
  ctx.renderer.DrawImage(m, r, backImage.get(), backColor);
  Rect f{r.x + fillInset, r.y + fillInset, r.w - 2 * fillInset, r.h - 2 * fillInset};
  FillSpec fill;
  fill.method = FillSpec::Method::Horizontal;
  fill.origin = rightToLeft ? FillSpec::Origin::Right : FillSpec::Origin::Left;
  fill.amount = Normalized();
  ctx.renderer.DrawImage(m, f, fillImage.get(), fillColor, fill);
}

// ------------------------------------------------------------------ Button

void Button::Declare(Declarer<Button>& d) {
  d.Field("onClick", &Button::onClick)
      .Field("interactable", &Button::interactable)
      .Op("Click", &Button::Click);
}
ALEFBA_COMPONENT(Button, "Button")

void Button::Click() {
  // Counted first, so a reaction that reads `clicks` sees this click included.
  ++clicks;
  onClick.Run(engine());
}

// Only this pointer path checks `interactable`; the declared Click operation runs the reactions
// regardless.
void Button::OnPointerUpAsButton() {
  if (interactable) Click();
}

// ------------------------------------------------------------------ InputField

size_t Utf8Length(const std::string& s) {
  size_t n = 0;
  for (unsigned char c : s)
    if ((c & 0xC0) != 0x80) ++n;
  return n;
}

// Drops trailing continuation bytes up to and including the lead byte: for D8 A8, A8 goes first,
// then D8 ends the loop. A combining mark is removed separately from its base letter.
void Utf8PopBack(std::string& s) {
  while (!s.empty()) {
    unsigned char c = static_cast<unsigned char>(s.back());
    s.pop_back();
    if ((c & 0xC0) != 0x80) break;
  }
}

void InputField::Declare(Declarer<InputField>& d) {
  d.Field("text", &InputField::text)
      .Field("placeholder", &InputField::placeholder)
      .Field("fontSize", &InputField::fontSize)
      .Field("color", &InputField::color)
      .Field("placeholderColor", &InputField::placeholderColor)
      .Field("background", &InputField::background)
      .Field("characterLimit", &InputField::characterLimit)
      .Field("onValueChanged", &InputField::onValueChanged)
      .Field("onEndEdit", &InputField::onEndEdit)
      .Op("Focus", &InputField::Focus)
      .Op("Blur", &InputField::Blur)
      .Op("SetText", &InputField::SetText);
}
ALEFBA_COMPONENT(InputField, "InputField")

void InputField::Focus() { focused_ = true; }

void InputField::OnPointerDown() {
  // Update compares this frame number so that the press which gave focus does not also take it
  // away.
  pressFrame_ = engine().FrameCount();
  Focus();
}

void InputField::Blur() {
  if (!focused_) return;
  // Cleared before the reactions run, so a reaction that calls Blur again returns at once and
  // onEndEdit is not repeated.
  focused_ = false;
  if (scene()) onEndEdit.Run(engine());
}

void InputField::Update() {
  Input& in = engine().GetInput();
  // A press elsewhere ends the editing.
  if (focused_ && in.PointerPressed() && pressFrame_ != engine().FrameCount()) Blur();
  if (!focused_) return;
  bool changed = false;
  // Backspaces apply before this update's typed text, whichever came first.
  for (int i = 0; i < in.Backspaces() && !text.empty(); ++i) {
    Utf8PopBack(text);
    changed = true;
  }
  for (size_t i = 0; i < in.TypedText().size();) {
    // Take one code point at a time so the limit never splits a letter.
    unsigned char c = static_cast<unsigned char>(in.TypedText()[i]);
    // The lead byte gives the length: 0xD8 >> 5 is 6, so two bytes; 0xE2 >> 4 is 14, so three.
    size_t len = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : 4;
    // At the limit the rest of the typed text is dropped; zero or less means no limit.
    if (characterLimit > 0 && Utf8Length(text) >= size_t(characterLimit)) break;
    text += in.TypedText().substr(i, len);
    i += len;
    changed = true;
  }
  if (changed) onValueChanged.Run(engine());
}

void InputField::Draw(RenderContext& ctx) {
  Affine m = ctx.ObjectToScreen(*gameObject());
  Rect r = gameObject()->LocalRect();
  ctx.renderer.DrawImage(m, r, nullptr, background);
  // Square root of the determinant's size: a matrix doubling both axes gives sqrt(4) = 2. A
  // 20-unit font is then rasterized at 40 pixels and drawn at 1/2, matching screen resolution. A
  // zero scale must return before that division.
  float scale = std::sqrt(std::fabs(m.a * m.d - m.b * m.c));
  if (scale <= 0) return;
  TextStyle style;
  style.pixelSize = fontSize * scale;
  style.align = TextStyle::Align::Right;
  bool empty = text.empty();
  const std::string& shown = empty ? placeholder : text;
  // Persian reads from the right: the text hugs the field's right edge.
  Affine at = m * Affine{1, 0, 0, 1, r.x + r.w - fontSize * 0.4f, r.y + r.h / 2};
  ctx.renderer.DrawText(at, shown, style, 1.f / scale, empty ? placeholderColor : color,
                        {1.f, 0.5f});
  if (focused_ && std::fmod(engine().Time(), 1.0) < 0.5) {
    float w =
        empty ? 0
              : (ctx.renderer.Text() ? ctx.renderer.Text()->MeasureWidth(text, style) / scale : 0);
    // The caret sits just past the text's left end: width 200, font 20 and text 50 wide put it at
    // 200 - 8 - 50 - 4 = 138.
    float x = r.x + r.w - fontSize * 0.4f - w - 4;
    ctx.renderer.DrawImage(m, {x, r.y + r.h * 0.2f, 3, r.h * 0.6f}, nullptr, color);
  }
}

}  // namespace alefba
