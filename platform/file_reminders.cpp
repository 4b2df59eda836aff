/*
 * Keeps reminders as a JSON file and shows desktop notifications through libnotify. Each change
 * reads the whole schedule back from disk, alters the list and replaces the file, so no list is
 * held in memory between calls. Delivery splits that list by the clock given to the constructor
 * and hands what has come due to the caller's function.
 */
#include <dlfcn.h>

#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "platform/reminders.h"

namespace alefba {

FileReminders::FileReminders(std::filesystem::path file, std::function<int64_t()> now)
    : file_(std::move(file)), now_(std::move(now)) {}

std::vector<ScheduledReminder> FileReminders::Pending() const {
  std::ifstream in(file_);
  if (!in) return {};
  std::stringstream text;
  text << in.rdbuf();
  // With exceptions off, bad JSON yields a discarded value, which fails the object check below and
  // reads as an empty schedule.
  auto j = nlohmann::json::parse(text.str(), nullptr, false);
  std::vector<ScheduledReminder> out;
  if (!j.is_object() || !j.contains("reminders") || !j["reminders"].is_array()) return out;
  for (const auto& r : j["reminders"]) {
    // An entry without an integer due time is skipped alone; the rest still load.
    if (!r.is_object() || !r.value("due", nlohmann::json()).is_number_integer()) continue;
    ScheduledReminder s;
    s.id = r.value("id", 0);
    s.due = r["due"].get<int64_t>();
    s.title = r.value("title", "");
    s.message = r.value("message", "");
    out.push_back(std::move(s));
  }
  return out;
}

void FileReminders::Write(const std::vector<ScheduledReminder>& all) const {
  nlohmann::json j = {{"reminders", nlohmann::json::array()}};
  for (const auto& r : all)
    j["reminders"].push_back(
        {{"id", r.id}, {"due", r.due}, {"title", r.title}, {"message", r.message}});
  std::error_code ec;
  std::filesystem::create_directories(file_.parent_path(), ec);
  // Written aside and renamed over: the agent never reads half a schedule.
  auto tmp = file_;
  tmp += ".tmp";
  {
    // The inner scope closes the stream before the rename. A failed write returns early, leaving
    // the previous schedule in place and onChange_ uncalled.
    std::ofstream out(tmp, std::ios::trunc);
    out << j.dump(1) << "\n";
    out.flush();
    if (!out) return;
  }
  std::filesystem::rename(tmp, file_, ec);
  // Tells the hook whether any reminder remains, and only once the new file is in place.
  if (!ec && onChange_) onChange_(!all.empty());
}

void FileReminders::CancelAll() { Write({}); }

void FileReminders::Schedule(const Reminder& r) {
  auto all = Pending();
  // Due times are absolute: a delay of 90 at clock 1000 is stored as 1090. An id already in the
  // list is not replaced.
  all.push_back({r.id, now_() + int64_t(r.delaySeconds), r.title, r.message});
  Write(all);
}

int FileReminders::DeliverDue(const std::function<void(const ScheduledReminder&)>& show) {
  auto all = Pending();
  std::vector<ScheduledReminder> due, later;
  int64_t now = now_();
  // A reminder due exactly now counts as due: at 1000, 1000 is shown and 1001 stays.
  for (auto& r : all) (r.due <= now ? due : later).push_back(r);
  if (due.empty()) return 0;
  // Written before showing, so a reminder that `show` itself schedules is not overwritten.
  Write(later);
  for (auto& r : due) show(r);
  return int(due.size());
}

// libnotify is opened only here: the game itself starts without GLib and its friends, and
// only the reminder agent pays for them.
bool ShowDesktopNotification(const std::string& title, const std::string& message,
                             std::string* error) {
  // Matches the layout of GLib's GError, so its message can be read without GLib's headers.
  struct GErrorView {
    uint32_t domain;
    int code;
    char* message;
  };
  // Tried once per process; a failure is remembered too.
  static void* lib = dlopen("libnotify.so.4", RTLD_NOW | RTLD_LOCAL);
  if (!lib) {
    if (error) *error = "libnotify is not installed (Debian: libnotify4)";
    return false;
  }
  auto init = reinterpret_cast<int (*)(const char*)>(dlsym(lib, "notify_init"));
  auto make = reinterpret_cast<void* (*)(const char*, const char*, const char*)>(
      dlsym(lib, "notify_notification_new"));
  auto show =
      reinterpret_cast<int (*)(void*, GErrorView**)>(dlsym(lib, "notify_notification_show"));
  // Belongs to GObject; dlsym finds it because it also searches the library's dependencies.
  auto unref = reinterpret_cast<void (*)(void*)>(dlsym(lib, "g_object_unref"));
  if (!init || !make || !show || !unref) {
    if (error) *error = "libnotify lacks the functions it should have";
    return false;
  }
  static bool ready = init("alefba") != 0;
  if (!ready) {
    if (error) *error = "no notification service";
    return false;
  }
  void* n = make(title.c_str(), message.c_str(), "alefba");
  GErrorView* e = nullptr;
  bool ok = show(n, &e) != 0;
  if (!ok && error) *error = e && e->message ? e->message : "the notification service refused it";
  unref(n);
  return ok;
}

}  // namespace alefba
