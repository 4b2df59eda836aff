// A traced letter: its strokes in order, whether it is done, and its hint hand (driven through
// the shape's Animator: a trigger named like the shape object and one parameter per stroke,
// named by the stroke's path key).
#pragma once

#include "engine/core/behaviour.h"

namespace alefba {

class Path;

class Shape : public Behaviour {
 public:
  static void Declare(Declarer<Shape>& d);

  std::vector<Ref<Path>> paths;  // the strokes in tracing order
  bool completed = false;
  bool enablePriorityOrder = true;  // strokes are traced in list order

  void Start() override;

  // The index of the first unfinished stroke, or -1.
  int GetCurrentPathIndex() const;
  bool IsCurrentPath(const Path* path) const;
  void ShowPathNumbers(int index);
  void EnableTracingHand();
  void DisableTracingHand();
  // The object's name up to its first "-".
  std::string Title() const;
  // Every Path among the shape's descendants, in scene order.
  std::vector<Path*> DescendantPaths() const;
};

}  // namespace alefba
