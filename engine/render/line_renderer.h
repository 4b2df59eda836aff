// A polyline of a given width through points in the object's local space (or in world space).
#pragma once

#include <vector>

#include "engine/render/render.h"
#include "engine/scenes/declare.h"

namespace alefba {

class LineRenderer : public Component {
 public:
  static void Declare(Declarer<LineRenderer>& d);

  std::vector<Vec2> points;
  bool worldSpace = false;  // points are world points, whatever the object's placement
  float width = 0.1f;       // world units, whatever the object's scale
  Color color;
  bool loop = false;  // joins the last point back to the first

  void SetPositions(std::vector<Vec2> pts) { points = std::move(pts); }
  // Grows or shrinks the line; new points repeat the last one (the origin for an empty line).
  void SetPointCount(size_t n);
  // Out-of-range indices are ignored (Position answers the origin).
  void SetPosition(size_t i, Vec2 p);
  Vec2 Position(size_t i) const { return i < points.size() ? points[i] : Vec2{}; }
  void AddPoint(Vec2 p) { points.push_back(p); }
  void Clear() { points.clear(); }
  size_t PointCount() const { return points.size(); }
  void SetWidth(float w) { width = w; }
  void SetColor(Color c) { color = c; }
  void SetAlpha(float a) { color.a = a; }

  bool Draws() const override { return true; }
  void Draw(RenderContext& ctx) override;
};

}  // namespace alefba
