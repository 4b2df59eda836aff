// One part (page) of a four-part word lesson: counts the pieces solved on its page, keeps the
// child's hearts, decides once per showing whether the part is won or lost, pays coins for a
// won part and hands over to the next page. The pieces (drag, touch, writing) change `heart`,
// `CurPuzzleCount` and `change2to3` directly; this checks them every physics step.
#pragma once

#include "engine/core/behaviour.h"

namespace alefba {

class timer;
class Animator;
class Skeleton;

class GameManager : public Behaviour {
 public:
  static void Declare(Declarer<GameManager>& d);

  Ref<timer> Timer;            // the level timer: stopped and asked for the result in part 4
  ObjectRef lastPart;          // this page, hidden 4 s after the part is won
  ObjectRef newPart;           // the next page, shown when the part is won
  Ref<Animator> ChangePartAnim;  // bools "anim1", "anim2", "anim3"
  bool move1 = false, move2 = false, move3 = false, move4 = false;  // which part this page is
  bool change2to3 = false;     // the right picture of part 2 was touched
  bool change3to4 = false;     // part 3 was won
  int changeJustOnce2to3 = 0, changeJustOnce3to4 = 0;
  int PuzzleCount = 0;         // pieces on this page
  int CurPuzzleCount = 0;      // pieces solved so far
  int heart = 3;               // hearts left
  ObjectRef word;
  ObjectRef BackSnd;
  ObjectRef FadeHeart, FadeHeartCounter;
  ObjectRef LoseSound;
  ObjectRef ReplayButton, BackTopart;
  ObjectRef kamrang;
  ObjectRef mivowinVoice;
  ObjectRef FloatingWord;
  ObjectRef kalame, maani, jomle, maaniJomle;
  Ref<Animator> replay;        // bool "anim" set at a loss
  Ref<Skeleton> winAnimation;  // the mascot: "win" when a part is won, "normal" 4 s later
  bool isGuide = false;        // a guided lesson: the sentence comes after 12.5 s, not 4 s
  std::string MyText;          // the decimal text of `heart`
  bool win = false;            // this showing of the page is decided

  void OnEnable() override;
  void Start() override;
  void FixedUpdate() override;
  std::string CheckFields() const override;

  void playkalame();
  void playjomle();
  void playmaani();
  void wins();
  void AnimationOfChange();
  void nextPart();

  // The part number this page plays (1-4), 0 when no flag is set.
  int Part() const;
};

}  // namespace alefba
