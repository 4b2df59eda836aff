// Scripted input for headless runs: one event a line, "T down X Y", "T move X Y", "T up X Y",
// "T key back", "T key space", "T text WORDS"; for window runs also "T window W H" (a new window
// size in points) and "T key f11" (fullscreen on or off).
#pragma once

#include <string>
#include <vector>

#include "engine/core/input.h"

namespace alefba {

struct ScriptedEvent {
  enum class Kind { Down, Move, Up, Back, Space, Text, WindowSize, Fullscreen } kind;
  double time = 0;
  Vec2 position;
  std::string text;
  int width = 0, height = 0;  // WindowSize
};

// False with *error naming the line on a mistake. Events come back sorted by time.
bool ParseInputScript(const std::string& text, std::vector<ScriptedEvent>& out, std::string* error);
// Window events are left to the window loop.
void ApplyEvent(const ScriptedEvent& e, Input& input);

}  // namespace alefba
