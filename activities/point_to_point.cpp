/*
 * Answers a press on a dot by activating the next dot's object and raising the DrawManager flag
 * that matches `button`.
 */
#include "activities/point_to_point.h"

#include "activities/draw_manager.h"

namespace alefba {

void PointTopoint::Declare(Declarer<PointTopoint>& d) {
  d.Field("DM", &PointTopoint::DM)
      .Field("nextCollider", &PointTopoint::nextCollider)
      .Field("button", &PointTopoint::button);
}
ALEFBA_COMPONENT(PointTopoint, "PointTopoint")

void PointTopoint::OnPointerDown() {
  if (nextCollider) nextCollider->SetActive(true);
  if (!DM) return;
  // Other values set no flag, yet the next dot has already been opened above.
  switch (button) {
    case 1:
      DM->HasBeenClicked1 = true;
      break;
    case 2:
      DM->HasBeenClicked2 = true;
      break;
    case 3:
      DM->HasBeenClicked3 = true;
      break;
    case 4:
      DM->HasBeenClicked4 = true;
      break;
    default:
      break;
  }
}

}  // namespace alefba
