// A lesson button that drops in when its page opens and can be pressed only once it has
// settled: at once ("mod1"), after 1 s ("mod2") or after 2 s ("mod3") it plays "play" (the
// later two with its own sound), and 1.8 s after that "stoping" loops "play2" and enables its
// box collider.
#pragma once

#include "engine/core/behaviour.h"

namespace alefba {

class Skeleton;

class buttonDropController : public Behaviour {
 public:
  static void Declare(Declarer<buttonDropController>& d);

  Ref<Skeleton> Button;  // the button's animation: "play" drops it in, "play2" after
  bool mod1 = false, mod2 = false, mod3 = false;  // which drop-in timing it uses

  void OnEnable() override;
  void OnDisable() override;
  void LateUpdate() override;
  std::string CheckFields() const override;

  void playmod2();
  void playmod3();
  void stoping();

  bool Settled() const { return settled_; }

 private:
  void DropIn();
  void SetPressable(bool on);
  bool settled_ = false;
};

}  // namespace alefba
