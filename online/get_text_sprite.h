// A server text shown on the world text of its own object, or an offline notice.
#pragma once

#include "engine/core/behaviour.h"

namespace alefba {

class GetTextSprite : public Behaviour {
 public:
  static void Declare(Declarer<GetTextSprite>& d);
  std::string link;    // the address of the text
  std::string MyText;  // the text last chosen, before its placeholders are filled

  void Start() override;

 private:
  Routine GettextFromWWW();
};

// Fills only "{0}" and "{1}" with x and y: the server's text is data, never a format string,
// so stray braces show as they are.
std::string FillPositionPlaceholders(const std::string& text, float x, float y);

}  // namespace alefba
