/*
 * Lets a piece be dragged and, after a release, snaps it to the object that shares its name. The
 * pointer handlers move the piece and set isRightPlace; the trigger callbacks feed Overlap, which
 * places it only while that flag is up. Setting placedOn_ makes Free false, which shuts out both
 * further input and further overlaps.
 */
#include "activities/drag/drag_main.h"

#include "activities/drag/drag_pieces.h"
#include "activities/words/game_manager.h"
#include "engine/anim/skeleton.h"
#include "engine/media/audio_source.h"
#include "engine/physics/physics.h"

namespace alefba {

void DragMain::Declare(Declarer<DragMain>& d) {
  d.Field("isRightPlace", &DragMain::isRightPlace)
      .Field("gm", &DragMain::gm)
      .Required()
      .Doc(
          "the page's GameManager: a release costs a heart, a placed piece gives it back and "
          "counts")
      .Field("kamrang", &DragMain::kamrang)
      .Field("skeletonAnimation", &DragMain::skeletonAnimation)
      .Field("snd", &DragMain::snd)
      .Field("pop", &DragMain::pop)
      .Field("mivo", &DragMain::mivo)
      .Op("hidePOP", &DragMain::hidePOP)
      .Op("GoToNormal", &DragMain::GoToNormal);
}
ALEFBA_COMPONENT(DragMain, "DragMain")

bool DragMain::Free() const {
  // A disabled collider also locks the piece, while a piece without a collider counts as free.
  auto* c = gameObject()->Get<Collider>();
  return !placedOn_.WasSet() && (!c || c->enabled());
}

void DragMain::OnPointerDown() {
  if (!Free()) return;
  if (auto* own = gameObject()->Get<AudioSource>()) own->Play();
}

void DragMain::OnPointerDrag() {
  if (!Free()) return;
  // Lowered on each drag move, so a piece carried across its place does not snap until it is let
  // go.
  isRightPlace = false;
  PlaceAt(*gameObject(), PointerWorldPoint(engine()));
  KeepAnimation(skeletonAnimation.Get(), "play", true);
}

void DragMain::OnPointerUp() {
  if (!Free()) return;
  if (auto* own = gameObject()->Get<AudioSource>()) own->Stop();
  isRightPlace = true;
  if (skeletonAnimation) skeletonAnimation->SetAnimation("idle", false);
  // Charged before it is known where the piece landed. With 3 hearts a release leaves 2; Overlap
  // brings it back to 3 on a hit, and a miss stays at 2.
  gm->heart -= 1;
}

void DragMain::Overlap(Collider& other) {
  GameObject& place = *other.gameObject();
  if (!isRightPlace || !Free() || place.name != gameObject()->name) return;
  // Only a place takes a piece, and only one piece of its name.
  if (IsPiece(place) || PlaceTaken(place, *gameObject())) return;
  // Set before the counters change: from here Free is false, so a later overlap callback cannot
  // count the same piece twice.
  placedOn_ = &place;
  PlaceAt(*gameObject(), place.WorldPosition());
  if (auto* c = gameObject()->Get<Collider>()) c->Disable();
  gm->CurPuzzleCount += 1;
  gm->heart += 1;
  if (snd) snd->Play();
  if (kamrang) kamrang->SetActive(false);
  if (skeletonAnimation) skeletonAnimation->SetAnimation("idle", false);
  if (pop) {
    pop->RendererOn();
    // The strings given to Invoke match the Op names registered in Declare; rename both together.
    Invoke("hidePOP", 0.5);
  }
  if (mivo) {
    mivo->SetAnimation("happy", true);
    Invoke("GoToNormal", 1.0);
  }
}

void DragMain::hidePOP() {
  if (pop) pop->RendererOff();
}

void DragMain::GoToNormal() {
  if (mivo) mivo->SetAnimation("normal", true);
}

}  // namespace alefba
