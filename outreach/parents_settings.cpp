/*
 * Reads the parents' choices from the preferences at the moment of use, falling back to the
 * scene's tracing value or holding back analytics events.
 */
#include "outreach/parents_settings.h"

#include <cmath>

namespace alefba {

float TracingCompleteOffset(const PreferenceStore& prefs, float sceneValue) {
  if (!prefs.HasKey(kTracingOffsetKey)) return sceneValue;
  float v = prefs.GetFloat(kTracingOffsetKey);
  if (!std::isfinite(v) || v < kTracingOffsetMin || v > kTracingOffsetMax) return sceneValue;
  return v;
}

void AnalyticsSwitch::LogEvent(const std::string& name, const AnalyticsParams& params) {
  // Without a preference store, events pass as if analytics were on.
  if (prefs_ && prefs_->GetInt(kAnalyticsOffKey) == 1) return;
  if (next_) next_->LogEvent(name, params);
}

}  // namespace alefba
