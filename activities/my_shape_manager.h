// Drives one tracing scene: takes the stroke whose start point the finger presses, fills it as
// the finger moves, completes strokes and the shape, and raises the scene's reactions.
#pragma once

#include "activities/ink_judge.h"
#include "engine/core/behaviour.h"

namespace alefba {

class Shape;
class Path;
class Sprite;
class Collider;

class MyShapeManager : public Behaviour {
 public:
  static void Declare(Declarer<MyShapeManager>& d);

  Collider* hit2d = nullptr;  // the last probe's collider
  Ref<Shape> shape;
  ObjectRef myLetter;  // shown 0.1 s after the start
  ObjectRef hand;      // the first letter's guide hand
  bool firstletter = false;
  Path* path = nullptr;  // the stroke held by the finger
  Sprite* pathFillImage = nullptr;
  Vec2 clickPostion;  // world point of this frame (clamped for linear strokes)
  Vec2 direction;
  float angle = 0;  // degrees swept (radial)
  float angleOffset = 0;
  float fillAmount = 0;
  float clockWiseSign = 1;
  float targetQuarter = 90;  // highest angle a radial stroke may reach now
  Reactions OnCompletedPartCallback;
  Reactions OnCompletedCallback;
  Reactions OnCompletedWithDelay;  // 1.5 s after the shape completes
  Color m_fillColor{1, 1, 1, 1};
  GameObject* m_winPanel = nullptr;
  bool m_haveCompleteEventBeenInvoked = false;

  void Start() override;
  void Update() override;

  void Again();
  void ResetShape();
  void AfterSecends();
  void oncompleted();

  // Hands exposed for tests: the steps of a frame.
  void TakeStroke(Collider* hit);
  void Release();

 private:
  void RadialFill();
  void LinearFill();
  void PointFill();
  void InkFill();
  // The swept angle (degrees) of a radial stroke for a finger at `world`.
  float RadialAngle(Vec2 world);
  // The share a linear stroke shows for a finger at `world`, which is clamped into its box.
  float LinearShare(Vec2& world);
  void CheckStrokeComplete();
  void CompleteStroke();
  bool ShapeDone();
  Vec2 PointerWorld() const;
  // Takes the current stroke when `world` is near the start of its ink.
  bool TakeNearStart(Vec2 world);
  // Starts judging the held stroke's ink from `world`; false when it is too far from the start.
  bool BeginInk(Vec2 world);

  InkLine heldInk_;
  InkJudge judge_;
  bool carrying_ = false;  // a stroke was finished and the finger has not lifted since
};

}  // namespace alefba
