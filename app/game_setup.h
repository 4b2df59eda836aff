// Wiring of the real platform pieces into an engine: settings file, store, web, device, OS.
#pragma once

#include <filesystem>
#include <iosfwd>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/command_line.h"
#include "app/reminders_command.h"
#include "engine/core/engine.h"
#include "outreach/parents_settings.h"
#include "platform/analytics.h"
#include "platform/desktop_os_actions.h"
#include "platform/device.h"
#include "platform/preference_store.h"
#include "platform/push.h"
#include "platform/queued_analytics.h"
#include "platform/reminders.h"
#include "platform/web_client.h"

namespace alefba {

// Reads content/settings.json and applies --set overrides; a key the file lacks is refused so
// a misspelt override is not silently ignored.
bool LoadSettings(const std::filesystem::path& file,
                  const std::vector<std::pair<std::string, std::string>>& overrides,
                  std::map<std::string, std::string>& out, std::string* error);

// Owns everything the engine uses for one run of the game.
struct GameServices {
  std::unique_ptr<PreferenceStore> prefs;
  std::unique_ptr<WebClient> web;
  std::unique_ptr<DeviceFacts> device;
  std::unique_ptr<DesktopOsActions> os;
  std::unique_ptr<RecordingAnalytics> analytics;
  std::unique_ptr<QueuedAnalytics> queuedAnalytics;
  std::unique_ptr<ReminderAgentKeeper> reminderAgent;  // before the schedule that calls it
  std::unique_ptr<FileReminders> reminders;
  std::unique_ptr<AnalyticsSwitch> analyticsSwitch;  // the parents' analytics off
  std::unique_ptr<PushMessaging> push;
};

// The game's own notice for a push message that arrives while it runs: one short line.
std::string PushNoticeText(const PushMessage& message);

int RunGame(const CommandLine& cl, std::ostream& out, std::ostream& err);

}  // namespace alefba
