/*
 * Lists, delivers and switches reminders, which are kept in reminders.json in the data folder. A
 * systemd user timer starts a service that calls this same program with `deliver`, so due
 * reminders are shown without the game running. Two files on disk hold the state between runs: the
 * marker reminders-off, which blocks automatic installation, and the timer unit, whose presence
 * means the agent is already installed. Turning reminders on or off changes both.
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

// An empty XDG_CONFIG_HOME counts as unset. The result is an empty path when HOME is missing too,
// which InstallAgent and EnsureReminderAgent take as having nowhere to install.
fs::path UnitDir() {
  const char* config = std::getenv("XDG_CONFIG_HOME");
  const char* home = std::getenv("HOME");
  if (config && *config) return fs::path(config) / "systemd/user";
  return home ? fs::path(home) / ".config/systemd/user" : fs::path();
}

// Quotes a path for a systemd unit's command line.
std::string UnitQuoted(const fs::path& p) {
  std::string s = "\"";
  for (char c : p.string())
    s += (c == '"' || c == '\\') ? std::string("\\") + c : std::string(1, c);
  return s + "\"";
}

// False means only that no unit folder could be determined. A failing systemctl is reported on err
// and still gives true.
bool InstallAgent(const fs::path& dataDir, const fs::path& binary, std::ostream& err) {
  fs::path dir = UnitDir();
  if (dir.empty()) return false;
  std::error_code ec;
  fs::create_directories(dir, ec);
  // The data path is made absolute because the service does not start in the caller's working
  // directory. Each temporary stream closes at the end of its statement, so both units are written
  // out before systemctl reads them.
  std::ofstream(dir / "alefba-reminders.service")
      << "[Unit]\nDescription=alefba reminders\n\n[Service]\nType=oneshot\nExecStart="
      << UnitQuoted(binary) << " reminders --data " << UnitQuoted(fs::absolute(dataDir))
      << " deliver\n";
  // 0/15 fires at minutes 0, 15, 30 and 45; Persistent makes up for a run missed while the timer
  // was inactive.
  std::ofstream(dir / "alefba-reminders.timer")
      << "[Unit]\nDescription=alefba reminders, every quarter "
         "hour\n\n[Timer]\nOnCalendar=*:0/15\nPersistent=true\n\n"
         "[Install]\nWantedBy=timers.target\n";
  // No user systemd (a container, another init): the files stay for the next login that has it.
  int rc = std::system("systemctl --user enable --now alefba-reminders.timer >/dev/null 2>&1");
  if (rc != 0)
    err << "alefba: reminders: the agent is written to " << dir.string()
        << " but systemd did not start it\n";
  return true;
}

}  // namespace

void EnsureReminderAgent(const fs::path& dataDir, const fs::path& binary) {
  if (fs::exists(dataDir / "reminders-off")) return;
  fs::path dir = UnitDir();
  // An existing timer file ends the work here, so repeated calls neither rewrite the units nor run
  // systemctl again.
  if (dir.empty() || fs::exists(dir / "alefba-reminders.timer")) return;
  std::ostringstream quiet;
  InstallAgent(dataDir, binary, quiet);
}

int RunRemindersCommand(const std::vector<std::string>& w, const fs::path& dataDir,
                        const fs::path& binary, std::ostream& out, std::ostream& err) {
  FileReminders reminders(dataDir / "reminders.json", WallClock);
  if (w.size() == 1 && w[0] == "list") {
    for (const auto& r : reminders.Pending()) {
      std::time_t t = std::time_t(r.due);
      char when[32];
      std::strftime(when, sizeof when, "%Y-%m-%d %H:%M", std::localtime(&t));
      std::string message = r.message;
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
      // The number must fill the whole word: for "12x" end stops at the x, so it is refused, as
      // are an empty word and negative values.
      if (w[2].empty() || *end || v < 0) {
        err << "alefba reminders: --now takes seconds since 1970\n";
        return 2;
      }
      now = v;
    }
    // A second view of the same file with its clock frozen at `now`, so that --now can deliver as
    // if at another moment.
    FileReminders at(dataDir / "reminders.json", [now] { return now; });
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
    // Without this marker the next EnsureReminderAgent would find no timer file and install the
    // agent again.
    std::ofstream(dataDir / "reminders-off") << "the parents turned reminders off\n";
    reminders.CancelAll();
    std::system("systemctl --user disable --now alefba-reminders.timer >/dev/null 2>&1");
    std::error_code ec;
    fs::path dir = UnitDir();
    fs::remove(dir / "alefba-reminders.timer", ec);
    fs::remove(dir / "alefba-reminders.service", ec);
    out << "reminders are off\n";
    return 0;
  }
  if (w.size() == 1 && w[0] == "on") {
    std::error_code ec;
    // The marker goes first, so automatic installation is allowed again even if InstallAgent then
    // fails.
    fs::remove(dataDir / "reminders-off", ec);
    if (!InstallAgent(dataDir, binary, err)) return 1;
    out << "reminders are on\n";
    return 0;
  }
  err << "usage: alefba reminders [--data DIR] list | deliver [--now UNIX_SECONDS] | on | off\n";
  return 2;
}

}  // namespace alefba
