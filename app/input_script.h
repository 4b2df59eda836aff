// Scripted input for headless runs: one event a line, "T down X Y", "T move X Y", "T up X Y",
// "T key back", "T key space", "T text WORDS".
#pragma once

#include <string>
#include <vector>

#include "engine/core/input.h"

namespace alefba {

struct ScriptedEvent {
  enum class Kind { Down, Move, Up, Back, Space, Text } kind;
  double time = 0;
  Vec2 position;
  std::string text;
};

// False with *error naming the line on a mistake. Events come back sorted by time.
bool ParseInputScript(const std::string& text, std::vector<ScriptedEvent>& out, std::string* error);
void ApplyEvent(const ScriptedEvent& e, Input& input);

}  // namespace alefba
