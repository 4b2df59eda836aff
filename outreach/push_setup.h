// Connects the game to the push-message service when its scene starts and logs every message
// and registration token that reaches it.
#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "engine/core/behaviour.h"
#include "platform/push.h"

namespace alefba {

// The token as logged: its first 4 characters (none of a short one) and "****".
std::string MaskedToken(const std::string& token);

class PushSetup : public Behaviour {
 public:
  static void Declare(Declarer<PushSetup>& d);
  static constexpr int kMaxLogSize = 16382;
  std::string topic = "TestTopic";
  std::string dependencyStatus = "UnavailableOther";
  bool setupDone = false;
  bool UIEnabled = true;

  ~PushSetup() override;
  void Start() override;
  void Update() override;
  void OnDestroy() override;

  // The two handlers: called on the service's thread, they touch nothing but the log.
  void OnMessageReceived(const PushMessage& e);
  void OnTokenReceived(const std::string& token);
  void ToggleTokenOnInit();
  bool LogTaskCompletion(const PushTaskResult& task, const std::string& operation);
  // From any thread. Lines written off the main thread reach the console at the next frame.
  void DebugLog(const std::string& s);
  // A copy of `logText`, which the service's thread may be writing.
  std::string LogText() const;

 private:
  void Resolved(PushDependencyStatus status);
  void RemoveHandlers();
  void PrintWaitingLines();

  mutable std::mutex logMutex_;  // guards logText and unprinted_
  std::string logText;
  std::vector<std::string> unprinted_;
  std::thread::id mainThread_ = std::this_thread::get_id();
  PushMessaging* push_ = nullptr;
  int messageHandler_ = 0, tokenHandler_ = 0;
  // Results that arrive after the behaviour is gone find this expired.
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace alefba
