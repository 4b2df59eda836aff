// The support buttons: a phone call or a WhatsApp chat with a prepared message. The numbers
// are build settings.
#pragma once

#include "engine/core/behaviour.h"

namespace alefba {

class social : public Behaviour {
 public:
  static void Declare(Declarer<social>& d);
  void call();
  void openwhatsappnew(std::string witch);
};

}  // namespace alefba
