// The dot-to-dot page: a trail follows the finger over the drawing plane while the guide hand
// is inside the drawing box; once the letter's dots are touched the next-level button shows.
#pragma once

#include "engine/core/behaviour.h"

namespace alefba {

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

 private:
  bool showScheduled_ = false;
};

}  // namespace alefba
