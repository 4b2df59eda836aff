/*
 * Reveals the next step of a page when an object with this target's own name overlaps it, and on
 * the first page retires the drag hint. Both trigger callbacks lead to Overlap, which may run
 * repeatedly.
 */
#include "activities/drag/maindrop_controller.h"

#include "engine/physics/physics.h"
#include "shell/stored_keys.h"

namespace alefba {

void maindropController::Declare(Declarer<maindropController>& d) {
  d.Field("btn1", &maindropController::btn1)
      .Field("btn2", &maindropController::btn2)
      .Field("btn3", &maindropController::btn3)
      .Field("nextTarget", &maindropController::nextTarget)
      .Field("hand", &maindropController::hand)
      .Field("fisrtpage", &maindropController::fisrtpage);
}
ALEFBA_COMPONENT(maindropController, "maindropController")

void maindropController::Overlap(Collider& other) {
  if (other.gameObject()->name != gameObject()->name) return;
  // Showing what is shown already changes nothing, so the repeats every step are harmless.
  for (const ObjectRef* o : {&btn1, &btn2, &btn3, &nextTarget})
    if (*o && !(*o)->ActiveSelf()) (*o)->SetActive(true);
  // Writing the key also closes this branch: once it is stored, later overlaps leave the hand as
  // it is.
  if (fisrtpage && !Prefs().HasKey(keys::kGuideMain.name)) {
    if (hand) hand->SetActive(false);
    Write(Prefs(), keys::kGuideMain, "done");
  }
}

}  // namespace alefba
