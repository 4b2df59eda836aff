// One of the animated letters of a word lesson's catch part, among which the real one is to be
// found: the real one counts as a solved piece of its page and stays away; a wrong one costs a
// heart and comes back 5 s later. The letter's own object carries the Collider that takes
// the touch (switched off 0.5 s after it).
//
//   {"name": "Letter3", "components": [
//     {"type": "Skeleton", "animation": "idle", "animations": [...]},
//     {"type": "Collider", "size": [1.5, 1.5]},
//     {"type": "TouchAnimatedGame", "realLetter": true, "gm": "Part3/GameManager",
//      "letterAnimation": "Part3/Letter3", "pop": "Part3/Pop", "mivo": "Mascot",
//      "correct": "Part3/Letter3Done", "win": "Sounds/Win", "lose": "Sounds/Lose",
//      "TrueVoise": "Part3/Voice"}]}
//
// NOTE: a letter counts once per touch: further touches while it is away (also in the 0.5 s
// before its collider goes off) do nothing; a wrong touch never takes hearts below 0.
#pragma once

#include "engine/core/behaviour.h"

namespace alefba {

class AudioSource;
class GameManager;
class Skeleton;

class TouchAnimatedGame : public Behaviour {
 public:
  static void Declare(Declarer<TouchAnimatedGame>& d);

  Ref<GameManager> gm;            // the page whose `CurPuzzleCount` and `heart` this changes
  Ref<AudioSource> lose, win;     // wrong and right answer sounds
  Ref<AudioSource> TrueVoise;     // spoken 1 s after the right answer
  Ref<Skeleton> letterAnimation;  // the letter; its drawing is off while it is away
  Ref<Skeleton> pop;              // the burst shown for 0.5 s at the touch
  Ref<Skeleton> mivo;             // the mascot
  bool realLetter = false;        // this letter is the right answer
  ObjectRef correct;              // shown when the right letter is touched

  void OnPointerDown() override;
  std::string CheckFields() const override;

  void hidePOP();
  void ShowPOP();
  void GoToNormal();
  void trueVoise();

  // Touched and not back yet.
  bool Away() const { return away_; }

 private:
  void SetCollider(bool on);
  bool away_ = false;
};

}  // namespace alefba
