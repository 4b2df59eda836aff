/*
 * Prefers the stored serial to a newly formed one, stores nothing itself, and returns an empty
 * text when the device gives no id either.
 */
#include "online/device_identifier.h"

#include "engine/core/engine.h"
#include "platform/device.h"
#include "platform/preference_store.h"
#include "shell/stored_keys.h"

namespace alefba {

std::string DeviceIdentifier(Engine& engine) {
  std::string stored = Read(engine.Prefs(), keys::kSerial);
  if (!stored.empty()) return stored;
  DeviceFacts* device = engine.GetServices().device;
  std::string id = device ? device->DeviceId() : "";
  return id.empty() ? "" : "SN" + id;
}

}  // namespace alefba
