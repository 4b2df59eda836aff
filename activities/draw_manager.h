// The dot-to-dot page: a trail follows the finger over the drawing plane while the guide hand
// is inside the drawing box; once the letter's dots are touched the next-level button shows.
// A dot is touched by a press on it or by drawing over it while it is live (shown, not yet
// reached), so a child may tap the dots or draw from one to the next.
#pragma once

#include <vector>

#include "engine/core/behaviour.h"

namespace alefba {

class PointTopoint;

class DrawManager : public Behaviour {
 public:
  static void Declare(Declarer<DrawManager>& d);

  TemplateRef drawTemplate;        // the trail made at each press
  GameObject* theTrail = nullptr;  // the trail of the current stroke
  float planeZ = 0;    // the drawing plane's depth (faces the camera, through the manager)
  Vec2 startPos;       // where the last press met the plane
  int letterMove = 1;  // dots the letter has, 1 to 4
  ObjectRef NextLevel;
  bool HasBeenClicked1 = false, HasBeenClicked2 = false, HasBeenClicked3 = false,
       HasBeenClicked4 = false;
  ObjectRef hand;  // drawing is on while it is inside the box
  float xLeft = -8, xRight = 8, yUp = 4.5f, yDown = -4.5f;

  void Start() override;
  void Update() override;
  void FixedUpdate() override;
  void ShowButton();
  // Whether the dots that `letterMove` needs are all touched.
  bool DotsDone() const;

  // The dots shown on the page, kept by the dots themselves as they are shown and hidden.
  void AddDot(PointTopoint* dot);
  void RemoveDot(PointTopoint* dot);

 private:
  // Reaches, in the order the finger meets them, the live dots on its way from `a` to `b`.
  void ReachAlong(Vec2 a, Vec2 b);

  bool showScheduled_ = false;
  std::vector<Ref<PointTopoint>> dots_;
  bool fingerDown_ = false;
  Vec2 finger_;  // where the finger was at the last frame it was down
};

}  // namespace alefba
