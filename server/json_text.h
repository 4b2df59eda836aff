// JSON text written by hand for the hot answers, byte for byte as nlohmann::json's dump()
// writes it (no ASCII escaping, invalid UTF-8 replaced by U+FFFD).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace alefba::server {

// Appends `s` as a quoted JSON string.
void AppendJsonString(std::string& out, std::string_view s);
void AppendJsonInt(std::string& out, int64_t n);

}  // namespace alefba::server
