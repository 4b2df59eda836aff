/*
 * Runs commands through the shell, collecting their output and exit code, and finds event times in
 * such output.
 */
#include "tests/support/run_game.h"

#include <sys/wait.h>

#include <cstdio>
#include <sstream>

namespace alefba::test_support {

Outcome RunGame(const std::string& args, const std::string& env) {
  return RunCommand(env + " " + ALEFBA_BINARY + std::string(" ") + args);
}

Outcome RunCommand(const std::string& command) {
  std::string cmd = command + " 2>&1";
  Outcome r;
  FILE* p = popen(cmd.c_str(), "r");
  if (!p) return r;
  char buf[4096];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, p)) > 0) r.out.append(buf, n);
  int status = pclose(p);
  // Stays -1 unless the shell exited normally.
  r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return r;
}

double EventTime(const std::string& out, const std::string& what) {
  std::istringstream in(out);
  std::string line;
  while (std::getline(in, line)) {
    // Splits at the first space only, so "1.5 door open" matches `what` "door open" and gives 1.5.
    size_t sp = line.find(' ');
    if (sp != std::string::npos && line.substr(sp + 1) == what)
      return std::stod(line.substr(0, sp));
  }
  return -1;
}

}  // namespace alefba::test_support
