// `alefba reminders ...`: the schedule the game keeps, and the per-user agent that shows it.
#pragma once

#include <filesystem>
#include <functional>
#include <iosfwd>
#include <string>
#include <vector>

namespace alefba {

// Where the agent (a systemd user timer that runs `alefba reminders deliver` every quarter hour)
// is kept, and how systemd is asked: the user's own, or a test's.
struct ReminderAgent {
  std::filesystem::path unitDir;                          // empty: no place for it
  std::function<int(const std::string& args)> systemctl;  // runs `systemctl --user ARGS`
};
ReminderAgent UserReminderAgent();

// The agent exists only while a reminder is due: installed when one is and reminders are on,
// taken away (timer and units) when none is left or the parents turned them off.
void SyncReminderAgent(const std::filesystem::path& dataDir, const std::filesystem::path& binary,
                       bool anyDue, const ReminderAgent& agent);

// A running game's side of it: the agent comes as soon as a reminder is due, and goes when the
// game ends with none due (each visit withdraws the reminders and schedules new ones at once,
// which must not cost systemd a removal and a new install).
class ReminderAgentKeeper {
 public:
  ReminderAgentKeeper(std::filesystem::path dataDir, std::filesystem::path binary,
                      ReminderAgent agent)
      : dataDir_(std::move(dataDir)), binary_(std::move(binary)), agent_(std::move(agent)) {}
  ~ReminderAgentKeeper();
  ReminderAgentKeeper(const ReminderAgentKeeper&) = delete;
  ReminderAgentKeeper& operator=(const ReminderAgentKeeper&) = delete;
  void Changed(bool anyDue);

 private:
  std::filesystem::path dataDir_, binary_;
  ReminderAgent agent_;
  bool due_ = false, changed_ = false;
};

// words: list | deliver [--now UNIX_SECONDS] | on | off
int RunRemindersCommand(const std::vector<std::string>& words, const std::filesystem::path& dataDir,
                        const std::filesystem::path& binary, std::ostream& out, std::ostream& err,
                        const ReminderAgent& agent = UserReminderAgent());

}  // namespace alefba
