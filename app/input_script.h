// Scripted input for headless runs: one event a line, "T down X Y", "T move X Y", "T up X Y",
// "T key back", "T key space", "T text WORDS"; for window runs also "T window W H" (a new window
// size in points) and "T key f11" (fullscreen on or off).
#pragma once

#include <filesystem>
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

// A script is a short hand-written text; a file larger than this is refused unread.
inline constexpr size_t kMaxInputScriptBytes = 1u << 20;

// False with *error naming the line on a mistake. Events come back sorted by time.
bool ParseInputScript(const std::string& text, std::vector<ScriptedEvent>& out, std::string* error);
// Reads and parses the script file `path`: false with *error when it is a folder, cannot be
// read, is larger than kMaxInputScriptBytes (read no further, so /dev/zero ends at once) or
// has a mistake.
bool ReadInputScript(const std::filesystem::path& path, std::vector<ScriptedEvent>& out,
                     std::string* error);
// Window events are left to the window loop.
void ApplyEvent(const ScriptedEvent& e, Input& input);

}  // namespace alefba
