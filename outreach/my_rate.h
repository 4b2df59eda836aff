// The rating prompt: offered at the counted start `rateAt` when the probe finds the network.
// The probe runs in the background with a time limit, so no frame waits for it.
#pragma once

#include "engine/core/behaviour.h"

namespace alefba {

class myRate : public Behaviour {
 public:
  enum class Store { googleplay = 0, Bazar = 1, Mayket = 2, toop = 3 };
  static void Declare(Declarer<myRate>& d);
  int rateAt = 5;
  ObjectRef myObject;  // the prompt panel, hidden in the scene
  Store mystore = Store::googleplay;
  float probeSeconds = 8;  // the probe's time limit
  bool internet = false;

  std::string CheckFields() const override;
  void Awake() override;
  void Start() override;
  void rateNow();
  void rateLater();
  bool Probing() const { return probing_; }

 private:
  Routine StartBody();
  bool probing_ = false;
};

}  // namespace alefba
