/*
 * Runs the declared reactions on enable, directly or through a delayed call by name.
 */
#include "engine/ui/on_show.h"

namespace alefba {

void OnShow::Declare(Declarer<OnShow>& d) {
  d.Field("reactions", &OnShow::reactions).Field("delay", &OnShow::delay).Op("Fire", &OnShow::Fire);
}
ALEFBA_COMPONENT(OnShow, "OnShow")

void OnShow::OnEnable() {
  // A zero or negative delay fires inside OnEnable itself.
  if (delay > 0)
    Invoke("Fire", delay);
  else
    Fire();
}

void OnShow::Fire() { reactions.Run(engine()); }

}  // namespace alefba
