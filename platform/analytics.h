// The analytics service: named events with a few parameters.
#pragma once

#include <functional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

namespace alefba {

using AnalyticsValue = std::variant<long long, double, std::string>;
using AnalyticsParams = std::vector<std::pair<std::string, AnalyticsValue>>;

class Analytics {
 public:
  virtual ~Analytics() = default;
  virtual void LogEvent(const std::string& name, const AnalyticsParams& params) = 0;
};

// Keeps every event (tests) and hands it to `sink` as one line (the developer log until the
// real service is wired).
class RecordingAnalytics : public Analytics {
 public:
  struct Event {
    std::string name;
    AnalyticsParams params;
  };
  std::vector<Event> events;
  std::function<void(const std::string&)> sink;
  Analytics* next = nullptr;  // also handed to this one (the durable queue)
  void LogEvent(const std::string& name, const AnalyticsParams& params) override;
};

}  // namespace alefba
