#include "engine/core/input.h"

namespace alefba {

void Input::PointerDown(Vec2 p) {
  positionQueued_ = p;
  downQueued_ = true;
  heldNow_ = true;
}

void Input::PointerMove(Vec2 p) { positionQueued_ = p; }

void Input::PointerUp(Vec2 p) {
  positionQueued_ = p;
  upQueued_ = true;
  heldNow_ = false;
}

void Input::KeySpace(bool down) {
  if (down)
    spaceDownQueued_ = true;
  else
    spaceUpQueued_ = true;
  spaceHeldNow_ = down;
}

void Input::BeginFrame() {
  // A press and release between two frames still count as both, so quick taps are not lost.
  pressed_ = downQueued_;
  released_ = upQueued_;
  held_ = heldNow_ || (pressed_ && released_);
  position_ = positionQueued_;
  downQueued_ = upQueued_ = false;
  backPressed_ = backQueued_;
  backQueued_ = false;
  spacePressed_ = spaceDownQueued_;
  spaceReleased_ = spaceUpQueued_;
  spaceHeld_ = spaceHeldNow_;
  spaceDownQueued_ = spaceUpQueued_ = false;
  typed_ = std::move(typedQueued_);
  typedQueued_.clear();
  backspaces_ = backspacesQueued_;
  backspacesQueued_ = 0;
}

}  // namespace alefba
