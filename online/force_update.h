// The server-driven update panel: shown when the backend names a newer version than this one.
#pragma once

#include "engine/core/behaviour.h"
#include "engine/text/text.h"

namespace alefba {

class ForceUpdate : public Behaviour {
 public:
  static void Declare(Declarer<ForceUpdate>& d);
  float VersionName = 0;  // this release's version, as a decimal number
  ObjectRef forceupdate;  // the update panel
  Ref<Text> forcetext;    // the panel's message, shown as received
  // Addresses; empty means the service host's standard path.
  std::string urlversion, urllink, urltext;
  std::string textFromWWW, linkfromwww;

  void Start() override;
  void butten();
  void showAfterTime();

 private:
  Routine GetTextFromWWW();
  Routine GetlinkFromWWW();
  Routine GetforcetextFromWWW();
};

}  // namespace alefba
