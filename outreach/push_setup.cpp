/*
 * Registers with the push service and keeps a bounded log of what comes back. Start asks the
 * service to check its dependencies, and only an available result leads on to the handlers, the
 * topic subscription and the permission request. Messages, tokens and task results all end in
 * DebugLog, which may run on another thread. It therefore stores lines under a mutex, and the main
 * thread prints them, at the latest in Update.
 */
#include "outreach/push_setup.h"

#include "outreach/bounded_log.h"

namespace alefba {

void PushSetup::Declare(Declarer<PushSetup>& d) {
  d.Field("topic", &PushSetup::topic)
      .Field("UIEnabled", &PushSetup::UIEnabled)
      .Op("ToggleTokenOnInit", &PushSetup::ToggleTokenOnInit)
      .Op("DebugLog", &PushSetup::DebugLog);
}
ALEFBA_COMPONENT(PushSetup, "PushSetup")

PushSetup::~PushSetup() { RemoveHandlers(); }

void PushSetup::OnDestroy() { RemoveHandlers(); }

// Runs from both OnDestroy and the destructor. Zeroing the ids makes the second run harmless.
void PushSetup::RemoveHandlers() {
  if (!push_) return;
  // Each removal waits for a call under way, so no handler outlives the behaviour.
  if (messageHandler_) push_->RemoveMessageHandler(messageHandler_);
  if (tokenHandler_) push_->RemoveTokenHandler(tokenHandler_);
  messageHandler_ = tokenHandler_ = 0;
}

void PushSetup::Start() {
  mainThread_ = std::this_thread::get_id();
  push_ = engine().GetServices().push;
  if (!push_) {
    // Resolved logs the failure and returns before it uses the null service pointer.
    Resolved(PushDependencyStatus::UnavailableMissing);
    return;
  }
  // The callback holds only a weak pointer, so a result that comes after destruction is dropped
  // before `this` is touched.
  std::weak_ptr<bool> alive = alive_;
  push_->CheckAndFixDependencies([this, alive](PushDependencyStatus status) {
    if (!alive.expired()) Resolved(status);
  });
  push_->SetTokenRegistrationOnInitEnabled(true);
}

void PushSetup::Resolved(PushDependencyStatus status) {
  dependencyStatus = PushDependencyStatusName(status);
  if (status != PushDependencyStatus::Available) {
    LogError("Could not resolve all push messaging dependencies: " + dependencyStatus);
    return;
  }
  // The ids are kept because removal needs them; 0 stands for not registered.
  messageHandler_ =
      push_->AddMessageHandler([this](const PushMessage& m) { OnMessageReceived(m); });
  tokenHandler_ = push_->AddTokenHandler([this](const std::string& t) { OnTokenReceived(t); });
  std::weak_ptr<bool> alive = alive_;
  push_->Subscribe(topic, [this, alive](const PushTaskResult& r) {
    if (!alive.expired()) LogTaskCompletion(r, "SubscribeAsync");
  });
  DebugLog("Messaging Initialized");
  push_->RequestPermission([this, alive](const PushTaskResult& r) {
    if (!alive.expired()) LogTaskCompletion(r, "RequestPermissionAsync");
  });
  setupDone = true;
}

void PushSetup::Update() { PrintWaitingLines(); }

void PushSetup::OnMessageReceived(const PushMessage& e) {
  DebugLog("Received a new message");
  if (e.notification) {
    DebugLog("title: " + e.notification->title);
    DebugLog("body: " + e.notification->body);
    if (e.notification->androidChannelId)
      DebugLog("android channel_id: " + *e.notification->androidChannelId);
  }
  if (!e.from.empty()) DebugLog("from: " + e.from);
  if (e.link) DebugLog("link: " + *e.link);
  if (!e.data.empty()) {
    DebugLog("data:");
    for (const auto& [key, value] : e.data) DebugLog("  " + key + ": " + value);
  }
}

// The token is the installation's id and the broker session's name: whoever reads it can take
// the session over, so the log keeps only enough of it to tell installations apart.
std::string MaskedToken(const std::string& token) {
  // A token of 8 characters or fewer shows nothing, as 4 would give away half of it or more.
  // "abcdefghi" is logged as "abcd****".
  size_t shown = token.size() > 8 ? 4 : 0;
  return token.substr(0, shown) + "****";
}

void PushSetup::OnTokenReceived(const std::string& token) {
  DebugLog("Received Registration Token: " + MaskedToken(token));
}

void PushSetup::ToggleTokenOnInit() {
  if (!push_) return;
  bool enabled = !push_->TokenRegistrationOnInitEnabled();
  push_->SetTokenRegistrationOnInitEnabled(enabled);
  DebugLog(std::string("Set TokenRegistrationOnInitEnabled to ") + (enabled ? "true" : "false"));
}

namespace {
// Collects only the innermost errors, in order: an error wrapping two others adds those two and
// not itself. The pointers lead into the caller's list, which must outlive `out`.
void Flatten(const std::vector<PushError>& errors, std::vector<const PushError*>& out) {
  for (const PushError& e : errors) {
    if (e.inner.empty())
      out.push_back(&e);
    else
      Flatten(e.inner, out);
  }
}
}  // namespace

// True only for a completed task; a faulted one logs one line for each innermost error.
bool PushSetup::LogTaskCompletion(const PushTaskResult& task, const std::string& operation) {
  switch (task.state) {
    case PushTaskResult::State::Canceled:
      DebugLog(operation + " canceled.");
      return false;
    case PushTaskResult::State::Faulted: {
      DebugLog(operation + " encounted an error.");
      std::vector<const PushError*> all;
      Flatten(task.errors, all);
      for (const PushError* e : all)
        DebugLog(e->ofService ? "Error." + e->code + ": " + e->text : e->text);
      return false;
    }
    case PushTaskResult::State::Completed:
      DebugLog(operation + " completed");
      return true;
    default:
      return false;
  }
}

// The inner block releases the mutex before printing, because PrintWaitingLines locks it again and
// would otherwise deadlock.
void PushSetup::DebugLog(const std::string& s) {
  {
    std::lock_guard lock(logMutex_);
    AppendBoundedLog(logText, s, kMaxLogSize);
    unprinted_.push_back(s);
    // Bounded too, in case no frame comes for a while.
    if (unprinted_.size() > size_t(kMaxLogSize)) unprinted_.erase(unprinted_.begin());
  }
  if (std::this_thread::get_id() == mainThread_) PrintWaitingLines();
}

void PushSetup::PrintWaitingLines() {
  std::vector<std::string> lines;
  {
    std::lock_guard lock(logMutex_);
    // Swapping empties the queue in one short step, so Log runs without the mutex and does not
    // hold up a thread that is adding lines.
    lines.swap(unprinted_);
  }
  for (const std::string& line : lines) Log(line);
}

std::string PushSetup::LogText() const {
  std::lock_guard lock(logMutex_);
  return logText;
}

}  // namespace alefba
