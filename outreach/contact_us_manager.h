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
  GameObject* changebtn1 = nullptr;  // the toggle's look while the panel is open
  GameObject* changebtn2 = nullptr;  // and while it is closed
  GameObject* guid = nullptr;
  GameObject* saye = nullptr;
  GameObject* boxCaptcha = nullptr;
  GameObject* boxuser = nullptr;
  GameObject* boxmatn = nullptr;
  GameObject* btncheck = nullptr;
  GameObject* btnWhats = nullptr;
  GameObject* btnUser = nullptr;
  Animator* panel = nullptr;  // takes the bools "bool1", "bool2", "bool3"
  std::vector<Text*> uitext;
  std::vector<std::string> alphabet;
  InputField* UserAnswer = nullptr;
  Text* userName = nullptr;
  Text* titr = nullptr;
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
