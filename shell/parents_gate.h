// The parents' gate: every way out of the game and every parents' page asks first a short sum
// that a child of three to seven cannot do ("۱۴ + ۸"), with four answers to choose from.
//
//   a button:      OnPress -> [{"target": "StoreButton", "call": "Ask"}]
//   StoreButton:   ParentsGate {"panel": "Canvas/Gate", "onPass": [{"target": ..., "call": ...}]}
//   Canvas/Gate:   ParentsGatePanel {"question": ..., "choices": [four answer labels]}
//                  its answer buttons call Choose(0..3), its close button Cancel()
#pragma once

#include <random>
#include <vector>

#include "engine/core/behaviour.h"
#include "engine/text/persian_digits.h"
#include "engine/text/text.h"

namespace alefba {

class ParentsGate;

class ParentsGatePanel : public Behaviour {
 public:
  static void Declare(Declarer<ParentsGatePanel>& d);
  Ref<Text> question;              // shows the sum
  std::vector<Ref<Text>> choices;  // labels of the answer buttons, in button order
  int wrongLimit = 3;              // wrong answers before the gate closes

  std::string CheckFields() const override;
  void Awake() override;
  // Shows the panel with a new sum for `gate`; a right answer runs the gate's reactions.
  void Open(ParentsGate* gate);
  void Choose(int index);
  void Cancel();
  bool IsOpen() const { return gameObject()->ActiveSelf(); }
  int RightChoice() const { return right_; }

 private:
  void NewQuestion();
  ObjectRef gate_;
  uint64_t gateId_ = 0;
  int right_ = 0, wrong_ = 0;
  std::mt19937 rng_;
};

class ParentsGate : public Behaviour {
 public:
  static void Declare(Declarer<ParentsGate>& d);
  Ref<ParentsGatePanel> panel;
  Reactions onPass;  // what the guarded button does, once a grown-up has answered

  std::string CheckFields() const override;
  void Ask();
  void Pass() { onPass.Run(engine()); }
};

}  // namespace alefba
