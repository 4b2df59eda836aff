// The push service on MQTT: one client per installation, its id formed from the installation's
// token, with a session the broker keeps (clean session off) and a QoS 1 subscription, so what
// was published while the game was closed is handed over when it connects again.
#include <mosquitto.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <mutex>

#include "platform/push.h"

namespace alefba {
namespace {

using Clock = std::chrono::steady_clock;

PushError ServiceError(std::string code, std::string text) { return {true, std::move(code), std::move(text), {}}; }

PushTaskResult Failed(PushError e) { return {PushTaskResult::State::Faulted, {std::move(e)}}; }

class MqttPush : public PushHandlers {
 public:
  MqttPush(MqttPushOptions options, std::function<void(const PushMessage&)> notice)
      : options_(std::move(options)), notice_(std::move(notice)) {
    tokenOnInit_ = false;
    if (!ParseBrokerAddress(options_.broker, &host_, &port_) || options_.token.empty()) {
      status_ = PushDependencyStatus::UnavailableInvalid;
      return;
    }
    if (options_.offline) return;
    static std::once_flag init;
    std::call_once(init, [] { mosquitto_lib_init(); });
    // Client ids up to 23 bytes are taken by every broker.
    std::string id = "alefba-" + options_.token.substr(0, 16);
    mosq_ = mosquitto_new(id.c_str(), false, this);
    if (!mosq_) {
      status_ = PushDependencyStatus::UnavailableOther;
      return;
    }
    if (!options_.username.empty())
      mosquitto_username_pw_set(mosq_, options_.username.c_str(),
                                options_.password.empty() ? nullptr : options_.password.c_str());
    mosquitto_reconnect_delay_set(mosq_, 1, 30, true);
    mosquitto_connect_callback_set(mosq_, &MqttPush::OnConnect);
    mosquitto_subscribe_callback_set(mosq_, &MqttPush::OnSubscribe);
    mosquitto_message_callback_set(mosq_, &MqttPush::OnMessage);
  }

  ~MqttPush() override {
    if (!mosq_) return;
    if (started_) {
      // A clean disconnect: the broker keeps the session and queues what comes meanwhile.
      mosquitto_disconnect(mosq_);
      mosquitto_loop_stop(mosq_, false);
    }
    mosquitto_destroy(mosq_);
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

  void Subscribe(const std::string& topic, std::function<void(const PushTaskResult&)> done) override {
    if (status_ != PushDependencyStatus::Available) {
      Post([done] { done(Failed(ServiceError("InvalidArgument", "the push service is not set up"))); });
      return;
    }
    if (!mosq_) {
      Post([done] { done(Failed(ServiceError("Disconnected", "this run has no network"))); });
      return;
    }
    Connect();
    std::lock_guard lock(mutex_);
    subscriptions_.push_back({topic, std::move(done), -1, Clock::now() + Seconds(options_.answerSeconds)});
    if (connected_) Send(subscriptions_.back());
  }

  void RequestPermission(std::function<void(const PushTaskResult&)> done) override {
    // Desktop notifications need no permission.
    Post([done = std::move(done)] { done({PushTaskResult::State::Completed, {}}); });
  }

  void Poll() override {
    {
      std::lock_guard lock(mutex_);
      auto now = Clock::now();
      for (auto it = subscriptions_.begin(); it != subscriptions_.end();) {
        if (now < it->deadline) {
          ++it;
          continue;
        }
        std::string what = "the broker at " + options_.broker + " did not answer the subscription in time";
        if (!refused_.empty()) what = "the broker at " + options_.broker + " refused the connection: " + refused_;
        Post([done = std::move(it->done), what] { done(Failed(ServiceError("Timeout", what))); });
        it = subscriptions_.erase(it);
      }
    }
    PushHandlers::Poll();
  }

 private:
  struct Subscription {
    std::string topic;
    std::function<void(const PushTaskResult&)> done;
    int mid;
    Clock::time_point deadline;
  };

  static Clock::duration Seconds(double s) {
    return std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(s));
  }

  void Connect() {
    if (!mosq_ || started_.exchange(true)) return;
    // A refused first attempt is retried by the loop with its back-off.
    mosquitto_connect_async(mosq_, host_.c_str(), port_, 60);
    mosquitto_loop_start(mosq_);
  }

  // Under mutex_.
  void Send(Subscription& s) {
    int mid = -1;
    if (mosquitto_subscribe(mosq_, &mid, s.topic.c_str(), 1) == MOSQ_ERR_SUCCESS) s.mid = mid;
  }

  static void OnConnect(mosquitto*, void* self, int rc) { static_cast<MqttPush*>(self)->Connected(rc); }
  void Connected(int rc) {
    {
      std::lock_guard lock(mutex_);
      if (rc != 0) {
        refused_ = mosquitto_connack_string(rc);
        return;
      }
      connected_ = true;
      refused_.clear();
      for (auto& s : subscriptions_) Send(s);
    }
    if (tokenOnInit_ && !tokenGiven_.exchange(true)) DeliverToken(options_.token);
  }

  static void OnSubscribe(mosquitto*, void* self, int mid, int count, const int* granted) {
    static_cast<MqttPush*>(self)->Subscribed(mid, count, granted);
  }
  void Subscribed(int mid, int count, const int* granted) {
    std::lock_guard lock(mutex_);
    for (auto it = subscriptions_.begin(); it != subscriptions_.end(); ++it) {
      if (it->mid != mid) continue;
      PushTaskResult r{PushTaskResult::State::Completed, {}};
      if (count < 1 || granted[0] > 2) r = Failed(ServiceError("Unknown", "the broker refused the subscription to " + it->topic));
      Post([done = std::move(it->done), r] { done(r); });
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
  mosquitto* mosq_ = nullptr;
  std::atomic<bool> started_{false}, tokenOnInit_{false}, tokenGiven_{false};
  std::mutex mutex_;  // what the network thread and the main thread share below
  bool connected_ = false;
  std::string refused_;
  std::vector<Subscription> subscriptions_;
};

}  // namespace

std::unique_ptr<PushMessaging> MakeMqttPush(MqttPushOptions options,
                                            std::function<void(const PushMessage&)> onForegroundNotice) {
  return std::make_unique<MqttPush>(std::move(options), std::move(onForegroundNotice));
}

}  // namespace alefba
