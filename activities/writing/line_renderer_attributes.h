// One drawn line of a writing page: its sampled points and its colour (the "material").
#pragma once

#include <vector>

#include "engine/core/behaviour.h"

namespace alefba {

class LineRenderer;

class LineRendererAttributes : public Behaviour {
 public:
  static void Declare(Declarer<LineRendererAttributes>& d);
  int numberOfPoints = 0;    // points in the line
  std::vector<Vec2> points;  // in order, world units
  // The line's colour; a scene that gives none gets plain red.
  Color material{1, 0, 0, 1};
  std::vector<Color> colors;  // the random colour is drawn from these

  void Awake() override;
  // The material takes a colour drawn uniformly from `colors` (nothing without colours).
  void SetRandomColor();
  // Puts the material's colour on the line's renderer.
  void ApplyMaterial();
};

}  // namespace alefba
