#include "platform/desktop_os_actions.h"

#include <SDL.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cctype>
#include <cstdlib>
#include <sstream>

extern char** environ;

namespace alefba {

namespace {
bool Spawn(const char* program, const std::string& argument) {
  pid_t pid = 0;
  std::string arg = argument;
  char* argv[] = {const_cast<char*>(program), arg.data(), nullptr};
  if (posix_spawnp(&pid, program, nullptr, nullptr, argv, environ) != 0) return false;
  // Reap it in the background of the OS; the launcher returns at once.
  int status = 0;
  waitpid(pid, &status, WNOHANG);
  return true;
}
}  // namespace

void DesktopOsActions::OpenUrl(const std::string& address) {
  RecordingOsActions::OpenUrl(address);
  if (!launch_) return;
  // Only web, mail and phone addresses, and never through a shell, so an address from a
  // server cannot run anything.
  bool allowed = address.rfind("https://", 0) == 0 || address.rfind("http://", 0) == 0 ||
                 address.rfind("mailto:", 0) == 0 || address.rfind("tel:", 0) == 0 ||
                 address.rfind("whatsapp://", 0) == 0 || address.rfind("market://", 0) == 0 ||
                 address.rfind("bazaar://", 0) == 0 || address.rfind("myket://", 0) == 0;
  if (!allowed || address.find('\n') != std::string::npos) return;
  Spawn("xdg-open", address);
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
