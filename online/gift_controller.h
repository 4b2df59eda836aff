// A server-driven gift offer on a screen: a flag shows it, a text fills its label, a link opens.
#pragma once

#include "engine/core/behaviour.h"
#include "engine/text/text.h"

namespace alefba {

class GiftController : public Behaviour {
 public:
  static void Declare(Declarer<GiftController>& d);
  ObjectRef Gift;          // the offer, shown or hidden by the flag
  Ref<Text> GiftText;      // its label
  std::string urlversion;  // empty: the service host's /service/Gift.php
  std::string textFromWWW, LinkFromWWW, webText;

  void Start() override;
  void openLinkGift();

 private:
  Routine GetTextFromWWW();
  Routine GetLinkFromWWW();
  Routine GetTextFromWebsite();
};

}  // namespace alefba
