// The command line, its arguments split at NUL bytes, and the values of `prefs set`.
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "app/command_line.h"
#include "app/prefs_command.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Begins with one empty argument, so there is always a last one to append to: no bytes give a
  // single empty argument, and a NUL at the end adds an empty one.
  std::vector<std::string> args(1);
  for (size_t i = 0; i < size; ++i) {
    if (data[i] == 0)
      args.emplace_back();
    else
      args.back() += static_cast<char>(data[i]);
  }
  alefba::CommandLine cl;
  std::string error;
  if (alefba::ParseCommandLine(args, cl, &error)) {
    if (cl.seconds && (!std::isfinite(*cl.seconds) || *cl.seconds < 0)) __builtin_trap();
    for (const alefba::Screenshot& shot : cl.screenshots)
      if (!std::isfinite(shot.time) || shot.file.empty()) __builtin_trap();
    // Both ends of the range are allowed: 16 and 8192 pass, 15 and 8193 trap.
    if (cl.width < 16 || cl.height < 16 || cl.width > 8192 || cl.height > 8192) __builtin_trap();
    if (cl.prefs && cl.prefsArgs.size() == 4 && cl.prefsArgs[0] == "set") {
      std::string why;
      auto value = alefba::ParsePrefsValue(cl.prefsArgs[2], cl.prefsArgs[3], &why);
      if (!value && why.empty()) __builtin_trap();
      // The value may hold another type than float; get_if then gives null and there is nothing to
      // check.
      if (value)
        if (const float* f = std::get_if<float>(&*value); f && !std::isfinite(*f)) __builtin_trap();
    }
  } else if (error.empty()) {
    __builtin_trap();
  }
  return 0;
}
