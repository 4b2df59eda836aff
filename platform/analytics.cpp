/*
 * Records each event, passes it to the next service, then writes it as one text line if a sink is
 * set.
 */
#include "platform/analytics.h"

namespace alefba {

void RecordingAnalytics::LogEvent(const std::string& name, const AnalyticsParams& params) {
  events.push_back({name, params});
  if (next) next->LogEvent(name, params);
  if (!sink) return;
  // An event "done" with stars 3 and time 1.5 gives "analytics done stars=3 time=1.500000".
  std::string line = "analytics " + name;
  for (auto& [k, v] : params) {
    line += " " + k + "=";
    if (auto* i = std::get_if<long long>(&v))
      line += std::to_string(*i);
    else if (auto* d = std::get_if<double>(&v))
      line += std::to_string(*d);
    else
      line += std::get<std::string>(v);
  }
  sink(line);
}

}  // namespace alefba
