// A link control: hands its address to the platform, which opens the browser, a store app or
// a chat app as the address says.
#pragma once

#include "engine/core/behaviour.h"

namespace alefba {

class Openurl : public Behaviour {
 public:
  static void Declare(Declarer<Openurl>& d);
  std::string myUrl;  // the address to open

  void OpenURL();
  std::string CheckFields() const override;
};

}  // namespace alefba
