// Free drawing: each press starts a line that grows with the finger and carries an edge
// collider along its points, so other bodies roll on what was drawn.
#pragma once

#include "engine/core/behaviour.h"

namespace alefba {

class LineRenderer;
class Collider;

class DrawLine : public Behaviour {
 public:
  static void Declare(Declarer<DrawLine>& d);
  TemplateRef lineTemplate;  // with a LineRenderer and an edge Collider
  GameObject* currentLine = nullptr;
  LineRenderer* lineRenderer = nullptr;
  Collider* edgeCollider = nullptr;
  std::vector<Vec2> fingerPosition;  // world points of the current line

  void Update() override;

 private:
  void Grow(Vec2 p);
};

}  // namespace alefba
