#include "platform/desktop_os_actions.h"

#include <spawn.h>
#include <sys/wait.h>

extern char** environ;

namespace alefba {

void DesktopOsActions::OpenUrl(const std::string& address) {
  RecordingOsActions::OpenUrl(address);
  if (!launch_) return;
  // Only web, mail and phone addresses, and never through a shell, so an address from a
  // server cannot run anything.
  bool allowed = address.rfind("https://", 0) == 0 || address.rfind("http://", 0) == 0 ||
                 address.rfind("mailto:", 0) == 0 || address.rfind("tel:", 0) == 0;
  if (!allowed || address.find('\n') != std::string::npos) return;
  pid_t pid = 0;
  std::string arg = address;
  char* argv[] = {const_cast<char*>("xdg-open"), arg.data(), nullptr};
  if (posix_spawnp(&pid, "xdg-open", nullptr, nullptr, argv, environ) == 0) {
    // Reap it in the background of the OS; xdg-open returns at once.
    int status = 0;
    waitpid(pid, &status, WNOHANG);
  }
}

}  // namespace alefba
