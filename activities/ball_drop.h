// The ball of the free-drawing page: held at the top until dropped, then it rolls on the drawn
// lines; in the basket it raises its reactions, and off the bottom it goes back to the top.
#pragma once

#include "engine/core/behaviour.h"

namespace alefba {

class BallDrop : public Behaviour {
 public:
  static void Declare(Declarer<BallDrop>& d);
  ObjectRef basket;      // the trigger the ball should reach
  float fallLimit = -6;  // world y below which the ball is lost
  Reactions onBasket;    // raised once per drop when the ball reaches the basket

  void Start() override;
  void Update() override;
  void OnTriggerEnter(Collider& other) override;
  // Puts the ball back at the top and lets it fall.
  void Drop();

 private:
  void Hold();
  Vec2 home_;
  bool scored_ = false;
};

}  // namespace alefba
