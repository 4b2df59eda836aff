// The start-up configuration answer: decoded as the worker does, then stored as the frame does.
#include <cstdint>
#include <string>

#include "menu/startup_config.h"
#include "platform/preference_store.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string body(reinterpret_cast<const char*>(data), size);
  alefba::StartupConfig config;
  std::string error;
  if (!alefba::DecodeStartupConfig(body, 7, config, &error)) {
    if (error.empty()) __builtin_trap();
    return 0;
  }
  auto prefs = alefba::MakeMemoryPreferenceStore();
  prefs->SetString("linkinsta", "kept");
  int calls = 0;
  alefba::ApplyStartupConfig(config, *prefs, [&](int level) {
    ++calls;
    if (level < 0 || level > 5) __builtin_trap();
  });
  if (calls > 1) __builtin_trap();
  // Only a text given by an entry of ours replaces what was stored.
  if (!config.linkinsta && prefs->GetString("linkinsta") != "kept") __builtin_trap();
  return 0;
}
