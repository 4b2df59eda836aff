// Runs the game binary as an author or a check would, and reads its event lines.
#pragma once

#include <string>

namespace alefba::test_support {

struct Outcome {
  int code = -1;
  std::string out;  // stdout and stderr together
};

// Runs `alefba ARGS` (with `env` assignments in front) and waits for it.
Outcome RunGame(const std::string& args, const std::string& env = "");
// Runs a shell command line and waits for it.
Outcome RunCommand(const std::string& command);

// The game time of the first event line "<t> <what>", or -1.
double EventTime(const std::string& out, const std::string& what);

}  // namespace alefba::test_support
