/*
 * Holds a ball still at its starting place until Drop hands it to the physics, takes it back once
 * it falls below fallLimit, and runs onBasket at its first touch of the basket.
 */
#include "activities/ball_drop.h"

#include <algorithm>

#include "engine/physics/physics.h"

namespace alefba {

void BallDrop::Declare(Declarer<BallDrop>& d) {
  d.Field("basket", &BallDrop::basket)
      .Field("fallLimit", &BallDrop::fallLimit)
      .Field("onBasket", &BallDrop::onBasket)
      .Op("Drop", &BallDrop::Drop);
}
ALEFBA_COMPONENT(BallDrop, "BallDrop")

void BallDrop::Start() {
  home_ = gameObject()->WorldPosition();
  Hold();
}

// Gravity does not move a static body, so the ball stays put.
void BallDrop::Hold() {
  gameObject()->SetWorldPosition(home_);
  if (auto* body = gameObject()->Get<Body>()) body->SetType(BodyType::Static);
}

void BallDrop::Drop() {
  // Going home first lets a ball still in motion be dropped again.
  Hold();
  scored_ = false;
  if (auto* body = gameObject()->Get<Body>()) {
    body->SetType(BodyType::Dynamic);
    body->SetVelocity({0, 0});
  }
}

void BallDrop::Update() {
  if (gameObject()->WorldPosition().y < fallLimit) Hold();
}

void BallDrop::OnTriggerEnter(Collider& other) {
  if (scored_ || !basket || other.gameObject() != basket) return;
  scored_ = true;
  // Drops straight in rather than flying over the rim.
  if (auto* body = gameObject()->Get<Body>())
    body->SetVelocity({0, std::min(0.f, body->Velocity().y) * 0.3f});
  Log("ball in basket");
  onBasket.Run(engine());
}

}  // namespace alefba
