// A page wider than the screen: a drag that starts on nothing else moves its `content` across
// with the finger, within [minX, maxX] (the content's local x). Disabling it stops a scroll under
// way, so a behaviour that drags something on the page can hold the page still.
//
//   {"name": "Page", "components": [{"type": "ScrollView", "content": "Page/Content",
//                                    "minX": -16, "maxX": 0}]}
#pragma once

#include "engine/scenes/declare.h"

namespace alefba {

class ScrollView : public Component {
 public:
  static void Declare(Declarer<ScrollView>& d);
  ObjectRef content;  // the object moved; its local x stays within [minX, maxX]
  float minX = 0, maxX = 0;

  // Moves the content to local x (clamped), as a scroll would.
  void ScrollTo(float x);
  bool Scrolling() const { return scrolling_; }

  void Update() override;
  void OnDisable() override { scrolling_ = false; }
  std::string CheckFields() const override;

 private:
  bool scrolling_ = false;
  float lastScreenX_ = 0;
};

}  // namespace alefba
