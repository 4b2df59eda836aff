/*
 * Enables the Animators of the listed objects in two waves: Start turns on the first and schedules
 * anim, which turns on the second through the same helper.
 */
#include "shell/animatorcontroller.h"

#include "engine/anim/animator.h"

namespace alefba {

void animatorcontroller::Declare(Declarer<animatorcontroller>& d) {
  d.Field("objects", &animatorcontroller::objects).Op("anim", &animatorcontroller::anim);
}
ALEFBA_COMPONENT(animatorcontroller, "animatorcontroller")

std::string animatorcontroller::CheckFields() const {
  if (objects.size() < kCount)
    return "\"objects\" lists " + std::to_string(objects.size()) + " objects; it needs " +
           std::to_string(kCount) + ", each with an Animator";
  for (size_t i = 0; i < kCount; ++i) {
    if (!objects[i]) return "\"objects\"[" + std::to_string(i) + "] is empty";
    if (!objects[i]->Get<Animator>())
      return "\"objects\"[" + std::to_string(i) + "] (\"" + objects[i]->Path() +
             "\") has no Animator";
  }
  return "";
}

void animatorcontroller::EnableFrom(size_t first) {
  // Steps by two: from 0 it reaches 0 to 24, from 1 it reaches 1 to 25, 13 objects each. Nothing
  // is tested here; it relies on what CheckFields demands.
  for (size_t i = first; i < kCount; i += 2) objects[i]->Get<Animator>()->SetEnabled(true);
}

void animatorcontroller::Start() {
  EnableFrom(0);
  Invoke("anim", 1.0);
}

void animatorcontroller::anim() { EnableFrom(1); }

}  // namespace alefba
