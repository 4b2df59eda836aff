#include "platform/desktop_os_actions.h"

#include <SDL.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <sstream>
#include <thread>

extern char** environ;

namespace alefba {

namespace {
bool Spawn(const char* program, const std::string& argument) {
  pid_t pid = 0;
  std::string arg = argument;
  char* argv[] = {const_cast<char*>(program), arg.data(), nullptr};
  if (posix_spawnp(&pid, program, nullptr, nullptr, argv, environ) != 0) return false;
  // The launcher returns at once; a waiter of its own reaps the child whenever it ends, so no
  // link leaves a zombie behind.
  std::thread([pid] {
    int status = 0;
    while (waitpid(pid, &status, 0) == -1 && errno == EINTR) {
    }
  }).detach();
  return true;
}
}  // namespace

bool IsOpenableAddress(const std::string& address) {
  static const char* const kSchemes[] = {"https://",    "http://",   "mailto:",   "tel:",
                                         "whatsapp://", "market://", "bazaar://", "myket://"};
  bool allowed = false;
  for (const char* scheme : kSchemes) allowed |= address.rfind(scheme, 0) == 0;
  return allowed && address.find_first_of("\r\n") == std::string::npos;
}

void DesktopOsActions::OpenUrl(const std::string& address) {
  RecordingOsActions::OpenUrl(address);
  if (!launch_) return;
  // Never through a shell, and only the allowed kinds, so an address from a server cannot run
  // anything.
  if (!IsOpenableAddress(address)) return;
  Spawn(opener_.c_str(), address);
}

std::optional<std::filesystem::path> FindDesktopEntry(const std::string& appId) {
  // A bare entry name only: no folders, no dots in front, so an id cannot walk the disk.
  if (appId.empty() || appId.size() > 200 || appId[0] == '.' || appId[0] == '-')
    return std::nullopt;
  for (char c : appId)
    if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '.' || c == '_' || c == '-'))
      return std::nullopt;
  std::vector<std::filesystem::path> dirs;
  if (const char* home = std::getenv("XDG_DATA_HOME"); home && *home)
    dirs.emplace_back(home);
  else if (const char* h = std::getenv("HOME"); h && *h)
    dirs.push_back(std::filesystem::path(h) / ".local/share");
  std::string system = std::getenv("XDG_DATA_DIRS") && *std::getenv("XDG_DATA_DIRS")
                           ? std::getenv("XDG_DATA_DIRS")
                           : "/usr/local/share:/usr/share";
  std::stringstream parts(system);
  for (std::string d; std::getline(parts, d, ':');)
    if (!d.empty()) dirs.emplace_back(d);
  for (const auto& d : dirs) {
    std::error_code ec;
    auto file = d / "applications" / (appId + ".desktop");
    if (std::filesystem::is_regular_file(file, ec)) return file;
  }
  return std::nullopt;
}

bool DesktopOsActions::LaunchApp(const std::string& appId) {
  if (!FindDesktopEntry(appId)) return false;
  launched.push_back(appId);
  if (!launch_) return true;
  return Spawn("gtk-launch", appId);
}

bool DesktopOsActions::CopyText(const std::string& text) {
  copied.push_back(text);
  if (!launch_) return true;
  return SDL_SetClipboardText(text.c_str()) == 0;
}

}  // namespace alefba
