// A piece that falls when released: its own place (the object with exactly its name) catches
// it, even while it is still held; otherwise it comes to rest on the ground ("zamin") or on a
// ledge ("1", "2", "3") and can be dragged again. Caught, it swaps the scenery and 1.5 s later
// counts as solved.
//
// The piece needs a Body (kinematic in the scene) and a trigger Collider.
#pragma once

#include "engine/core/behaviour.h"

namespace alefba {

class AudioSource;
class Body;
class GameManager;
class Skeleton;

class DrageQollab : public Behaviour {
 public:
  static void Declare(Declarer<DrageQollab>& d);

  Ref<GameManager> GM;        // whose CurPuzzleCount a caught piece raises
  Ref<Skeleton> mivo;         // the game's character
  Ref<Skeleton> pop;          // bubble shown while the piece falls
  ObjectRef lastbox, newbox;  // scenery swapped at the catch: lastbox hidden, newbox shown
  Ref<AudioSource> bubble;    // played while the piece falls
  Ref<AudioSource> snd;       // played when the piece is caught
  bool onDrag = false;        // released and falling

  void Start() override;
  void Update() override;
  void OnPointerDown() override;
  void OnPointerDrag() override;
  void OnPointerUp() override;
  void OnTriggerEnter(Collider& other) override { Overlap(other); }
  void OnTriggerStay(Collider& other) override { Overlap(other); }
  std::string CheckFields() const override;

  void GoToNormal();
  void win();

  GameObject* PlacedOn() const { return placedOn_.Get(); }
  bool Caught() const { return placedOn_.WasSet(); }
  // Where the piece goes back to when it falls out of sight (its local position at the start).
  Vec2 StartPosition() const { return home_; }

 private:
  void Overlap(Collider& other);
  void Catch(GameObject& place);
  // Stops the fall where the piece is.
  void Rest();
  ObjectRef placedOn_;
  Vec2 home_;
};

}  // namespace alefba
