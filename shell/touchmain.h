// A touchable character: a touch plays its reaction animation and sound, then it returns to
// idle (or vanishes). On the main menu the day or night variant follows the look the greeting
// stored under "timeofday".
//
//   {"name": "Mascot", "position": [4, -2], "components": [
//     {"type": "Skeleton", "animation": "idle-day", "animations": [{"name": "idle-day", ...},
//       {"name": "idle-night", ...}, {"name": "play-day", ...}, {"name": "play-night", ...}]},
//     {"type": "Collider", "size": [2, 3]},
//     {"type": "AudioSource", "clip": "sounds/mascot_day.ogg"},
//     {"type": "touchmain", "touch": "Mascot", "isMain": true, "timerr": 2, "timerNight": 3,
//      "NightVoive": "Mascot/NightVoice"}],
//    "children": [{"name": "NightVoice",
//      "components": [{"type": "AudioSource", "clip": "sounds/mascot_night.ogg"}]}]}
//
// Outside the main menu the skeleton needs "idle" and "play" instead, and no night voice.
#pragma once

#include "engine/core/behaviour.h"

namespace alefba {

class AudioSource;
class Skeleton;

class touchmain : public Behaviour {
 public:
  static void Declare(Declarer<touchmain>& d);

  Ref<Skeleton> touch;  // its object also carries the collider that is switched off
  bool isMain = false;
  float timerr = 0;      // seconds a reaction lasts
  float timerNight = 0;  // seconds the night reaction lasts
  bool fade = false;     // vanish after the reaction instead of returning to idle
  Ref<AudioSource> NightVoive;
  std::string dailytime;  // "timeofday" as read shortly after start

  void Start() override;
  void OnPointerUpAsButton() override;
  std::string CheckFields() const override;

  void checkTime();
  void retouch();
  void fading();

 private:
  void SetIdle();
  void SetTouchCollider(bool on);
};

}  // namespace alefba
