// What the game asks of the operating system: open an address, a short notice, quit.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace alefba {

class OsActions {
 public:
  virtual ~OsActions() = default;
  virtual void OpenUrl(const std::string& address) = 0;
  // A short notice (about 2 s) drawn by the game over the scene.
  virtual void ShowToast(const std::string& message) = 0;
  virtual void Quit() = 0;
};

// Records every action; the engine wires the toast and quit to itself.
class RecordingOsActions : public OsActions {
 public:
  std::vector<std::string> opened, toasts;
  int quits = 0;
  std::function<void(const std::string&)> onToast, onOpen;
  std::function<void()> onQuit;
  void OpenUrl(const std::string& address) override {
    opened.push_back(address);
    if (onOpen) onOpen(address);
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
