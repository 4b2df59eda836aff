// The push-message service: messages the maker sends to every installation through a topic.
//
// Handlers may be called on the service's own thread; the results of the asynchronous
// operations (dependency check, subscription, permission) are handed back on the main thread
// by Poll(), which the engine calls once a frame.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace alefba {

// The outcome of the service's dependency check; only Available lets the service be used.
enum class PushDependencyStatus {
  Available,
  UnavailableDisabled,
  UnavailableInvalid,
  UnavailableMissing,
  UnavailablePermission,
  UnavailableUpdaterequired,
  UnavailableUpdating,
  UnavailableOther,
};
std::string PushDependencyStatusName(PushDependencyStatus status);

struct PushNotification {
  std::string title, body;
  std::optional<std::string> androidChannelId;  // only when the message carries Android parameters
};

struct PushMessage {
  std::optional<PushNotification> notification;
  std::string from;  // the sender; may be empty
  std::optional<std::string> link;
  std::vector<std::pair<std::string, std::string>> data;  // in the order the sender wrote them
};

// Bounds of a message as it arrives; anything past them is not part of the message.
constexpr size_t kMaxPushPayload = 16 * 1024;
constexpr size_t kMaxPushText = 4096;
constexpr size_t kMaxPushDataPairs = 64;

// A message from its JSON payload:
//   {"notification": {"title": T, "body": B, "android": {"channel_id": C}},
//    "from": F, "link": L, "data": {"key": "value", ...}}
// Every part is optional; a part of the wrong type or over its bound reads as absent. Nothing
// when the payload is too large, is not a JSON object or nests deeper than a message can.
std::optional<PushMessage> DecodePushMessage(std::string_view payload);
// The same message as a payload (tests, the sender side).
std::string EncodePushMessage(const PushMessage& message);

struct PushError {
  bool ofService = false;  // the service's own error type, with a named code
  std::string code;        // e.g. "Timeout"; only when ofService
  std::string text;
  std::vector<PushError> inner;  // the errors underneath this one
};

struct PushTaskResult {
  enum class State { Running, Canceled, Faulted, Completed };
  State state = State::Running;
  std::vector<PushError> errors;
};

class PushMessaging {
 public:
  using MessageHandler = std::function<void(const PushMessage&)>;
  using TokenHandler = std::function<void(const std::string&)>;
  virtual ~PushMessaging() = default;

  virtual void CheckAndFixDependencies(std::function<void(PushDependencyStatus)> done) = 0;
  virtual bool TokenRegistrationOnInitEnabled() const = 0;
  virtual void SetTokenRegistrationOnInitEnabled(bool enabled) = 0;
  // Returns an id for Remove...; once Remove returns, the handler is not running and never runs
  // again.
  virtual int AddMessageHandler(MessageHandler handler) = 0;
  virtual void RemoveMessageHandler(int id) = 0;
  virtual int AddTokenHandler(TokenHandler handler) = 0;
  virtual void RemoveTokenHandler(int id) = 0;
  virtual void Subscribe(const std::string& topic,
                         std::function<void(const PushTaskResult&)> done) = 0;
  virtual void RequestPermission(std::function<void(const PushTaskResult&)> done) = 0;
  // Main thread, once a frame: hands over the results that have arrived.
  virtual void Poll() = 0;
  // Operations waiting for the service's answer (a headless run paces its frames on them).
  virtual size_t Pending() const { return 0; }
};

// The handler lists and the main-thread queue every implementation needs.
class PushHandlers : public PushMessaging {
 public:
  int AddMessageHandler(MessageHandler handler) override;
  void RemoveMessageHandler(int id) override;
  int AddTokenHandler(TokenHandler handler) override;
  void RemoveTokenHandler(int id) override;
  void Poll() override;

  // From any thread: every current handler, in the order they were added.
  void DeliverMessage(const PushMessage& message);
  void DeliverToken(const std::string& token);

 protected:
  // From any thread: `step` runs on the main thread at the next Poll().
  void Post(std::function<void()> step);

 private:
  // Held while handlers run, so a removal waits for a call under way.
  std::recursive_mutex handlersMutex_;
  std::map<int, MessageHandler> messageHandlers_;
  std::map<int, TokenHandler> tokenHandlers_;
  std::deque<PushMessage> waiting_;   // arrived before any message handler
  std::optional<std::string> token_;  // handed to token handlers added later
  int nextId_ = 1;
  std::mutex postedMutex_;
  std::deque<std::function<void()>> posted_;
};

// Keeps what it is asked and answers as the test says (the test plays the broker with
// DeliverMessage / DeliverToken).
class RecordingPush : public PushHandlers {
 public:
  PushDependencyStatus status = PushDependencyStatus::Available;
  PushTaskResult subscribeResult{PushTaskResult::State::Completed, {}};
  PushTaskResult permissionResult{PushTaskResult::State::Completed, {}};
  bool tokenOnInit = false;
  std::vector<std::string> subscribed;
  int permissionRequests = 0;

  void CheckAndFixDependencies(std::function<void(PushDependencyStatus)> done) override;
  bool TokenRegistrationOnInitEnabled() const override { return tokenOnInit; }
  void SetTokenRegistrationOnInitEnabled(bool enabled) override { tokenOnInit = enabled; }
  void Subscribe(const std::string& topic,
                 std::function<void(const PushTaskResult&)> done) override;
  void RequestPermission(std::function<void(const PushTaskResult&)> done) override;
};

struct MosquittoApi;

struct MqttPushOptions {
  std::string broker = "127.0.0.1:1883";  // "host" or "host:port"
  std::string token;               // the installation's stable id; the client id is formed from it
  std::string username, password;  // empty: the broker takes anonymous clients
  bool offline = false;            // a run without network: nothing connects
  // Opens the MQTT library (platform/mosquitto_api.h) on the client's thread, setting *error
  // when it returns nullptr; nullptr: the system's libmosquitto.
  const MosquittoApi* (*library)(std::string* error) = nullptr;
};

// "host" or "host:port" (IPv6 in brackets) with a port 1..65535; false on anything else.
bool ParseBrokerAddress(const std::string& text, std::string* host, int* port);

// The desktop's push service: an MQTT client (libmosquitto) with a persistent session, so
// messages published (QoS 1) while the game was closed arrive at its next start. Connects when
// the first message handler is added; messages that come before any handler wait for one.
std::unique_ptr<PushMessaging> MakeMqttPush(
    MqttPushOptions options, std::function<void(const PushMessage&)> onForegroundNotice = {});

}  // namespace alefba
