// Plays the current lesson as a child would, from the stroke data alone: for each stroke in
// order it presses the start point, sweeps around the centre or along the line at a child's
// pace and lifts; on a dot-to-dot page it presses each dot in turn and drags to the next.
// It never looks at fills or completion flags, so a level it finishes can be finished by hand.
#pragma once

#include <deque>
#include <set>

#include "engine/core/engine.h"

namespace alefba {

class MyShapeManager;
class DrawManager;

class Autoplayer {
 public:
  explicit Autoplayer(Engine& engine) : engine_(engine) {}
  // Call before each frame's Input::BeginFrame: feeds the pointer events that are due.
  void BeforeFrame();
  // Whether a page is being played.
  bool Busy() const { return !plan_.empty(); }

  // A child's pace.
  static constexpr float kDegreesPerSecond = 220;
  static constexpr float kUnitsPerSecond = 3.5f;

 private:
  struct Step {
    double at;
    enum class Kind { Down, Move, Up } kind;
    Vec2 world;
  };
  bool PlanTracing(MyShapeManager& m);
  bool PlanDots(DrawManager& m);
  void Add(Step::Kind kind, Vec2 world, double dt);

  Engine& engine_;
  std::deque<Step> plan_;
  std::set<uint64_t> played_;
  double cursor_ = 0;
  std::string scene_;
};

}  // namespace alefba
