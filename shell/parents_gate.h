// The parents' gate: every way out of the game and every parents' page asks first a sum that a
// child of three to seven cannot do ("۵۶۷ + ۶۸۹"), typed on a keypad and confirmed. One try:
// a wrong answer shows a short wait, then the panel closes.
//
//   a button:      OnPress -> [{"target": "StoreButton", "call": "Ask"}]
//   StoreButton:   ParentsGate {"panel": "Canvas/Gate", "onPass": [{"target": ..., "call": ...}]}
//   Canvas/Gate:   ParentsGatePanel {"question": ..., "entry": ..., "english": ..., "wait": ...}
//                  its digit keys call Key(0..9), its confirm key Confirm(), its close Cancel()
#pragma once

#include <cstdint>
#include <functional>
#include <random>
#include <string>

#include "engine/core/behaviour.h"
#include "engine/text/persian_digits.h"
#include "engine/text/text.h"

namespace alefba {

class ParentsGate;

class ParentsGatePanel : public Behaviour {
 public:
  static void Declare(Declarer<ParentsGatePanel>& d);
  Ref<Text> question;       // shows the sum, in Persian digits
  Ref<Text> entry;          // what has been typed so far
  Ref<Text> english;        // the same request for a parent who does not read Persian
  Ref<GameObject> keys;     // the keypad, hidden during the wait
  Ref<Text> waitNote;       // shown instead of the keypad during the wait
  double pauseSeconds = 3;  // the wait after a wrong answer

  // Where each opening's seed comes from: the OS's random source unless a test sets another.
  static std::function<uint32_t()>& SeedSource();

  std::string CheckFields() const override;
  void Awake() override;
  void Update() override;
  // Shows the panel with a new sum for `gate` (or the wait, while one runs).
  void Open(ParentsGate* gate);
  void Key(int digit);
  void Confirm();
  void Cancel();
  bool IsOpen() const { return gameObject()->ActiveSelf(); }
  bool Waiting() const { return engine().Time() < waitUntil_; }
  int Answer() const { return answer_; }
  const std::string& QuestionText() const { return questionText_; }

  static constexpr int kDigits = 4;  // every answer has four digits

 private:
  void NewQuestion();
  void Fail();
  void ShowWait(bool on);
  ObjectRef gate_;
  uint64_t gateId_ = 0;
  int answer_ = -1;
  std::string typed_, questionText_;
  double waitUntil_ = -1;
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
