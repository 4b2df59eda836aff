/*
 * Each pointer press runs the declared reactions once, with no state kept between presses.
 */
#include "engine/ui/on_press.h"

namespace alefba {

void OnPress::Declare(Declarer<OnPress>& d) { d.Field("reactions", &OnPress::reactions); }
ALEFBA_COMPONENT(OnPress, "OnPress")

void OnPress::OnPointerDown() { reactions.Run(engine()); }

}  // namespace alefba
