/*
 * Steers one page of a word lesson by polling: other behaviours change its counters and flags, and
 * FixedUpdate compares them with the goal at each physics step. A decided page stores its heart
 * score and queues `wins`, which pays coins, brings up the next page and queues AnimationOfChange
 * and `nextPart`. Parts 1 and 4 queue `wins` straight from their piece count, while parts 2 and 3
 * go through `change2to3` and `change3to4`. Start must have run before a page can be decided, and
 * the `win` flag keeps a decided page from being decided again until it is next enabled.
 */
#include "activities/words/game_manager.h"

#include "engine/anim/animator.h"
#include "engine/anim/skeleton.h"
#include "engine/text/text.h"
#include "scoring/coin_controller.h"
#include "scoring/sprite_text.h"
#include "scoring/timer.h"
#include "shell/stored_keys.h"

namespace alefba {

namespace {
// Delays in seconds, as given to Invoke. Part 1 solved at 0 s runs `wins` at 1.0, sets "anim1" at
// 1.5, shows `maani` at 2.2 and hides `lastPart` at 5.0. Part 4 runs `wins` at 3.5,
// AnimationOfChange at 4.0 and `nextPart` at 7.5.
constexpr double kWordDelay = 1.0;
constexpr double kSentenceDelay = 4.0, kGuidedSentenceDelay = 12.5;
constexpr double kMeaningDelay = 1.2;
constexpr double kWinsDelay = 1.0, kLastPartWinsDelay = 3.5;
constexpr double kChangeDelay = 0.5;
constexpr double kNextPartDelay = 4.0;
constexpr int kMaxHearts = 9;
constexpr int kMaxPieces = 1000;

// An unset reference is skipped, so a page may leave out objects it does not have.
void Show(const ObjectRef& o, bool on) {
  if (GameObject* g = o.Get()) g->SetActive(on);
}

// Hands the skeleton's present `loop` back to it, so a change of animation keeps the looping
// choice.
void Play(const Ref<Skeleton>& s, const std::string& animation) {
  if (Skeleton* k = s.Get()) k->SetAnimation(animation, k->loop);
}

// The heart score of `part` for `hearts` left; -1 where the part writes nothing. Parts 2 and 4
// have no score for 3 hearts.
int HeartScore(int part, int hearts) {
  switch (hearts) {
    case 0:
      return 0;
    case 1:
      return 100;
    case 2:
      return 300;
    case 3:
      return part == 1 || part == 3 ? 500 : -1;
    default:
      return -1;
  }
}
}  // namespace

// The operation names are the same strings that this class passes to Invoke; keep the two in step
// when renaming a method.
void GameManager::Declare(Declarer<GameManager>& d) {
  d.Field("Timer", &GameManager::Timer)
      .Doc("the level timer; part 4 stops it and opens the result panel")
      .Field("lastPart", &GameManager::lastPart)
      .Field("newPart", &GameManager::newPart)
      .Field("ChangePartAnim", &GameManager::ChangePartAnim)
      .Field("move1", &GameManager::move1)
      .Field("move2", &GameManager::move2)
      .Field("move3", &GameManager::move3)
      .Field("move4", &GameManager::move4)
      .Field("change2to3", &GameManager::change2to3)
      .Field("change3to4", &GameManager::change3to4)
      .Field("changeJustOnce2to3", &GameManager::changeJustOnce2to3)
      .Range(0, 1)
      .Field("changeJustOnce3to4", &GameManager::changeJustOnce3to4)
      .Range(0, 1)
      .Field("PuzzleCount", &GameManager::PuzzleCount)
      .Range(0, kMaxPieces)
      .Doc("pieces on this page; 1 or more in parts 1, 3 and 4")
      .Field("CurPuzzleCount", &GameManager::CurPuzzleCount)
      .Range(0, kMaxPieces)
      .Field("heart", &GameManager::heart)
      .Range(0, kMaxHearts)
      .Doc("hearts at the page's start, 0 to 9")
      .Field("word", &GameManager::word)
      .Field("BackSnd", &GameManager::BackSnd)
      .Field("FadeHeart", &GameManager::FadeHeart)
      .Field("FadeHeartCounter", &GameManager::FadeHeartCounter)
      .Field("LoseSound", &GameManager::LoseSound)
      .Field("ReplayButton", &GameManager::ReplayButton)
      .Field("BackTopart", &GameManager::BackTopart)
      .Field("kamrang", &GameManager::kamrang)
      .Field("mivowinVoice", &GameManager::mivowinVoice)
      .Field("FloatingWord", &GameManager::FloatingWord)
      .Field("kalame", &GameManager::kalame)
      .Field("maani", &GameManager::maani)
      .Field("jomle", &GameManager::jomle)
      .Field("maaniJomle", &GameManager::maaniJomle)
      .Field("replay", &GameManager::replay)
      .Field("winAnimation", &GameManager::winAnimation)
      .Field("isGuide", &GameManager::isGuide)
      .Field("MyText", &GameManager::MyText)
      .Op("playkalame", &GameManager::playkalame)
      .Op("playjomle", &GameManager::playjomle)
      .Op("playmaani", &GameManager::playmaani)
      .Op("wins", &GameManager::wins)
      .Op("AnimationOfChange", &GameManager::AnimationOfChange)
      .Op("nextPart", &GameManager::nextPart);
}
ALEFBA_COMPONENT(GameManager, "GameManager")

std::string GameManager::CheckFields() const {
  // Each flag adds 0 or 1, so a sum of 1 means one part is chosen and Part() cannot be 0 below.
  int flags = int(move1) + int(move2) + int(move3) + int(move4);
  if (flags != 1)
    return "set exactly one of \"move1\", \"move2\", \"move3\", \"move4\" to true (the part this "
           "page plays); " +
           std::to_string(flags) + " are set";
  int part = Part();
  // Part 2 is exempt because `change2to3` ends it, not a count. Elsewhere a count of 0 would be
  // met at once, since 0 solved >= 0 needed.
  if (part != 2 && PuzzleCount < 1)
    return "part " + std::to_string(part) +
           " is won when its pieces are solved: set \"PuzzleCount\" to the number of pieces on the "
           "page (1 or more)";
  if (heart < 0 || heart > kMaxHearts)
    return "\"heart\" is the hearts the page starts with: 0 to 9";
  // FixedUpdate and AnimationOfChange use `Timer` without a test in part 4, so it has to be set
  // here.
  if (part == 4 && !Timer)
    return "part 4 stops the level timer: set \"Timer\" to the object with the timer";
  return "";
}

int GameManager::Part() const { return move1 ? 1 : move2 ? 2 : move3 ? 3 : move4 ? 4 : 0; }

void GameManager::LoseHeart() {
  // The test also leaves a heart count of -1 alone: a piece that took it there can still give its
  // heart back and end at 0.
  if (heart > 0) --heart;
}

// Lets a page that is shown again be decided again; `paid_` is left as it is, so the coins are not
// paid twice.
void GameManager::OnEnable() { win = false; }

void GameManager::Start() {
  // Seeded by the frame and the component so that a scripted run pays the same coins each time.
  rng_.seed(uint32_t(engine().FrameCount() * 2654435761u + id()));
  win = false;
  Show(ReplayButton, true);
  Show(BackTopart, true);
  if (move1)
    Invoke("playkalame", kWordDelay);
  else if (move4)
    Invoke("playjomle", isGuide ? kGuidedSentenceDelay : kSentenceDelay);
  Show(BackSnd, true);
  RefreshHeartText();
  begun_ = true;
}

// Builds the text from Hearts() and the parent's current position, so it follows a moving parent.
// It runs every physics step, hence SetText only when the result differs.
void GameManager::RefreshHeartText() {
  MyText = std::to_string(Hearts());
  Text* text = gameObject()->GetInChildren<Text>();
  if (!text) return;
  GameObject* parent = text->gameObject()->Parent();
  Vec2 at = parent ? parent->WorldPosition() : Vec2{0, 0};
  std::string shown = FormatWorldText(MyText, at.x, at.y);
  if (text->text != shown) text->SetText(shown);
}

// Only sets states, so part 2 can call it at every step while no hearts are left.
void GameManager::ShowLoss() {
  Show(FloatingWord, false);
  Show(kamrang, false);
  if (Animator* a = replay.Get()) a->SetBool("anim", true);
  Show(BackSnd, false);
  Show(LoseSound, true);
}

void GameManager::StoreHeartScore(int part, int hearts) {
  int score = HeartScore(part, hearts);
  // Returns before indexing the table: part 2 with 3 hearts gives -1 and writes nothing, whereas
  // part 1 with 3 hearts writes 500 at index 0.
  if (score < 0 || part < 1 || part > 4) return;
  const IntKey& key = keys::kHeartsScore[part - 1];
  // Part 2 scores every step: write only a change, so the store is not dirtied 50 times a second.
  if (!Stored(Prefs(), key) || Read(Prefs(), key) != score) Write(Prefs(), key, score);
}

// Part 4 gets here twice, at the decision and again from `wins`, and `paid_` turns the second call
// into nothing. The award is 1 or 2 coins, both ends included.
void GameManager::PayCoins() {
  if (paid_) return;
  paid_ = true;
  int award = std::uniform_int_distribution<int>(1, 2)(rng_);
  Write(Prefs(), keys::kCoins, AddCoins(Read(Prefs(), keys::kCoins), award));
}

void GameManager::FixedUpdate() {
  // A page shown during a frame gets its first physics step before Start, which clears `win`:
  // a page decided there would be decided again.
  if (!begun_) return;
  RefreshHeartText();
  int hearts = Hearts();

  // `win` is set at once, though `wins` runs a second later; otherwise the steps in between would
  // each queue another one. Having no hearts left adds the loss display but does not stop the move
  // to the next page.
  if (move1 && CurPuzzleCount >= PuzzleCount && !win) {
    win = true;
    Invoke("wins", kWinsDelay);
    StoreHeartScore(1, hearts);
    if (hearts == 0) {
      ShowLoss();
      Show(word, false);
      RefreshHeartText();
    }
  }

  // This part does not use `win`: its score follows the hearts at each step, so going from 2
  // hearts to 1 changes the stored 300 to 100.
  if (move2) {
    StoreHeartScore(2, hearts);
    if (hearts == 0) ShowLoss();
  }

  // Queues nothing itself: `change3to4` is picked up by the last block of this same step, which
  // has to stay below this one.
  if (move3 && CurPuzzleCount >= PuzzleCount && !win) {
    change3to4 = true;
    win = true;
    StoreHeartScore(3, hearts);
    if (hearts == 0) {
      RefreshHeartText();
      ShowLoss();
    }
  }

  if (move4 && CurPuzzleCount >= PuzzleCount && !win) {
    win = true;
    Timer->StopTimer();
    Show(maaniJomle, true);
    Invoke("wins", kLastPartWinsDelay);
    StoreHeartScore(4, hearts);
    if (hearts == 0) ShowLoss();
    // Paid now, not when `wins` runs: the result panel takes the coin total as it opens.
    PayCoins();
    Timer->ShowResult();
  }

  // `change2to3` stays true after the right touch, so the counter going from 0 to 1 is what limits
  // this to one `wins`.
  if (changeJustOnce2to3 == 0 && change2to3) {
    Invoke("wins", kWinsDelay);
    changeJustOnce2to3 = 1;
  }

  if (changeJustOnce3to4 == 0 && change3to4) {
    Invoke("wins", kWinsDelay);
    Show(kamrang, false);
    changeJustOnce3to4 = 1;
  }
}

void GameManager::playkalame() { Show(kalame, true); }
void GameManager::playjomle() { Show(jomle, true); }
void GameManager::playmaani() { Show(maani, true); }

// The common exit of all four parts. The order of the delays matters: the part's animator flag
// comes first, the meaning next, and the page goes last.
void GameManager::wins() {
  PayCoins();
  Play(winAnimation, "win");
  Show(mivowinVoice, true);
  Show(word, false);
  if (move4) Show(kamrang, false);
  Show(newPart, true);
  Show(FadeHeart, false);
  Show(FadeHeartCounter, false);
  // With one part flag set, this shows the floating word in part 3 and hides it in the others.
  Show(FloatingWord, !(move1 || move2 || move4));
  Invoke("AnimationOfChange", kChangeDelay);

  if (move1 || move3) {
    Show(kalame, true);
    Invoke("playmaani", kMeaningDelay);
  } else if (move2) {
    Show(kalame, false);
    Show(maani, false);
  } else if (move4) {
    Show(ReplayButton, false);
    Show(BackTopart, false);
  } else {
    return;
  }
  Invoke("nextPart", kNextPartDelay);
}

// Part 4 has no animator flag of its own and asks the timer for the result instead.
void GameManager::AnimationOfChange() {
  if (move4) {
    Timer->ShowResult();
    return;
  }
  const char* flag = move1 ? "anim1" : move2 ? "anim2" : move3 ? "anim3" : nullptr;
  if (flag)
    if (Animator* a = ChangePartAnim.Get()) a->SetBool(flag, true);
}

// Ends what `wins` started on the mascot and the voice. `newPart` has been active since `wins`, so
// the two pages overlap for 4 s.
void GameManager::nextPart() {
  Play(winAnimation, "normal");
  Show(mivowinVoice, false);
  Show(lastPart, false);
}

}  // namespace alefba
