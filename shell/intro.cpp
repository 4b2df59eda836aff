/*
 * Plays a fixed timetable that Start sets up with delayed calls: word at 1 s, wheel and overlay at
 * 2.5 s, letters touchable at 3 s, and the object's own Animator off at 5 s. The steps act
 * straight on the scene objects and keep no record of progress. Their order rests on the delays
 * alone, so changing one number can reorder them.
 */
#include "shell/intro.h"

#include "engine/anim/animator.h"
#include "engine/media/audio_source.h"
#include "engine/physics/physics.h"
#include "engine/render/sprite.h"

namespace alefba {

void intro::Declare(Declarer<intro>& d) {
  d.Field("Word", &intro::Word)
      .Required()
      .Doc("the word, shown at 1 s")
      .Field("Pronunciation", &intro::Pronunciation)
      .Required()
      .Doc("its pronunciation, shown with the word")
      .Field("kamrang", &intro::kamrang)
      .Required()
      .Doc("the faded overlay")
      .Field("gardone", &intro::gardone)
      .Required()
      .Doc("the wheel; its object also carries the whirr")
      .Field("WordDestroy", &intro::WordDestroy)
      .Required()
      .Doc("the word's exit");
  static const char* kNames[9] = {"g1", "g2", "g3", "g4", "g5", "g6", "g7", "g8", "g9"};
  // The lambda captures `i` by value, so each name keeps its own slot after the loop ends: "g1"
  // reaches g[0] and "g9" reaches g[8].
  for (int i = 0; i < 9; ++i)
    d.FieldAt(kNames[i], [i](intro& self) -> ObjectRef& { return self.g[size_t(i)]; })
        .Required()
        .Doc("a touchable letter with a box Collider and a Sprite");
  d.Op("anim", &intro::anim)
      .Op("anim2", &intro::anim2)
      .Op("fadeObject", &intro::fadeObject)
      .Op("anim3", &intro::anim3)
      .Op("animatorfalse", &intro::animatorfalse);
}
ALEFBA_COMPONENT(intro, "intro")

std::string intro::CheckFields() const {
  if (!gardone->gameObject()->Get<AudioSource>())
    return "the wheel \"" + gardone->gameObject()->Path() + "\" needs an AudioSource for its whirr";
  for (size_t i = 0; i < g.size(); ++i) {
    std::string name = "g" + std::to_string(i + 1);
    // SetColliders and fadeObject use these components without a null test, so all nine objects
    // must carry both.
    if (!g[i]->Get<Collider>() || !g[i]->Get<Sprite>())
      return "\"" + g[i]->Path() + "\" (" + name + ") needs a Collider and a Sprite";
  }
  return "";
}

void intro::SetColliders(bool on) {
  for (const ObjectRef& o : g) o->Get<Collider>()->SetEnabled(on);
}

void intro::Start() {
  // Touch stays off until anim3 turns the colliders on again.
  SetColliders(false);
  Invoke("anim", 1.0);
  Invoke("anim2", 2.5);
  Invoke("anim3", 3.0);
  Invoke("animatorfalse", 5.0);
}

void intro::anim() {
  Word->SetActive(true);
  Pronunciation->SetActive(true);
}

void intro::anim2() {
  gardone->SetBool("anim", true);
  gardone->gameObject()->Get<AudioSource>()->Play();
  WordDestroy->SetBool("anim", true);
  // Counted from this call, so the sprites go at about 2.9 s, shortly before anim3 at 3 s.
  Invoke("fadeObject", 0.4);
  kamrang->SetActive(true);
}

void intro::fadeObject() {
  for (const ObjectRef& o : g) o->Get<Sprite>()->SetEnabled(false);
  Pronunciation->SetActive(false);
}

void intro::anim3() {
  SetColliders(true);
  // Starts at index 2: g3 to g9 are activated, while g1 and g2 keep the active state they have.
  for (size_t i = 2; i < g.size(); ++i) g[i]->SetActive(true);
}

void intro::animatorfalse() {
  // The Animator is optional here; CheckFields does not ask for one.
  if (auto* a = gameObject()->Get<Animator>()) a->SetEnabled(false);
}

}  // namespace alefba
