// A character (or a pen) dragged around a scrolling page: it follows the finger from where it
// was taken, turns to face the way it moves, and stays within the screen's height.
#pragma once

#include "engine/core/behaviour.h"

namespace alefba {

class ScrollView;
class Skeleton;

class Draging : public Behaviour {
 public:
  static void Declare(Declarer<Draging>& d);

  Ref<Skeleton>
      skeletonAnimation;     // "play" while dragged, "idle" (or "idle-left"/"idle-right") after
  Ref<ScrollView> Scroll;    // the page's scroll, held still while the character is dragged
  ObjectRef Sound;           // holds the dragging sound: shown while dragged
  bool HasRotation = false;  // turns to face the way it moves
  // Screen pixels of the character at the press (x, y; the depth of a flat scene is 0).
  Vec2 screenPoint;
  Vec2 offset;         // character minus the pointer's world point at the press
  bool rot = false;    // the last horizontal move went left
  float lastXVal = 0;  // the character's x (local) at the last turn test

  void Start() override;
  void Update() override;
  void OnPointerDown() override;
  void OnPointerDrag() override;
  void OnPointerUp() override;
};

}  // namespace alefba
