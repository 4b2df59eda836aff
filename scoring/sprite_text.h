// A world text set once, when its object first becomes active: `MyText` (or `MytextArabic` on a
// device whose system language is Arabic) with "{0}" and "{1}" replaced by the world x and y of
// the object's parent. Later changes to the two fields show only if the object starts again.
#pragma once

#include "engine/core/behaviour.h"

namespace alefba {

// `format` with every "{0}" replaced by `x` and every "{1}" by `y`, other braces kept, in
// Persian digits (what a child sees).
std::string FormatWorldText(const std::string& format, float x, float y);

class SpriteText : public Behaviour {
 public:
  static void Declare(Declarer<SpriteText>& d);
  std::string MyText;        // the text on most devices
  std::string MytextArabic;  // the text on devices set to Arabic

  void Start() override;
  std::string CheckFields() const override;
};

}  // namespace alefba
