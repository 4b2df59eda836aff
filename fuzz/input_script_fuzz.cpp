// An --input script, and the escaping that every printed text goes through.
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "app/input_script.h"
#include "app/one_line.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  std::vector<alefba::ScriptedEvent> events;
  std::string error;
  if (alefba::ParseInputScript(text, events, &error)) {
    for (size_t i = 0; i < events.size(); ++i) {
      const alefba::ScriptedEvent& e = events[i];
      if (!std::isfinite(e.time) || e.time < 0) __builtin_trap();
      if (!std::isfinite(e.position.x) || !std::isfinite(e.position.y)) __builtin_trap();
      if (i > 0 && events[i - 1].time > e.time) __builtin_trap();
    }
  } else if (error.empty()) {
    __builtin_trap();
  }
  // One printed line: no control character survives the escaping.
  for (const std::string& shown : {alefba::OneLine(text), alefba::OneLine(error)})
    for (unsigned char c : shown)
      if (c < 0x20 || c == 0x7f) __builtin_trap();
  return 0;
}
