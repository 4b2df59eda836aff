/*
 * Turns a touch on a letter into a change of its page's counters, then plays the burst, sounds and
 * mascot through delayed calls. `away_` is set at the touch and cleared only by ShowPOP, which is
 * queued for a wrong letter alone, so the real letter stays away. The page is not told of a solved
 * piece: its GameManager reads `CurPuzzleCount` at its next physics step.
 */
#include "activities/words/touch_animated_game.h"

#include "activities/words/game_manager.h"
#include "engine/anim/skeleton.h"
#include "engine/media/audio_source.h"
#include "engine/physics/physics.h"

namespace alefba {

namespace {
// The return delay must stay longer than the burst: hidePOP switches the collider off at 0.5 s and
// ShowPOP switches it on at 5 s. In the opposite order the letter would be back but deaf to
// touches.
constexpr double kPopSeconds = 0.5, kBackDelay = 5.0, kNormalDelay = 1.0, kVoiceDelay = 1.0;

void PlaySound(const Ref<AudioSource>& s) {
  if (AudioSource* a = s.Get()) a->Play();
}
void Play(const Ref<Skeleton>& s, const std::string& animation) {
  if (Skeleton* k = s.Get()) k->SetAnimation(animation, k->loop);
}
}  // namespace

void TouchAnimatedGame::Declare(Declarer<TouchAnimatedGame>& d) {
  d.Field("gm", &TouchAnimatedGame::gm)
      .Required()
      .Doc("the GameManager of the letter's page")
      .Field("lose", &TouchAnimatedGame::lose)
      .Field("win", &TouchAnimatedGame::win)
      .Field("TrueVoise", &TouchAnimatedGame::TrueVoise)
      .Field("letterAnimation", &TouchAnimatedGame::letterAnimation)
      .Required()
      .Doc("the letter's own Skeleton")
      .Field("pop", &TouchAnimatedGame::pop)
      .Field("mivo", &TouchAnimatedGame::mivo)
      .Field("realLetter", &TouchAnimatedGame::realLetter)
      .Field("correct", &TouchAnimatedGame::correct)
      .Op("hidePOP", &TouchAnimatedGame::hidePOP)
      .Op("ShowPOP", &TouchAnimatedGame::ShowPOP)
      .Op("GoToNormal", &TouchAnimatedGame::GoToNormal)
      .Op("trueVoise", &TouchAnimatedGame::trueVoise);
}
ALEFBA_COMPONENT(TouchAnimatedGame, "TouchAnimatedGame")

std::string TouchAnimatedGame::CheckFields() const {
  if (!gameObject()->Get<Collider>())
    return "add a Collider to \"" + gameObject()->Path() + "\" so that touches reach the letter";
  return "";
}

void TouchAnimatedGame::SetCollider(bool on) {
  if (Collider* c = gameObject()->Get<Collider>()) c->SetEnabled(on);
}

void TouchAnimatedGame::OnPointerDown() {
  if (away_) return;  // counted already; its collider is about to go off
  away_ = true;
  // `gm` and `letterAnimation` are required fields and are used here without a test; the other
  // references may be unset.
  GameManager& page = *gm;
  letterAnimation->SetRendererEnabled(false);
  if (Skeleton* p = pop.Get()) p->SetRendererEnabled(true);
  Invoke("hidePOP", kPopSeconds);
  if (realLetter) {
    PlaySound(win);
    if (GameObject* c = correct.Get()) c->SetActive(true);
    ++page.CurPuzzleCount;
    Play(mivo, "happy");
    Invoke("GoToNormal", kNormalDelay);
    Invoke("trueVoise", kVoiceDelay);
  } else {
    Play(mivo, "sad");
    Invoke("GoToNormal", kNormalDelay);
    PlaySound(lose);
    // Goes through LoseHeart, which stops at 0, because this heart is not given back later.
    page.LoseHeart();
    Invoke("ShowPOP", kBackDelay);
  }
}

void TouchAnimatedGame::hidePOP() {
  if (Skeleton* p = pop.Get()) p->SetRendererEnabled(false);
  SetCollider(false);
}

// Drawing, collider and `away_` come back together, so a visible letter can be touched again and
// can cost another heart.
void TouchAnimatedGame::ShowPOP() {
  if (Skeleton* l = letterAnimation.Get()) l->SetRendererEnabled(true);
  SetCollider(true);
  away_ = false;
}

void TouchAnimatedGame::GoToNormal() { Play(mivo, "normal"); }
void TouchAnimatedGame::trueVoise() { PlaySound(TrueVoise); }

}  // namespace alefba
