// Turning an object about the vertical axis: drawn mirrored at 180, its collider still there.
#include <gtest/gtest.h>

#include "engine/core/scene.h"
#include "engine/physics/physics.h"
#include "tests/support/empty_engine_test.h"

namespace alefba {
namespace {

class Yaw : public test_support::EmptyEngineTest {};

TEST_F(Yaw, HalfATurnMirrorsTheObjectAndKeepsItsCollider) {
  ASSERT_TRUE(Load(R"({"objects": [{"name": "A", "position": [2, 0], "yaw": 180, "children": [
      {"name": "Hand", "position": [1, 0.5], "components": [{"type": "Collider", "size": [0.4, 0.4]}]}]}]})"))
      << (errors.empty() ? "" : errors.front());
  Frames(1);
  auto* a = engine->ActiveScene()->Root().FindPath("A");
  EXPECT_EQ(a->transform.yaw, 180);
  Vec2 hand = a->FindPath("Hand")->WorldPosition();
  EXPECT_NEAR(hand.x, 1, 1e-5);  // mirrored across the object's own x
  EXPECT_NEAR(hand.y, 0.5, 1e-5);
  EXPECT_NE(engine->Physics().OverlapPoint({1, 0.5}), nullptr);
  a->transform.yaw = 0;
  Frames(1);
  EXPECT_NEAR(a->FindPath("Hand")->WorldPosition().x, 3, 1e-5);
  EXPECT_NE(engine->Physics().OverlapPoint({3, 0.5}), nullptr);
  EXPECT_EQ(engine->Physics().OverlapPoint({1, 0.5}), nullptr);
}

}  // namespace
}  // namespace alefba
