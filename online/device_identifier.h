// The one device identifier the backend sees: "SN" and the platform's per-app device id, as the
// app controller stores it under "m_sarial". Every report uses this one.
#pragma once

#include <string>

namespace alefba {

class Engine;

// The stored "m_sarial" when there is one, else formed the same way (empty with no device id).
std::string DeviceIdentifier(Engine& engine);

}  // namespace alefba
