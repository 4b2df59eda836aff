// One stroke of a traced letter: how the finger drives its fill, its fill-up and drain
// routines, its number markers and its start point.
//
// Children: the fill image (a Sprite tagged "Fill"), "Numbers" with markers tagged "Number"
// (an Animator with a bool "Select" and a Sprite whose colour is set), and "Start" (a collider
// tagged "Start"). The stroke's size is its layout rect ("rect": {"size": [w, h]}).
#pragma once

#include "engine/core/behaviour.h"

namespace alefba {

class Shape;
class Sprite;
class Collider;

enum class FillMethod { Radial = 0, Linear = 1, Point = 2 };
enum class ShapeType { Horizontal = 0, Vertical = 1 };

class Path : public Behaviour {
 public:
  static void Declare(Declarer<Path>& d);

  bool flip = false;  // linear: traced from the second end point
  bool completed = false;
  FillMethod fillMethod = FillMethod::Radial;
  ShapeType type = ShapeType::Vertical;  // axis of a linear stroke
  float offset = 90;               // degrees taken off the object's rotation (linear direction)
  float completeOffset = 0.85f;    // fill fraction at which the stroke completes
  bool quarterRestriction = true;  // radial: swept onward a quarter at a time
  float radialAngleOffset = 0;     // degrees taken off a radial stroke's pointer angle
  Shape* shape = nullptr;          // nearest Shape among the object and its ancestors
  // The ink's centre line, start to end, in the stroke object's own space, and the ink's
  // width there. With a line, the finger is judged on the ink (InkJudge) and the fill only
  // shows how far it got; without one, the fill's own share decides.
  std::vector<Vec2> ink;
  float inkWidth = 0;

  void Awake() override;

  void AutoFill();
  void Reset();
  void SetNumbersStatus(bool status);
  void SetNumbersVisibility(bool visible);
  void EnableStartCollider();
  void DisableStartCollider();

  // The fill image (the direct child tagged "Fill"), or null.
  Sprite* FillImage() const;
  Collider* StartCollider() const;
  std::vector<GameObject*> Markers() const;
  // The object's name with every "Path" replaced by the shape's title.
  std::string PathKey() const;
  // End points of a linear stroke in the world: A then B (before `flip`).
  std::pair<Vec2, Vec2> LinearEnds() const;
  bool HasInk() const { return ink.size() >= 2 && inkWidth > 0; }
  // The centre line and the ink's width in the world.
  std::vector<Vec2> WorldInk() const;
  float WorldInkWidth() const;
  std::string CheckFields() const override;

 private:
  Routine FillUp();
  Routine Drain();
};

}  // namespace alefba
