// Sets the analytics service up and offers sample events and maintenance to buttons.
#pragma once

#include "engine/core/behaviour.h"

namespace alefba {

class AnalyticsSetup : public Behaviour {
 public:
  static void Declare(Declarer<AnalyticsSetup>& d);
  static constexpr int kMaxLogSize = 16382;
  std::string dependencyStatus = "UnavailableOther";
  bool setupDone = false;
  std::string logText;
  bool UIEnabled = true;

  void Start() override;
  void DebugLog(const std::string& s);
  void AnalyticsLogin();
  void AnalyticsProgress();
  void AnalyticsScore();
  void AnalyticsGroupJoin();
  void AnalyticsLevelUp();
  void ResetAnalyticsData();
  void DisplayAnalyticsInstanceId();
};

}  // namespace alefba
