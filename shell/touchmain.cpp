/*
 * Plays a character's reaction to a touch and takes it back to idle by timers. `checkTime` reads
 * the stored look once into `dailytime`, and both the idle and the reaction variants follow that
 * copy on the main menu. A touch switches the character's collider off, and `retouch` switches it
 * on again together with the idle animation.
 */
#include "shell/touchmain.h"

#include "engine/anim/skeleton.h"
#include "engine/media/audio_source.h"
#include "engine/physics/physics.h"
#include "shell/stored_keys.h"

namespace alefba {

void touchmain::Declare(Declarer<touchmain>& d) {
  d.Field("touch", &touchmain::touch)
      .Required()
      .Doc("the character's Skeleton")
      .Field("isMain", &touchmain::isMain)
      .Field("timerr", &touchmain::timerr)
      .Field("timerNight", &touchmain::timerNight)
      .Field("fade", &touchmain::fade)
      .Field("NightVoive", &touchmain::NightVoive)
      .Op("checkTime", &touchmain::checkTime)
      .Op("retouch", &touchmain::retouch)
      .Op("fading", &touchmain::fading);
}
ALEFBA_COMPONENT(touchmain, "touchmain")

std::string touchmain::CheckFields() const {
  // `SetTouchCollider` uses this Collider without a null test, so its absence has to be caught
  // here. The character may be another object than this one, hence the separate check on each.
  if (!touch->gameObject()->Get<Collider>())
    return "the character \"" + touch->gameObject()->Path() + "\" needs a Collider to take touches";
  if (!gameObject()->Get<Collider>())
    return "add a Collider to \"" + gameObject()->Path() + "\" so that touches reach it";
  if (!gameObject()->Get<AudioSource>())
    return "add an AudioSource to \"" + gameObject()->Path() + "\" for the touch sound";
  // The night voice is played only in the main menu's night branch, so other scenes may leave it
  // empty.
  if (isMain && !NightVoive) return "set \"NightVoive\" to the AudioSource of the night reaction";
  return "";
}

// The 0.1 s delay lets a `sytemTime` that starts in the same scene store its look first, which it
// does after 0.01 s. Reading at once could pick up the look of an earlier visit.
void touchmain::Start() { Invoke("checkTime", 0.1); }

void touchmain::checkTime() {
  dailytime = Read(Prefs(), keys::kTimeOfDay);
  SetIdle();
}

void touchmain::SetIdle() {
  if (!isMain)
    touch->SetAnimation("idle", touch->loop);
  else if (dailytime == "day")
    touch->SetAnimation("idle-day", touch->loop);
  else if (dailytime == "night")
    touch->SetAnimation("idle-night", touch->loop);
  // Any other look (a fresh install greeted before 8:00) leaves the scene's animation.
}

void touchmain::SetTouchCollider(bool on) { touch->gameObject()->Get<Collider>()->SetEnabled(on); }

void touchmain::OnPointerUpAsButton() {
  if (!isMain) {
    touch->SetAnimation("play", touch->loop);
    Invoke("retouch", timerr);
    gameObject()->Get<AudioSource>()->Play();
  } else if (dailytime == "day") {
    touch->SetAnimation("play-day", touch->loop);
    Invoke("retouch", timerr);
    gameObject()->Get<AudioSource>()->Play();
  } else if (dailytime == "night") {
    touch->SetAnimation("play-night", touch->loop);
    Invoke("retouch", timerNight);
    NightVoive->Play();
  }
  // With the collider off, further touches on the character cannot restart the reaction or pile up
  // more timers while it plays.
  SetTouchCollider(false);
  Invoke(fade ? "fading" : "retouch", timerr);
}

void touchmain::retouch() {
  SetIdle();
  SetTouchCollider(true);
}

// Hides only the drawing; the object stays active.
void touchmain::fading() { touch->SetRendererEnabled(false); }

}  // namespace alefba
