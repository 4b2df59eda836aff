/*
 * Judges a touch on a picture and passes the outcome to the page's GameManager: the right one sets
 * `change2to3`, a wrong one takes a heart. That flag is shared by the pictures of a page and
 * doubles as their lock. Sounds, mascot and hiding follow by delayed calls, which do not affect
 * the outcome.
 */
#include "activities/words/touch_game.h"

#include "activities/words/game_manager.h"
#include "engine/anim/skeleton.h"
#include "engine/media/audio_source.h"
#include "engine/physics/physics.h"
#include "engine/render/sprite.h"

namespace alefba {

namespace {
constexpr double kHideDelay = 0.7, kVoiceDelay = 1.0, kNormalDelay = 1.0;

void PlaySound(const Ref<AudioSource>& s) {
  if (AudioSource* a = s.Get()) a->Play();
}
}  // namespace

void TouchGame::Declare(Declarer<TouchGame>& d) {
  d.Field("trueChoice", &TouchGame::trueChoice)
      .Field("mivo", &TouchGame::mivo)
      .Field("floating", &TouchGame::floating)
      .Field("gm", &TouchGame::gm)
      .Required()
      .Doc("the second part's GameManager")
      .Field("lose", &TouchGame::lose)
      .Field("win", &TouchGame::win)
      .Field("TrueVoise", &TouchGame::TrueVoise)
      .Field("rend", &TouchGame::rend)
      .Doc("taken from the picture itself at the touch")
      .Field("colorToTurnTo", &TouchGame::colorToTurnTo)
      .Op("hideObjects", &TouchGame::hideObjects)
      .Op("trueVoise", &TouchGame::trueVoise)
      .Op("GoToNormal", &TouchGame::GoToNormal);
}
ALEFBA_COMPONENT(TouchGame, "TouchGame")

std::string TouchGame::CheckFields() const {
  if (!gameObject()->Get<Collider>())
    return "add a Collider to \"" + gameObject()->Path() + "\" so that touches reach the picture";
  if (!gameObject()->GetInChildren<Sprite>())
    return "add a Sprite to \"" + gameObject()->Path() +
           "\": a touched picture takes \"colorToTurnTo\" through it";
  return "";
}

void TouchGame::OnPointerDown() {
  GameManager& page = *gm;
  // Tested before anything else, so a late touch changes neither hearts nor colour.
  if (page.change2to3) return;  // answered already
  if (trueChoice) {
    PlaySound(win);
    Invoke("hideObjects", kHideDelay);
    Invoke("trueVoise", kVoiceDelay);
    // The GameManager finds this flag in its next physics step and queues its own `wins` from
    // there.
    page.change2to3 = true;
  } else {
    PlaySound(lose);
    // A wrong picture is not locked after its touch: touching it twice with 3 hearts leaves 1.
    page.LoseHeart();
    if (Skeleton* m = mivo.Get()) m->SetAnimation("sad", m->loop);
    Invoke("GoToNormal", kNormalDelay);
  }
  // Looked up at each touch, so a `rend` set in the page's data is replaced. Right and wrong
  // pictures are both coloured.
  rend = gameObject()->GetInChildren<Sprite>();
  if (Sprite* s = rend.Get()) s->SetColor(colorToTurnTo);
}

void TouchGame::hideObjects() {
  if (GameObject* f = floating.Get()) f->SetActive(false);
}

void TouchGame::trueVoise() { PlaySound(TrueVoise); }

void TouchGame::GoToNormal() {
  if (Skeleton* m = mivo.Get()) m->SetAnimation("normal", m->loop);
}

}  // namespace alefba
