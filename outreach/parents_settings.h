// The parents' settings as stored keys, read by the parts of the game they switch.
#pragma once

#include "platform/analytics.h"
#include "platform/preference_store.h"

namespace alefba {

inline constexpr const char* kRemindersOffKey = "reminders_off";    // int 1: no reminders
inline constexpr const char* kAnalyticsOffKey = "analytics_off";    // int 1: no events leave
inline constexpr const char* kTracingOffsetKey = "tracing_offset";  // float: stroke completion

// The tracing strictness parents may choose: the fill fraction that completes a stroke.
inline constexpr float kTracingOffsetMin = 0.6f, kTracingOffsetMax = 0.95f;
// What the strictness is until the parents choose: it also sets the width of the band a trace
// must keep to on the ink.
inline constexpr float kTracingOffsetDefault = 0.85f;

// The stored completion fraction when it is a number in the safe range, else `sceneValue`.
float TracingCompleteOffset(const PreferenceStore& prefs, float sceneValue);

// Hands events on to `next` unless the parents turned analytics off (read at every event, so
// the switch acts at once).
class AnalyticsSwitch : public Analytics {
 public:
  AnalyticsSwitch(const PreferenceStore* prefs, Analytics* next) : prefs_(prefs), next_(next) {}
  void LogEvent(const std::string& name, const AnalyticsParams& params) override;

 private:
  const PreferenceStore* prefs_;
  Analytics* next_;
};

}  // namespace alefba
