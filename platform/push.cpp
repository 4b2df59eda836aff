/*
 * Turns push payloads into messages and back, splits broker addresses, and hands messages and
 * tokens to the registered handlers. A message passed to DeliverMessage reaches the handlers on
 * the calling thread, or waits in a bounded queue until AddMessageHandler brings the first one.
 * Results of asynchronous operations take another path: Post queues them from any thread and Poll
 * runs them on its caller's. Each path has its own lock, and only the handlers' lock is held while
 * callbacks run.
 */
#include "platform/push.h"

#include <cctype>
#include <cstdlib>
#include <nlohmann/json.hpp>

#include "platform/json_record.h"

namespace alefba {

std::string PushDependencyStatusName(PushDependencyStatus status) {
  switch (status) {
    case PushDependencyStatus::Available:
      return "Available";
    case PushDependencyStatus::UnavailableDisabled:
      return "UnavailableDisabled";
    case PushDependencyStatus::UnavailableInvalid:
      return "UnavailableInvalid";
    case PushDependencyStatus::UnavailableMissing:
      return "UnavailableMissing";
    case PushDependencyStatus::UnavailablePermission:
      return "UnavailablePermission";
    case PushDependencyStatus::UnavailableUpdaterequired:
      return "UnavailableUpdaterequired";
    case PushDependencyStatus::UnavailableUpdating:
      return "UnavailableUpdating";
    case PushDependencyStatus::UnavailableOther:
      return "UnavailableOther";
  }
  // Reached only by a value outside the enumerators, such as one cast from an integer.
  return "UnavailableOther";
}

namespace {

using Json = nlohmann::ordered_json;

// Deeper than any message nests; checked before parsing so a hostile payload cannot make the
// parser recurse.
constexpr size_t kMaxDepth = 8;

bool ShallowEnough(std::string_view s) {
  return json_detail::NestingDepth(s, kMaxDepth) <= kMaxDepth;
}

// A missing key, a value that is no string and a text over kMaxPushText all give nullopt. A long
// text is refused whole, not cut.
std::optional<std::string> Text(const Json& object, const char* key) {
  auto it = object.find(key);
  if (it == object.end() || !it->is_string()) return std::nullopt;
  const std::string& s = it->get_ref<const std::string&>();
  if (s.size() > kMaxPushText) return std::nullopt;
  return s;
}

// The result points into the caller's document, so it must not outlive it.
const Json* Object(const Json& object, const char* key) {
  auto it = object.find(key);
  if (it == object.end() || !it->is_object()) return nullptr;
  return &*it;
}

}  // namespace

std::optional<PushMessage> DecodePushMessage(std::string_view payload) {
  // The size is tested first, so the depth scan reads at most 16384 bytes.
  if (payload.size() > kMaxPushPayload || !ShallowEnough(payload)) return std::nullopt;
  // With exceptions turned off, malformed JSON comes back as a discarded value. An array or a bare
  // number parses, so it needs the object test as well.
  Json doc = Json::parse(payload.begin(), payload.end(), nullptr, false);
  if (doc.is_discarded() || !doc.is_object()) return std::nullopt;
  PushMessage m;
  // An empty "notification" object still yields a notification, with empty title and body; without
  // the object the field stays unset.
  if (const Json* n = Object(doc, "notification")) {
    PushNotification notification;
    notification.title = Text(*n, "title").value_or("");
    notification.body = Text(*n, "body").value_or("");
    if (const Json* android = Object(*n, "android"))
      notification.androidChannelId = Text(*android, "channel_id");
    m.notification = std::move(notification);
  }
  m.from = Text(doc, "from").value_or("");
  m.link = Text(doc, "link");
  if (const Json* data = Object(doc, "data")) {
    for (auto& [key, value] : data->items()) {
      // Counts the pairs kept, not the entries read: of 70 entries with 10 numbers among them, all
      // 60 strings are kept.
      if (m.data.size() == kMaxPushDataPairs) break;
      if (key.empty() || key.size() > kMaxPushText || !value.is_string()) continue;
      const std::string& v = value.get_ref<const std::string&>();
      if (v.size() > kMaxPushText) continue;
      m.data.emplace_back(key, v);
    }
  }
  return m;
}

// Absent parts are left out rather than written empty, and an empty `from` decodes back to empty.
// The strings must be valid UTF-8, because dump() throws on anything else.
std::string EncodePushMessage(const PushMessage& message) {
  Json doc = Json::object();
  if (message.notification) {
    Json n = {{"title", message.notification->title}, {"body", message.notification->body}};
    if (message.notification->androidChannelId)
      n["android"] = {{"channel_id", *message.notification->androidChannelId}};
    doc["notification"] = n;
  }
  if (!message.from.empty()) doc["from"] = message.from;
  if (message.link) doc["link"] = *message.link;
  if (!message.data.empty()) {
    Json data = Json::object();
    // A key that occurs twice in the vector ends up once in the object, with its last value.
    for (auto& [k, v] : message.data) data[k] = v;
    doc["data"] = data;
  }
  return doc.dump();
}

// The outputs are written only on success, so after a false result the caller still has its old
// values. "[::1]:8883" gives "::1" and 8883.
bool ParseBrokerAddress(const std::string& text, std::string* host, int* port) {
  std::string h = text, p;
  if (!text.empty() && text[0] == '[') {
    size_t close = text.find(']');
    if (close == std::string::npos) return false;
    // In "[::1]" the closing bracket is at index 4, so the host is the 3 characters from index 1.
    h = text.substr(1, close - 1);
    std::string rest = text.substr(close + 1);
    if (!rest.empty()) {
      if (rest[0] != ':') return false;
      p = rest.substr(1);
      if (p.empty()) return false;
    }
  } else if (size_t colon = text.rfind(':'); colon != std::string::npos) {
    if (text.find(':') != colon) return false;  // a bare IPv6 address needs brackets
    h = text.substr(0, colon);
    p = text.substr(colon + 1);
    if (p.empty()) return false;
  }
  if (h.empty() || h.size() > 253) return false;
  // A colon can get this far only from the bracketed form. The cast matters because isalnum is
  // undefined for negative char values.
  for (char c : h)
    if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '.' || c == '-' || c == ':'))
      return false;
  // Kept when the text names no port.
  int n = 1883;
  if (!p.empty()) {
    // Five digits at most keep atoi within int; "99999" passes here and fails the range test
    // below.
    if (p.size() > 5) return false;
    for (char c : p)
      if (c < '0' || c > '9') return false;
    n = std::atoi(p.c_str());
    if (n < 1 || n > 65535) return false;
  }
  *host = h;
  *port = n;
  return true;
}

// ---------------------------------------------------------------- handlers

namespace {
// Messages that arrive before anyone listens wait for the first handler, up to this many.
constexpr size_t kMaxWaitingMessages = 256;
}  // namespace

int PushHandlers::AddMessageHandler(MessageHandler handler) {
  std::lock_guard lock(handlersMutex_);
  // Both kinds of handler draw from one counter. Rising ids also make the map iterate in the order
  // of adding.
  int id = nextId_++;
  messageHandlers_[id] = std::move(handler);
  std::deque<PushMessage> waiting;
  // Emptied before the replay, so a handler that adds another one during it does not start the
  // same messages again. The lock stays held, so a new message from another thread cannot overtake
  // the old ones.
  waiting.swap(waiting_);
  for (const PushMessage& m : waiting) messageHandlers_[id](m);
  return id;
}

// An unknown id is ignored. Once the last handler is gone, new messages wait again for the next
// one added.
void PushHandlers::RemoveMessageHandler(int id) {
  std::lock_guard lock(handlersMutex_);
  messageHandlers_.erase(id);
}

int PushHandlers::AddTokenHandler(TokenHandler handler) {
  std::lock_guard lock(handlersMutex_);
  int id = nextId_++;
  tokenHandlers_[id] = std::move(handler);
  // This call happens before the caller has received the id.
  if (token_) tokenHandlers_[id](*token_);
  return id;
}

void PushHandlers::RemoveTokenHandler(int id) {
  std::lock_guard lock(handlersMutex_);
  tokenHandlers_.erase(id);
}

void PushHandlers::DeliverMessage(const PushMessage& message) {
  std::lock_guard lock(handlersMutex_);
  if (messageHandlers_.empty()) {
    // When 256 messages wait, the new one is dropped and the older ones stay.
    if (waiting_.size() < kMaxWaitingMessages) waiting_.push_back(message);
    return;
  }
  for (auto& [id, handler] : messageHandlers_) handler(message);
}

void PushHandlers::DeliverToken(const std::string& token) {
  std::lock_guard lock(handlersMutex_);
  // Only the latest token is remembered for handlers added later.
  token_ = token;
  for (auto& [id, handler] : tokenHandlers_) handler(token);
}

void PushHandlers::Post(std::function<void()> step) {
  std::lock_guard lock(postedMutex_);
  posted_.push_back(std::move(step));
}

void PushHandlers::Poll() {
  std::deque<std::function<void()>> due;
  {
    std::lock_guard lock(postedMutex_);
    // The steps run after the lock is released, since postedMutex_ is not recursive and a step may
    // itself call Post. What it posts lands in the emptied queue and runs at the next Poll().
    due.swap(posted_);
  }
  for (auto& step : due) step();
}

// ---------------------------------------------------------------- recording fake

void RecordingPush::CheckAndFixDependencies(std::function<void(PushDependencyStatus)> done) {
  // The status is copied at the time of the call, so changing the field before Poll() does not
  // alter this answer.
  Post([done = std::move(done), s = status] { done(s); });
}

void RecordingPush::Subscribe(const std::string& topic,
                              std::function<void(const PushTaskResult&)> done) {
  // The topic is recorded at once, while `done` waits for Poll().
  subscribed.push_back(topic);
  Post([done = std::move(done), r = subscribeResult] { done(r); });
}

void RecordingPush::RequestPermission(std::function<void(const PushTaskResult&)> done) {
  ++permissionRequests;
  Post([done = std::move(done), r = permissionResult] { done(r); });
}

}  // namespace alefba
