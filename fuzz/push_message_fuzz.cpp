// Any push-message payload as the broker hands it over.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/push.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view payload(reinterpret_cast<const char*>(data), size);
  auto m = alefba::DecodePushMessage(payload);
  if (!m) return 0;
  if (m->data.size() > alefba::kMaxPushDataPairs) __builtin_trap();
  for (auto& [k, v] : m->data)
    if (k.empty() || k.size() > alefba::kMaxPushText || v.size() > alefba::kMaxPushText)
      __builtin_trap();
  // What is written back reads back the same (unless writing it added past the size bound).
  std::string encoded = alefba::EncodePushMessage(*m);
  if (encoded.size() > alefba::kMaxPushPayload) return 0;
  auto again = alefba::DecodePushMessage(encoded);
  if (!again || again->data != m->data || again->from != m->from || again->link != m->link ||
      again->notification.has_value() != m->notification.has_value())
    __builtin_trap();
  return 0;
}
