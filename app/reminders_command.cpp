/*
 * Runs the reminders commands and keeps a systemd user timer in step with the stored schedule.
 * Changes reported during a delivery go through Follow to SyncReminderAgent, which installs or
 * removes the units. Two files carry the state between runs: the timer unit, whose presence counts
 * as installed, and the reminders-off marker in the data folder, which keeps the agent away.
 * ReminderAgentKeeper uses the same sync, but puts removal off until its destructor.
 */
#include "app/reminders_command.h"

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <iostream>
#include <sstream>

#include "platform/reminders.h"

namespace alefba {

namespace {

namespace fs = std::filesystem;

int64_t WallClock() {
  return std::chrono::duration_cast<std::chrono::seconds>(
             std::chrono::system_clock::now().time_since_epoch())
      .count();
}

// An empty XDG_CONFIG_HOME counts as unset. With HOME unset too the path is empty, which the agent
// functions take as no place to install.
fs::path UnitDir() {
  const char* config = std::getenv("XDG_CONFIG_HOME");
  const char* home = std::getenv("HOME");
  if (config && *config) return fs::path(config) / "systemd/user";
  return home ? fs::path(home) / ".config/systemd/user" : fs::path();
}

// Quotes a path for a systemd unit's command line.
std::string UnitQuoted(const fs::path& p) {
  std::string s = "\"";
  // A quote or backslash gets a backslash in front: a"b becomes "a\"b".
  for (char c : p.string())
    s += (c == '"' || c == '\\') ? std::string("\\") + c : std::string(1, c);
  return s + "\"";
}

// InstallAgent spells these two file names out again. They must stay equal, or the presence check
// and RemoveAgent miss the files it wrote.
constexpr const char* kTimer = "alefba-reminders.timer";
constexpr const char* kService = "alefba-reminders.service";

// Returns false only when there is no unit folder; a failed systemctl call still returns true,
// with a note on err.
bool InstallAgent(const fs::path& dataDir, const fs::path& binary, std::ostream& err,
                  const ReminderAgent& agent) {
  const fs::path& dir = agent.unitDir;
  if (dir.empty()) return false;
  std::error_code ec;
  fs::create_directories(dir, ec);
  // Each temporary stream closes at the end of its statement, so both units are written out before
  // systemctl reads them. The data path is made absolute because the service does not start in
  // this process's working directory.
  std::ofstream(dir / "alefba-reminders.service")
      // A removed package leaves no agent that runs a binary no longer there.
      << "[Unit]\nDescription=alefba reminders\nConditionPathExists=" << UnitQuoted(binary)
      << "\n\n[Service]\nType=oneshot\nExecStart=" << UnitQuoted(binary) << " reminders --data "
      << UnitQuoted(fs::absolute(dataDir)) << " deliver\n";
  std::ofstream(dir / "alefba-reminders.timer")
      << "[Unit]\nDescription=alefba reminders, every quarter "
         "hour\n\n[Timer]\nOnCalendar=*:0/15\nPersistent=true\n\n"
         "[Install]\nWantedBy=timers.target\n";
  // No user systemd (a container, another init): the files stay for the next login that has it.
  int rc = agent.systemctl ? agent.systemctl(std::string("enable --now ") + kTimer) : -1;
  if (rc != 0)
    err << "alefba: reminders: the agent is written to " << dir.string()
        << " but systemd did not start it\n";
  return true;
}

void RemoveAgent(const ReminderAgent& agent) {
  if (agent.unitDir.empty()) return;
  // Disabling comes first, while the unit file is still there for systemctl to read.
  if (agent.systemctl) agent.systemctl(std::string("disable --now ") + kTimer);
  std::error_code ec;
  fs::remove(agent.unitDir / kTimer, ec);
  fs::remove(agent.unitDir / kService, ec);
}

}  // namespace

ReminderAgent UserReminderAgent() {
  return {UnitDir(), [](const std::string& args) {
            return std::system(("systemctl --user " + args + " >/dev/null 2>&1").c_str());
          }};
}

void SyncReminderAgent(const fs::path& dataDir, const fs::path& binary, bool anyDue,
                       const ReminderAgent& agent) {
  if (agent.unitDir.empty()) return;
  const bool present = fs::exists(agent.unitDir / kTimer);
  if (anyDue && !fs::exists(dataDir / "reminders-off")) {
    // An installed agent is left as it is, so repeated calls do not reach systemctl.
    if (present) return;
    std::ostringstream quiet;
    InstallAgent(dataDir, binary, quiet, agent);
  } else if (present) {
    RemoveAgent(agent);
  }
}

void ReminderAgentKeeper::Changed(bool anyDue) {
  changed_ = true;
  due_ = anyDue;
  // Only a true value acts at once. After Changed(false) then Changed(true), the timer was never
  // taken away; the last value decides what the destructor does.
  if (anyDue) SyncReminderAgent(dataDir_, binary_, true, agent_);
}

ReminderAgentKeeper::~ReminderAgentKeeper() {
  // Without any Changed call the agent stays as it was found.
  if (changed_ && !due_) SyncReminderAgent(dataDir_, binary_, false, agent_);
}

namespace {
// Only the launch's own wall clock, and the agent kept in step with what is left.
void Follow(FileReminders& reminders, const fs::path& dataDir, const fs::path& binary,
            const ReminderAgent& agent) {
  // The paths and the agent are captured by value, so the callback does not depend on the caller's
  // arguments staying alive.
  reminders.SetOnChange(
      [dataDir, binary, agent](bool due) { SyncReminderAgent(dataDir, binary, due, agent); });
}
}  // namespace

int RunRemindersCommand(const std::vector<std::string>& w, const fs::path& dataDir,
                        const fs::path& binary, std::ostream& out, std::ostream& err,
                        const ReminderAgent& agent) {
  FileReminders reminders(dataDir / "reminders.json", WallClock);
  if (w.size() == 1 && w[0] == "list") {
    for (const auto& r : reminders.Pending()) {
      std::time_t t = std::time_t(r.due);
      char when[32];
      std::strftime(when, sizeof when, "%Y-%m-%d %H:%M", std::localtime(&t));
      std::string message = r.message;
      // Line breaks become spaces to keep one reminder per line.
      for (char& c : message)
        if (c == '\n') c = ' ';
      out << when << "  " << r.title << " — " << message << "\n";
    }
    return 0;
  }
  if (!w.empty() && w[0] == "deliver" && (w.size() == 1 || (w.size() == 3 && w[1] == "--now"))) {
    int64_t now = WallClock();
    if (w.size() == 3) {
      char* end = nullptr;
      long long v = std::strtoll(w[2].c_str(), &end, 10);
      // The empty check is needed because strtoll leaves end at the terminator for "", which would
      // pass as 0. For "12x" it stops at the x, and the word is refused.
      if (w[2].empty() || *end || v < 0) {
        err << "alefba reminders: --now takes seconds since 1970\n";
        return 2;
      }
      now = v;
    }
    // A second reader of the same file, with its clock fixed at now, so the whole delivery is
    // judged at one moment.
    FileReminders at(dataDir / "reminders.json", [now] { return now; });
    Follow(at, dataDir, binary, agent);
    int shown = at.DeliverDue([&](const ScheduledReminder& r) {
      std::string error;
      if (!ShowDesktopNotification(r.title, r.message, &error))
        err << "alefba reminders: " << error << "\n";
      out << "shown: " << r.title << "\n";
    });
    if (shown == 0) out << "nothing due\n";
    return 0;
  }
  if (w.size() == 1 && w[0] == "off") {
    std::ofstream(dataDir / "reminders-off") << "the parents turned reminders off\n";
    reminders.CancelAll();
    // Follow was not called for this object, so the agent is removed directly.
    RemoveAgent(agent);
    out << "reminders are off\n";
    return 0;
  }
  if (w.size() == 1 && w[0] == "on") {
    std::error_code ec;
    // The marker must go before the sync below, which would otherwise still see reminders as off.
    // A marker that is not there is no error.
    fs::remove(dataDir / "reminders-off", ec);
    // The agent comes with the next reminder due; one already waiting brings it now.
    if (agent.unitDir.empty()) return 1;
    SyncReminderAgent(dataDir, binary, !reminders.Pending().empty(), agent);
    out << "reminders are on\n";
    return 0;
  }
  err << "usage: alefba reminders [--data DIR] list | deliver [--now UNIX_SECONDS] | on | off\n";
  return 2;
}

}  // namespace alefba
