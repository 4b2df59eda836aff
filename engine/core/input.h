// Pointer and key state of the current frame, fed from SDL events or a scripted input file.
#pragma once

#include <string>

#include "engine/core/math.h"

namespace alefba {

class Input {
 public:
  // --- Read by behaviours. Positions are screen pixels, origin top-left. ---
  bool PointerPressed() const { return pressed_; }    // went down this frame
  bool PointerHeld() const { return held_; }          // down now
  bool PointerReleased() const { return released_; }  // went up this frame
  Vec2 PointerPosition() const { return position_; }
  bool BackPressed() const { return backPressed_; }  // the device back key (Escape)
  bool SpacePressed() const { return spacePressed_; }
  bool SpaceReleased() const { return spaceReleased_; }
  bool SpaceHeld() const { return spaceHeld_; }
  // Text typed this frame (UTF-8), for the focused input field.
  const std::string& TypedText() const { return typed_; }
  int Backspaces() const { return backspaces_; }

  // --- Fed by the platform loop. Events between two frames are gathered, then BeginFrame(). ---
  void PointerDown(Vec2 p);
  void PointerMove(Vec2 p);
  void PointerUp(Vec2 p);
  void KeyBack() { backQueued_ = true; }
  void KeySpace(bool down);
  void Type(const std::string& utf8) { typedQueued_ += utf8; }
  void Backspace() { ++backspacesQueued_; }
  void BeginFrame();

 private:
  bool pressed_ = false, held_ = false, released_ = false;
  bool downQueued_ = false, upQueued_ = false, heldNow_ = false;
  Vec2 position_, positionQueued_;
  bool backPressed_ = false, backQueued_ = false;
  bool spacePressed_ = false, spaceReleased_ = false, spaceHeld_ = false;
  bool spaceDownQueued_ = false, spaceUpQueued_ = false, spaceHeldNow_ = false;
  std::string typed_, typedQueued_;
  int backspaces_ = 0, backspacesQueued_ = 0;
};

}  // namespace alefba
