// OS actions on the desktop: addresses open in the user's browser (xdg-open, run without a
// shell), other apps start by their desktop entry (gtk-launch), texts go to SDL's clipboard;
// toasts and quitting go to the engine through the hooks of RecordingOsActions.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <utility>

#include "platform/os_actions.h"

namespace alefba {

std::optional<std::filesystem::path> FindDesktopEntry(const std::string& appId);

class DesktopOsActions : public RecordingOsActions {
 public:
  // `launch` false (headless runs, tests) only records and reports the address.
  // `opener` is the program an allowed address is handed to (tests give one of their own).
  explicit DesktopOsActions(bool launch, std::string opener = "xdg-open")
      : launch_(launch), opener_(std::move(opener)) {}
  void OpenUrl(const std::string& address) override;
  bool LaunchApp(const std::string& appId) override;
  bool IsInstalled(const std::string& appId) const override {
    return FindDesktopEntry(appId).has_value();
  }
  bool CopyText(const std::string& text) override;

 private:
  bool launch_;
  std::string opener_;
};

// Whether an address may leave the game: web, mail, phone, chat and store addresses only, in one
// line.
bool IsOpenableAddress(const std::string& address);

// The desktop entry "<appId>.desktop" in the user's and the system's applications folders
// (XDG_DATA_HOME, then XDG_DATA_DIRS); none for an id that is not a plain entry name.
std::optional<std::filesystem::path> FindDesktopEntry(const std::string& appId);

}  // namespace alefba
