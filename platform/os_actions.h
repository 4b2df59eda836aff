// What the game asks of the operating system: open an address, start another installed app,
// put a text on the clipboard, a short notice, quit.
#pragma once

#include <functional>
#include <set>
#include <string>
#include <vector>

namespace alefba {

class OsActions {
 public:
  virtual ~OsActions() = default;
  virtual void OpenUrl(const std::string& address) = 0;
  // Starts the installed app known by `appId` (a desktop entry id on the desktop); false when
  // it is not installed or cannot start.
  virtual bool LaunchApp(const std::string& appId) { return false; }
  virtual bool IsInstalled(const std::string& appId) const { return false; }
  // Puts `text` on the system clipboard; false when there is none.
  virtual bool CopyText(const std::string& text) { return false; }
  // A short notice (about 2 s) drawn by the game over the scene.
  virtual void ShowToast(const std::string& message) = 0;
  virtual void Quit() = 0;
};

// Records every action; the engine wires the toast and quit to itself.
class RecordingOsActions : public OsActions {
 public:
  std::vector<std::string> opened, toasts, launched, copied;
  std::set<std::string> installed;  // app ids LaunchApp finds
  int quits = 0;
  std::function<void(const std::string&)> onToast, onOpen;
  std::function<void()> onQuit;
  void OpenUrl(const std::string& address) override {
    opened.push_back(address);
    if (onOpen) onOpen(address);
  }
  bool LaunchApp(const std::string& appId) override {
    if (!installed.count(appId)) return false;
    launched.push_back(appId);
    return true;
  }
  bool IsInstalled(const std::string& appId) const override { return installed.count(appId) > 0; }
  bool CopyText(const std::string& text) override {
    copied.push_back(text);
    return true;
  }
  void ShowToast(const std::string& message) override {
    toasts.push_back(message);
    if (onToast) onToast(message);
  }
  void Quit() override {
    ++quits;
    if (onQuit) onQuit();
  }
};

}  // namespace alefba
