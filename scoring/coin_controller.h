// The coin total on screen: a scene that does not award coins shows "coins" in `mycoin`; an
// awarding scene (`dakheli`) adds `howMuch` to it at every visit and shows the new total in the
// object named "coin".
#pragma once

#include "engine/core/behaviour.h"

namespace alefba {

class coinController : public Behaviour {
 public:
  static void Declare(Declarer<coinController>& d);
  bool dakheli = false;  // this scene awards coins when it opens
  ObjectRef mycoin;      // the coin label (a Text) of a scene that does not award
  int howMuch = 0;       // coins awarded when the scene opens, 0 to 1000

  void Start() override;
  std::string CheckFields() const override;

  void changecoin();
  // Called by the scene's animation: the object's sound, its own label, its animator.
  void play();
};

// The coin total after adding `award`, kept within what the store's int holds.
int AddCoins(int total, int award);

}  // namespace alefba
