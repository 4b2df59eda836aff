// OS actions on the desktop: addresses open in the user's browser (xdg-open, run without a
// shell), toasts and quitting go to the engine through the hooks of RecordingOsActions.
#pragma once

#include "platform/os_actions.h"

namespace alefba {

class DesktopOsActions : public RecordingOsActions {
 public:
  // `launch` false (headless runs, tests) only records and reports the address.
  explicit DesktopOsActions(bool launch) : launch_(launch) {}
  void OpenUrl(const std::string& address) override;

 private:
  bool launch_;
};

}  // namespace alefba
