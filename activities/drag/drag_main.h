// A piece of the word game dragged onto its place (the object with exactly its name). Every
// release costs a heart; a release that lands on the place gives it back, counts the piece as
// solved and cheers the game's character.
#pragma once

#include "engine/core/behaviour.h"

namespace alefba {

class AudioSource;
class GameManager;
class Skeleton;

class DragMain : public Behaviour {
 public:
  static void Declare(Declarer<DragMain>& d);

  bool isRightPlace = false;        // released: may snap to its place
  Ref<GameManager> gm;              // whose heart and CurPuzzleCount this piece changes
  ObjectRef kamrang;                // faded hint, hidden when the piece is placed
  Ref<Skeleton> skeletonAnimation;  // the piece's own animation
  Ref<AudioSource> snd;             // played when the piece is placed
  Ref<Skeleton> pop;                // burst shown for 0.5 s at placement
  Ref<Skeleton> mivo;               // the game's character

  void OnPointerDown() override;
  void OnPointerDrag() override;
  void OnPointerUp() override;
  void OnTriggerEnter(Collider& other) override { Overlap(other); }
  void OnTriggerStay(Collider& other) override { Overlap(other); }

  void hidePOP();
  void GoToNormal();

  // The place it snapped to; null while free.
  GameObject* PlacedOn() const { return placedOn_.Get(); }

 private:
  void Overlap(Collider& other);
  bool Free() const;
  ObjectRef placedOn_;
};

}  // namespace alefba
