// Local reminders: notifications shown after a delay, even when the game is not running.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace alefba {

struct Reminder {
  int32_t id = 0;
  double delaySeconds = 0;
  std::string title, message;
};

class Reminders {
 public:
  virtual ~Reminders() = default;
  // Withdraws every reminder the game scheduled.
  virtual void CancelAll() = 0;
  virtual void Schedule(const Reminder& reminder) = 0;
};

// A reminder waiting in the schedule file, due at a wall-clock time.
struct ScheduledReminder {
  int32_t id = 0;
  int64_t due = 0;  // seconds since 1970 (UTC)
  std::string title, message;
};

// The desktop's scheduler: the game writes the schedule to a file (atomically) and a small
// per-user agent (`alefba reminders deliver`, run by a systemd user timer) shows what is due.
class FileReminders : public Reminders {
 public:
  FileReminders(std::filesystem::path file, std::function<int64_t()> now);
  void CancelAll() override;
  void Schedule(const Reminder& reminder) override;
  std::vector<ScheduledReminder> Pending() const;
  // Called after each write of the schedule with whether any reminder is left in it (the
  // desktop's agent is kept only while one is).
  void SetOnChange(std::function<void(bool anyPending)> onChange) {
    onChange_ = std::move(onChange);
  }
  // Shows every reminder due by now through `show` and takes it out of the schedule first, so a
  // reminder is never shown twice, even if the agent dies while showing it. Returns how many.
  int DeliverDue(const std::function<void(const ScheduledReminder&)>& show);

 private:
  void Write(const std::vector<ScheduledReminder>& all) const;
  std::filesystem::path file_;
  std::function<int64_t()> now_;
  std::function<void(bool)> onChange_;
};

// Shows one desktop notification through the session's notification service (libnotify);
// false when there is none.
bool ShowDesktopNotification(const std::string& title, const std::string& message,
                             std::string* error);

}  // namespace alefba
