// One continuous line that follows the pointer wherever it goes, press or not.
#pragma once

#include <limits>

#include "engine/core/behaviour.h"

namespace alefba {

class LineRenderer;
class Camera;

class LineDraw : public Behaviour {
 public:
  static void Declare(Declarer<LineDraw>& d);
  std::vector<Vec2> linePoints;
  LineRenderer* lineRenderer = nullptr;  // the object's own
  float startWidth = 1, endWidth = 1;
  float threshold = 0.001f;      // world units the pointer must move to add a point
  Camera* thisCamera = nullptr;  // the main camera
  int lineCount = 0;             // points already handed to the line renderer
  Vec2 lastPos{std::numeric_limits<float>::max(), std::numeric_limits<float>::max()};

  void Awake() override;
  void Update() override;
};

}  // namespace alefba
