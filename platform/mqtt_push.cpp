// The push service on MQTT: one client per installation, its id formed from the installation's
// token, with a session the broker keeps (clean session off) and a QoS 1 subscription, so what
// was published while the game was closed is handed over when it connects again.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <iostream>
#include <mutex>
#include <thread>

#include "platform/mosquitto_api.h"
#include "platform/push.h"

namespace alefba {
namespace {

PushError ServiceError(std::string code, std::string text) {
  return {true, std::move(code), std::move(text), {}};
}

// The names of the MQTT 3.1.1 connection refusals.
std::string RefusalName(int rc) {
  switch (rc) {
    case 1:
      return "UnacceptableProtocolVersion";
    case 2:
      return "IdentifierRejected";
    case 3:
      return "ServerUnavailable";
    case 4:
      return "BadUserNameOrPassword";
    case 5:
      return "NotAuthorized";
  }
  return "Unknown";
}

PushTaskResult Failed(PushError e) { return {PushTaskResult::State::Faulted, {std::move(e)}}; }

// Every library call happens on the client's own thread (the service's thread), which also
// opens the library and runs its callbacks; the main thread only queues work for it under
// `mutex_`, and never waits for the library to load.
class MqttPush : public PushHandlers {
 public:
  MqttPush(MqttPushOptions options, std::function<void(const PushMessage&)> notice)
      : options_(std::move(options)), notice_(std::move(notice)) {
    if (!ParseBrokerAddress(options_.broker, &host_, &port_) || options_.token.empty())
      status_ = PushDependencyStatus::UnavailableInvalid;
  }

  ~MqttPush() override {
    if (thread_.joinable()) {
      {
        std::lock_guard lock(mutex_);
        stop_ = true;
      }
      wake_.notify_all();
      thread_.join();
    }
  }

  void CheckAndFixDependencies(std::function<void(PushDependencyStatus)> done) override {
    Post([done = std::move(done), s = status_] { done(s); });
  }
  bool TokenRegistrationOnInitEnabled() const override { return tokenOnInit_; }
  void SetTokenRegistrationOnInitEnabled(bool enabled) override { tokenOnInit_ = enabled; }

  int AddMessageHandler(MessageHandler handler) override {
    int id = PushHandlers::AddMessageHandler(std::move(handler));
    Connect();
    return id;
  }

  void Subscribe(const std::string& topic,
                 std::function<void(const PushTaskResult&)> done) override {
    if (status_ != PushDependencyStatus::Available) {
      Post([done] {
        done(Failed(ServiceError("InvalidArgument", "the push service is not set up")));
      });
      return;
    }
    // A run without network: the subscription waits for a network that does not come.
    if (options_.offline) return;
    Connect();
    std::lock_guard lock(mutex_);
    subscriptions_.push_back({topic, std::move(done), -1});
  }

  void RequestPermission(std::function<void(const PushTaskResult&)> done) override {
    // Desktop notifications need no permission.
    Post([done = std::move(done)] { done({PushTaskResult::State::Completed, {}}); });
  }

  // A broker that cannot be reached holds no frame up: the answer may be long in coming.
  size_t Pending() const override {
    std::lock_guard lock(mutex_);
    if (unreachable_) return 0;
    return size_t(std::count_if(subscriptions_.begin(), subscriptions_.end(),
                                [](const Subscription& s) { return bool(s.done); }));
  }

 private:
  struct Subscription {
    std::string topic;
    std::function<void(const PushTaskResult&)> done;
    int mid;  // -1 until sent on the current connection
  };

  void Connect() {
    if (status_ != PushDependencyStatus::Available || options_.offline || started_.exchange(true))
      return;
    thread_ = std::thread([this] { Run(); });
  }

  // The client's thread: connects, and after a lost or refused link tries again with a growing
  // pause, until the service ends.
  void Run() {
    if (!MakeClient()) return;
    double pause = 0.5;
    bool first = true, linked = false;
    for (;;) {
      {
        std::lock_guard lock(mutex_);
        if (stop_) break;
      }
      if (!linked) {
        int rc = first ? api_->connect_async(mosq_, host_.c_str(), port_, 60)
                       : api_->reconnect_async(mosq_);
        first = false;
        if (rc != MOSQ_ERR_SUCCESS) {
          LinkLost();
          if (!Wait(pause)) break;
          pause = std::min(pause * 2, 30.0);
          continue;
        }
        linked = true;
      }
      SendSubscriptions();
      if (api_->loop(mosq_, 100, 1) != MOSQ_ERR_SUCCESS) {
        linked = false;
        LinkLost();
        if (!Wait(pause)) break;
        pause = std::min(pause * 2, 30.0);
        continue;
      }
      std::lock_guard lock(mutex_);
      if (connected_) pause = 0.5;
    }
    if (linked) {
      // A clean goodbye: the broker keeps the session and queues what comes meanwhile.
      api_->disconnect(mosq_);
      api_->loop(mosq_, 100, 1);
    }
    api_->destroy(mosq_);
    mosq_ = nullptr;
  }

  // Without the library push is off as with a broker that cannot be reached: what waits, waits,
  // and holds no frame up; the broker keeps the session's messages for a later start.
  bool MakeClient() {
    std::string why;
    api_ = (options_.library ? options_.library : &Mosquitto)(&why);
    if (api_) {
      // Client ids up to 23 bytes are taken by every broker.
      std::string id = "alefba-" + options_.token.substr(0, 16);
      mosq_ = api_->new_client(id.c_str(), false, this);
      if (!mosq_) why = "libmosquitto could not make a client";
    }
    if (!mosq_) {
      LinkLost();
      std::cerr << "alefba: push messages are off (" + why + ")\n" << std::flush;
      return false;
    }
    if (!options_.username.empty())
      api_->username_pw_set(mosq_, options_.username.c_str(),
                            options_.password.empty() ? nullptr : options_.password.c_str());
    api_->connect_callback_set(mosq_, &MqttPush::OnConnect);
    api_->subscribe_callback_set(mosq_, &MqttPush::OnSubscribe);
    api_->message_callback_set(mosq_, &MqttPush::OnMessage);
    api_->disconnect_callback_set(mosq_, &MqttPush::OnDisconnect);
    return true;
  }

  // False when the service is ending.
  bool Wait(double seconds) {
    std::unique_lock lock(mutex_);
    return !wake_.wait_for(lock, std::chrono::duration<double>(seconds), [this] { return stop_; });
  }

  void LinkLost() {
    std::lock_guard lock(mutex_);
    connected_ = false;
    unreachable_ = true;
    for (auto& s : subscriptions_) s.mid = -1;  // sent again on the next connection
  }

  void SendSubscriptions() {
    std::lock_guard lock(mutex_);
    if (!connected_) return;
    for (auto& s : subscriptions_) {
      if (s.mid != -1) continue;
      int mid = -1;
      if (api_->subscribe(mosq_, &mid, s.topic.c_str(), 1) == MOSQ_ERR_SUCCESS) s.mid = mid;
    }
  }

  static void OnConnect(mosquitto*, void* self, int rc) {
    static_cast<MqttPush*>(self)->Connected(rc);
  }
  void Connected(int rc) {
    {
      std::lock_guard lock(mutex_);
      if (rc != 0) {
        // The broker answered and said no: what waits for it fails (once; nothing is retried).
        unreachable_ = true;
        PushError e =
            ServiceError(RefusalName(rc), std::string("the broker refused the connection: ") +
                                              api_->connack_string(rc));
        for (auto& s : subscriptions_)
          if (s.done) Post([done = std::move(s.done), e] { done(Failed(e)); });
        subscriptions_.clear();
        return;
      }
      connected_ = true;
      unreachable_ = false;
      // A broker restarted without its sessions has forgotten them: every topic taken before is
      // asked for again on each new connection (a repeat replaces the old one and costs nothing).
      for (const std::string& topic : topics_) {
        bool waiting = false;
        for (const auto& s : subscriptions_) waiting |= s.topic == topic;
        if (!waiting) subscriptions_.push_back({topic, nullptr, -1});
      }
    }
    SendSubscriptions();
    if (tokenOnInit_ && !tokenGiven_.exchange(true)) DeliverToken(options_.token);
  }

  static void OnDisconnect(mosquitto*, void* self, int) {
    static_cast<MqttPush*>(self)->LinkLost();
  }

  static void OnSubscribe(mosquitto*, void* self, int mid, int count, const int* granted) {
    static_cast<MqttPush*>(self)->Subscribed(mid, count, granted);
  }
  void Subscribed(int mid, int count, const int* granted) {
    std::lock_guard lock(mutex_);
    for (auto it = subscriptions_.begin(); it != subscriptions_.end(); ++it) {
      if (it->mid != mid) continue;
      PushTaskResult r{PushTaskResult::State::Completed, {}};
      if (count < 1 || granted[0] > 2)
        r = Failed(ServiceError("Unknown", "the broker refused the subscription to " + it->topic));
      if (r.state == PushTaskResult::State::Completed &&
          std::find(topics_.begin(), topics_.end(), it->topic) == topics_.end())
        topics_.push_back(it->topic);
      if (it->done) Post([done = std::move(it->done), r] { done(r); });
      subscriptions_.erase(it);
      return;
    }
  }

  static void OnMessage(mosquitto*, void* self, const mosquitto_message* m) {
    static_cast<MqttPush*>(self)->Received(m);
  }
  void Received(const mosquitto_message* m) {
    if (!m->payload || m->payloadlen <= 0 || size_t(m->payloadlen) > kMaxPushPayload) return;
    auto message = DecodePushMessage({static_cast<const char*>(m->payload), size_t(m->payloadlen)});
    if (!message) return;
    DeliverMessage(*message);
    if (notice_ && message->notification) Post([this, copy = *message] { notice_(copy); });
  }

  MqttPushOptions options_;
  std::function<void(const PushMessage&)> notice_;
  std::string host_;
  int port_ = 0;
  PushDependencyStatus status_ = PushDependencyStatus::Available;
  const MosquittoApi* api_ = nullptr;  // the client's thread only, as is mosq_
  mosquitto* mosq_ = nullptr;
  std::thread thread_;
  std::atomic<bool> started_{false}, tokenOnInit_{false}, tokenGiven_{false};
  mutable std::mutex mutex_;  // what the client's thread and the main thread share below
  std::condition_variable wake_;
  bool stop_ = false;
  bool connected_ = false;
  bool unreachable_ = false;  // the last attempt to reach the broker failed
  std::vector<Subscription> subscriptions_;
  std::vector<std::string> topics_;  // granted once: asked for again on every new connection
};

}  // namespace

std::unique_ptr<PushMessaging> MakeMqttPush(
    MqttPushOptions options, std::function<void(const PushMessage&)> onForegroundNotice) {
  return std::make_unique<MqttPush>(std::move(options), std::move(onForegroundNotice));
}

}  // namespace alefba
