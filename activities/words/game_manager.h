// One part (page) of a four-part word lesson: counts the pieces solved on its page, keeps the
// child's hearts, decides once per showing whether the part is won or lost, pays coins for a
// won part and hands over to the next page. The pieces (drag, touch, writing) change `heart`,
// `CurPuzzleCount` and `change2to3` directly; this checks them every physics step.
//
// The heart count is shown by the `Text` on this behaviour's own object or, when it has none,
// the first `Text` among that object's children (the same object GetInChildren finds). Like a
// SpriteText it shows `MyText` with "{0}" and "{1}" replaced by the world x and y of that text
// object's parent. A page without such a Text shows no count.
//
// NOTE: `heart` may dip below 0 for a moment (a drag piece takes a heart on release and gives
// it back on a right drop, one physics step later), so the page reads it as Hearts(), never
// below 0: the text, the heart scores and the loss display all see 0 there. A won page pays its
// coins once per visit of the scene, however often it is shown again; part 4 pays them before
// the result panel reads the total.
#pragma once

#include <random>

#include "engine/core/behaviour.h"

namespace alefba {

class timer;
class Animator;
class Skeleton;
class Text;

class GameManager : public Behaviour {
 public:
  static void Declare(Declarer<GameManager>& d);

  Ref<timer> Timer;              // the level timer: stopped and asked for the result in part 4
  ObjectRef lastPart;            // this page, hidden 4 s after the part is won
  ObjectRef newPart;             // the next page, shown when the part is won
  Ref<Animator> ChangePartAnim;  // bools "anim1", "anim2", "anim3"
  bool move1 = false, move2 = false, move3 = false, move4 = false;  // which part this page is
  bool change2to3 = false;  // the right picture of part 2 was touched
  bool change3to4 = false;  // part 3 was won
  int changeJustOnce2to3 = 0, changeJustOnce3to4 = 0;
  int PuzzleCount = 0;     // pieces on this page
  int CurPuzzleCount = 0;  // pieces solved so far
  int heart = 3;           // hearts left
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
  // `heart`, read as 0 when below.
  int Hearts() const { return heart < 0 ? 0 : heart; }
  // A wrong answer that costs a heart for good (a touch): one less, never below 0. A piece that
  // gives the heart back on a right drop changes `heart` itself (see the note above).
  void LoseHeart();
  // Whether this page's coins were paid during this visit of the scene.
  bool Paid() const { return paid_; }

 private:
  void RefreshHeartText();
  void ShowLoss();
  // Writes the part's heart score for `hearts` when the part's table has one.
  void StoreHeartScore(int part, int hearts);
  void PayCoins();

  bool begun_ = false;  // Start has run
  bool paid_ = false;
  std::mt19937 rng_;
};

}  // namespace alefba
