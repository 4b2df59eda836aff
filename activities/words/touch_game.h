// A picture to choose in the word lesson's second part: the right one ends the part (through
// its page's `change2to3`), a wrong one costs a heart. A touched picture takes `colorToTurnTo`
// through its own Sprite (on its object, else the first below it).
//
//   {"name": "Choice2", "components": [
//     {"type": "Sprite", "image": "art/words/apple.svg", "size": [3, 3]},
//     {"type": "Collider", "size": [3, 3]},
//     {"type": "TouchGame", "trueChoice": true, "gm": "Part2/GameManager", "mivo": "Mascot",
//      "floating": "Part2/Floating", "win": "Sounds/Win", "lose": "Sounds/Lose",
//      "TrueVoise": "Part2/Voice", "colorToTurnTo": "#9be39b"}]}
//
// NOTE: once the page's right picture was touched, every picture of that page ignores touches
// (no heart lost, no second win), and a wrong touch never takes hearts below 0.
#pragma once

#include "engine/core/behaviour.h"
#include "engine/core/math.h"

namespace alefba {

class AudioSource;
class GameManager;
class Skeleton;
class Sprite;

class TouchGame : public Behaviour {
 public:
  static void Declare(Declarer<TouchGame>& d);

  bool trueChoice = false;     // this picture is the right answer
  Ref<Skeleton> mivo;          // the mascot: "sad" at a wrong touch, "normal" 1 s later
  ObjectRef floating;          // hidden 0.7 s after the right answer
  Ref<GameManager> gm;         // the page whose `change2to3` and `heart` this changes
  Ref<AudioSource> lose, win;  // wrong and right answer sounds
  Ref<AudioSource> TrueVoise;  // spoken 1 s after the right answer
  Ref<Sprite> rend;            // the picture's renderer, taken at the touch
  Color colorToTurnTo;         // the touched picture's colour; white by default

  void OnPointerDown() override;
  std::string CheckFields() const override;

  void hideObjects();
  void trueVoise();
  void GoToNormal();
};

}  // namespace alefba
