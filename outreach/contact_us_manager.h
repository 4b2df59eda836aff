// The menu's fold-out contact panel: Instagram and Telegram directly, and behind a question
// only a reader answers (four characters typed back) the support chat and the user box.
#pragma once

#include <random>
#include <vector>

#include "engine/anim/animator.h"
#include "engine/core/behaviour.h"
#include "engine/text/text.h"
#include "engine/ui/ui_controls.h"

namespace alefba {

class contactUs_Manager : public Behaviour {
 public:
  static void Declare(Declarer<contactUs_Manager>& d);
  ObjectRef changebtn1;  // the toggle's look while the panel is open
  ObjectRef changebtn2;  // and while it is closed
  ObjectRef guid;
  ObjectRef saye;
  ObjectRef boxCaptcha;
  ObjectRef boxuser;
  ObjectRef boxmatn;
  ObjectRef btncheck;
  ObjectRef btnWhats;
  ObjectRef btnUser;
  Ref<Animator> panel;  // takes the bools "bool1", "bool2", "bool3"
  std::vector<Ref<Text>> uitext;
  std::vector<std::string> alphabet;
  Ref<InputField> UserAnswer;
  Ref<Text> userName;
  Ref<Text> titr;
  int id = 3;

  int change = 0, anim = 0, usedID = 0;
  std::string answer;

  std::string CheckFields() const override;
  void Awake() override;
  void changeStatus();
  void booOff();
  void Btns(int which);
  void createBox(int which);
  void checkAnswer();

 private:
  std::mt19937 rng_;
};

}  // namespace alefba
