// Judges a trace against a stroke's ink centre line. The finger counts only while it stays in
// a band around the line; what it has covered grows along the line without jumps, so a short
// cut across a bowl or a scribble earns nothing; a stroke is done once covered to near its end.
#pragma once

#include <vector>

#include "engine/core/math.h"

namespace alefba {

// A polyline with the arc length at each of its points.
class InkLine {
 public:
  InkLine() = default;
  explicit InkLine(std::vector<Vec2> points);

  bool Empty() const { return points_.empty(); }
  float Length() const { return arc_.empty() ? 0 : arc_.back(); }
  const std::vector<Vec2>& Points() const { return points_; }
  // The point at arc length `s` (clamped to the line).
  Vec2 At(float s) const;
  struct Hit {
    float arc = 0;
    float distance = 1e30f;
  };
  // The point of the line nearest `p` among arc lengths [lo, hi].
  Hit Nearest(Vec2 p, float lo, float hi) const;
  // The largest arc length in [lo, hi] whose point lies within `radius` of `p`, or -1.
  float FarthestWithin(Vec2 p, float radius, float lo, float hi) const;

 private:
  std::vector<Vec2> points_;
  std::vector<float> arc_;
};

// The widths that decide, all in the line's units.
struct InkBand {
  float halfWidth = 0;       // farthest the finger may be from the centre line and count
  float startTolerance = 0;  // a press this near the line's start takes the stroke
  float endTolerance = 0;    // covered to this near the end, the stroke is done
  float offLimit = 0;        // the finger may travel this far outside the band and go on

  // The band for ink `inkWidth` wide at the parents' strictness (the completion share they
  // chose, 0.6 easy to 0.95 strict; 0.85 by default).
  static InkBand For(float inkWidth, float strictness);
};

class InkJudge {
 public:
  enum class Verdict { Following, Done, Lost };

  // Takes the stroke when `p` is within the start tolerance of the line's start.
  bool Begin(const InkLine* line, const InkBand& band, Vec2 p);
  // The finger moved from its last point to `p`.
  Verdict Move(Vec2 p);
  void End() { line_ = nullptr; }

  bool Active() const { return line_ != nullptr; }
  // Arc length covered so far, and the point of the line it reaches.
  float Covered() const { return covered_; }
  Vec2 Reached() const { return line_ ? line_->At(covered_) : Vec2{}; }
  bool Done() const;

  static bool NearStart(const InkLine& line, const InkBand& band, Vec2 p);

 private:
  Verdict Step(Vec2 q, float length);

  const InkLine* line_ = nullptr;
  InkBand band_;
  Vec2 last_;
  float covered_ = 0;
  float off_ = 0;        // travelled outside the band since last inside
  float travelled_ = 0;  // along the ink since the stroke was taken
};

}  // namespace alefba
