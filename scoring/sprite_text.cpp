/*
 * Fills the object's Text once from a template picked by the device language, putting the parent's
 * position into the placeholders.
 */
#include "scoring/sprite_text.h"

#include "engine/text/persian_digits.h"
#include "engine/text/text.h"
#include "platform/device.h"
#include "scoring/scoring_common.h"

namespace alefba {

namespace {
// Counted in UTF-8 bytes, so Persian letters, two bytes each, reach it at about 2048.
constexpr size_t kMaxText = 4096;

// The search resumes after the inserted text, so the loop ends even if `to` contains `from`.
void ReplaceAll(std::string& s, std::string_view from, const std::string& to) {
  for (size_t at = s.find(from); at != std::string::npos; at = s.find(from, at + to.size()))
    s.replace(at, from.size(), to);
}
}  // namespace

std::string FormatWorldText(const std::string& format, float x, float y) {
  std::string out = format;
  // Placeholders are replaced before the digits are converted; afterwards the 0 in "{0}" would no
  // longer match.
  ReplaceAll(out, "{0}", FormatSeconds(x));
  ReplaceAll(out, "{1}", FormatSeconds(y));
  // A world text shows a child's hearts and coins: in Persian digits.
  return PersianDigits(out);
}

void SpriteText::Declare(Declarer<SpriteText>& d) {
  d.Field("MyText", &SpriteText::MyText).Field("MytextArabic", &SpriteText::MytextArabic);
}
ALEFBA_COMPONENT(SpriteText, "SpriteText")

std::string SpriteText::CheckFields() const {
  if (!gameObject()->Get<Text>())
    return "a SpriteText writes into its object's Text; add a Text to this object";
  if (MyText.size() > kMaxText || MytextArabic.size() > kMaxText)
    return "the texts are limited to 4096 bytes";
  return "";
}

void SpriteText::Start() {
  DeviceFacts* device = engine().GetServices().device;
  bool arabic = device && device->SystemLanguage() == "Arabic";
  GameObject* parent = gameObject()->Parent();
  // Without a parent both placeholders read as zero.
  Vec2 at = parent ? parent->WorldPosition() : Vec2{0, 0};
  if (Text* text = gameObject()->Get<Text>())
    text->SetText(FormatWorldText(arabic ? MytextArabic : MyText, at.x, at.y));
}

}  // namespace alefba
