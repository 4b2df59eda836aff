// The main menu's time-of-day greeting: the day or night background and stored look, a greeting
// text by the hour, and, in launches where "phoneee" is 1, a narration with an animated box that
// plays once per launch ("Issayhello").
//
//   {"name": "Greeting", "components": [{"type": "sytemTime", "ismain": true,
//     "background": "Background", "timeofday": "Canvas/GreetingText",
//     "NaritionMorning": "Narration/Morning", "NaritionAfternon": "Narration/Afternoon",
//     "NaritionNight": "Narration/Night", "gotobed": "Narration/GoToBed",
//     "box": "Canvas/GreetingBox", "mybox": "Canvas/GreetingBox"}]}
//
// `background` is a Skeleton with the animations "day" and "night"; each narration object is
// inactive in the scene and carries an AudioSource with playOnAwake; `mybox` is an Animator with
// the bool "anim".
#pragma once

#include "engine/core/behaviour.h"

namespace alefba {

class Animator;
class Skeleton;
class Text;

class sytemTime : public Behaviour {
 public:
  static void Declare(Declarer<sytemTime>& d);

  int sysHour = 0;  // the device's local hour when the scene was loaded
  Ref<Skeleton> background;
  bool ismain = false;  // without it only the background and the stored look change
  Ref<Text> timeofday;
  ObjectRef NaritionMorning;
  ObjectRef NaritionAfternon;
  ObjectRef NaritionNight;
  ObjectRef gotobed;
  ObjectRef box;
  Ref<Animator> mybox;
  int first = 0;  // "phoneee" as it was when the greeting started
  int isSay = 0;  // "Issayhello" as it was when the greeting started

  void Awake() override;
  void Start() override;
  std::string CheckFields() const override;

  void changestate();
  void changeback();
  void fadein();
  void fadeout();
  void startAnimstion();
  void playnarition();

 private:
  GameObject* NarrationForHour() const;
};

}  // namespace alefba
