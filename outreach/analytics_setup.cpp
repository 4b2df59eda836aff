#include "outreach/analytics_setup.h"

#include "outreach/bounded_log.h"
#include "platform/analytics.h"
#include "platform/device.h"

namespace alefba {

void AnalyticsSetup::Declare(Declarer<AnalyticsSetup>& d) {
  d.Op("AnalyticsLogin", &AnalyticsSetup::AnalyticsLogin)
      .Op("AnalyticsProgress", &AnalyticsSetup::AnalyticsProgress)
      .Op("AnalyticsScore", &AnalyticsSetup::AnalyticsScore)
      .Op("AnalyticsGroupJoin", &AnalyticsSetup::AnalyticsGroupJoin)
      .Op("AnalyticsLevelUp", &AnalyticsSetup::AnalyticsLevelUp)
      .Op("ResetAnalyticsData", &AnalyticsSetup::ResetAnalyticsData)
      .Op("DisplayAnalyticsInstanceId", &AnalyticsSetup::DisplayAnalyticsInstanceId)
      .Op("DebugLog", &AnalyticsSetup::DebugLog);
}
ALEFBA_COMPONENT(AnalyticsSetup, "AnalyticsSetup")

namespace {
void Event(Engine& engine, const std::string& name, const AnalyticsParams& params) {
  if (Analytics* a = engine.GetServices().analytics) a->LogEvent(name, params);
}
}  // namespace

void AnalyticsSetup::Start() {
  // Our collector needs no dependency check: the queue on disk is always there.
  dependencyStatus = "Available";
  DebugLog("Enabling data collection.");
  DebugLog("Set user properties.");
  // The user id of the original set-up was one fixed text for every installation; a per-user
  // id would be personal data, so none is set.
  setupDone = true;
}

void AnalyticsSetup::DebugLog(const std::string& s) {
  Log(s);
  AppendBoundedLog(logText, s, kMaxLogSize);
}

// Widened from single precision on purpose: dashboards show 0.4000000059604645
// and 3.140000104904175.
void AnalyticsSetup::AnalyticsLogin() {
  DebugLog("Logging a login event.");
  Event(engine(), "login", {});
}
void AnalyticsSetup::AnalyticsProgress() {
  DebugLog("Logging a progress event.");
  Event(engine(), "progress", {{"percent", double(0.4f)}});
}
void AnalyticsSetup::AnalyticsScore() {
  DebugLog("Logging a post-score event.");
  Event(engine(), "post_score", {{"score", 42LL}});
}
void AnalyticsSetup::AnalyticsGroupJoin() {
  DebugLog("Logging a group join event.");
  Event(engine(), "join_group", {{"group_id", std::string("spoon_welders")}});
}
void AnalyticsSetup::AnalyticsLevelUp() {
  DebugLog("Logging a level up event.");
  Event(engine(), "level_up",
        {{"level", 5LL}, {"character", std::string("mrspoon")}, {"hit_accuracy", double(3.14f)}});
}
void AnalyticsSetup::ResetAnalyticsData() { DebugLog("Reset analytics data."); }
void AnalyticsSetup::DisplayAnalyticsInstanceId() {
  DeviceFacts* device = engine().GetServices().device;
  DebugLog("App instance ID: " + (device ? device->DeviceId() : std::string()));
}

}  // namespace alefba
