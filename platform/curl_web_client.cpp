// The web client on libcurl's multi interface: every transfer advances inside Poll(), which never
// blocks, so the frame loop keeps its pace while requests are under way.
//
// NOTE: Certificates are always verified (chain and host name, libcurl's defaults, never turned
// off). An extra CA file is trusted on top of the system bundle, not instead of it.
#include <algorithm>
#include <atomic>
#include <fstream>
#include <iterator>
#include <map>
#include <thread>

#include "platform/curl_api.h"
#include "platform/web_client.h"

namespace alefba {

WebResponse JudgeWebResponse(long status, std::string body, std::string transportError) {
  WebResponse response;
  response.status = status;
  if (!transportError.empty()) {
    response.failed = true;
    response.error = std::move(transportError);
    return response;
  }
  response.body = std::move(body);
  response.failed = status < 200 || status > 299;
  return response;
}

namespace {

// A hostile or broken server must not fill the memory; no backend answer comes near this.
constexpr size_t kMaxBodyBytes = 32u << 20;
constexpr std::chrono::milliseconds kMaxConnectTime{10000};
constexpr long kMaxRedirects = 5;

bool InitCurlOnce() {
  // A function-local static runs once even when several threads get here together.
  static const bool ok = Curl().global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
  return ok;
}

class CurlRequest : public WebRequest {
 public:
  CurlRequest(std::string url, RequestKind kind, BodyWork work)
      : url_(std::move(url)), kind_(kind), work_(std::move(work)) {}
  ~CurlRequest() override { JoinWork(); }

  const std::string& Url() const override { return url_; }
  RequestKind Kind() const override { return kind_; }
  bool IsDone() const override { return done_; }
  const WebResponse& Response() const override { return response_; }

  // Judges the transfer; false while the body work it started still runs.
  bool Finish(long status, std::string transportError) {
    response_ = JudgeWebResponse(status, std::move(received_), std::move(transportError));
    received_.clear();
    if (response_.failed || !work_) {
      done_ = true;
      return true;
    }
    // The body is not touched by the main thread until the worker is joined.
    worker_ = std::thread([this] {
      try {
        work_(response_.body);
      } catch (...) {
        // Work that throws (out of memory) leaves its result unset, as a failed decoding does.
      }
      workDone_ = true;
    });
    return false;
  }

  // True once the request is done; joins a finished body work.
  bool Settle() {
    if (!done_ && workDone_) {
      JoinWork();
      done_ = true;
    }
    return done_;
  }

  void Cancel(const std::string& why) {
    JoinWork();
    if (done_) return;
    if (!workDone_) response_ = JudgeWebResponse(0, {}, why);
    done_ = true;
  }

  static size_t Receive(char* data, size_t size, size_t count, void* self) {
    auto* request = static_cast<CurlRequest*>(self);
    const size_t bytes = size * count;
    if (request->received_.size() + bytes > kMaxBodyBytes) return 0;  // aborts the transfer
    request->received_.append(data, bytes);
    return bytes;
  }

  char* ErrorBuffer() { return errorBuffer_; }

 private:
  void JoinWork() {
    if (worker_.joinable()) worker_.join();
  }

  std::string url_;
  RequestKind kind_;
  BodyWork work_;
  bool done_ = false;
  WebResponse response_;
  std::string received_;
  std::thread worker_;
  std::atomic<bool> workDone_{false};
  char errorBuffer_[CURL_ERROR_SIZE] = {};
};

size_t DiscardBody(char*, size_t size, size_t count, void*) { return size * count; }

std::string TransportErrorText(CURLcode code, const char* errorBuffer) {
  if (errorBuffer != nullptr && errorBuffer[0] != '\0') return errorBuffer;
  return Curl().easy_strerror(code);
}

class CurlWebClient : public WebClient {
 public:
  explicit CurlWebClient(WebClientOptions options) : options_(std::move(options)) {
    curlReady_ = InitCurlOnce();
    if (curlReady_) multi_ = Curl().multi_init();
    LoadCaBundle();
  }

  ~CurlWebClient() override {
    for (auto& [easy, request] : active_) {
      Curl().multi_remove_handle(multi_, easy);
      Curl().easy_cleanup(easy);
      // A caller still holding the request sees it end rather than wait forever.
      request->Cancel("cancelled: the web client was closed");
    }
    for (auto& request : failedAtStart_) request->Cancel("cancelled: the web client was closed");
    // Body work is bounded by the body's size; it is waited for so no thread outlives the client.
    for (auto& request : working_) request->Cancel("cancelled: the web client was closed");
    if (multi_ != nullptr) Curl().multi_cleanup(multi_);
  }

  std::shared_ptr<WebRequest> Get(const std::string& url, RequestKind kind,
                                  BodyWork work = {}) override {
    auto request = std::make_shared<CurlRequest>(url, kind, std::move(work));
    CURL* easy = multi_ != nullptr ? Curl().easy_init() : nullptr;
    if (easy == nullptr) {
      failedAtStart_.push_back(request);
      return request;
    }
    ApplyCommonOptions(easy, url, options_.timeout);
    Curl().easy_setopt(easy, CURLOPT_WRITEFUNCTION, &CurlRequest::Receive);
    Curl().easy_setopt(easy, CURLOPT_WRITEDATA, request.get());
    Curl().easy_setopt(easy, CURLOPT_ERRORBUFFER, request->ErrorBuffer());
    if (Curl().multi_add_handle(multi_, easy) != CURLM_OK) {
      Curl().easy_cleanup(easy);
      failedAtStart_.push_back(request);
      return request;
    }
    // The client's own reference keeps the transfer's target alive if the caller drops it.
    active_.emplace(easy, request);
    return request;
  }

  void Poll() override {
    // Requests that could not start still end on a Poll, like every other request.
    for (auto& request : failedAtStart_) request->Cancel("the request could not be started");
    failedAtStart_.clear();
    std::erase_if(working_, [](const auto& request) { return request->Settle(); });
    if (active_.empty()) return;

    int running = 0;
    Curl().multi_perform(multi_, &running);
    int queued = 0;
    while (CURLMsg* message = Curl().multi_info_read(multi_, &queued)) {
      if (message->msg != CURLMSG_DONE) continue;
      CURL* easy = message->easy_handle;
      const CURLcode result = message->data.result;
      auto found = active_.find(easy);
      if (found == active_.end()) continue;
      long status = 0;
      Curl().easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &status);
      CurlRequest& request = *found->second;
      const bool done = request.Finish(
          status,
          result == CURLE_OK ? std::string() : TransportErrorText(result, request.ErrorBuffer()));
      if (!done) working_.push_back(found->second);
      Curl().multi_remove_handle(multi_, easy);
      Curl().easy_cleanup(easy);
      active_.erase(found);
    }
  }

  long GetStatusNow(const std::string& url, std::chrono::milliseconds limit) override {
    if (!curlReady_) return 0;
    CURL* easy = Curl().easy_init();
    if (easy == nullptr) return 0;
    ApplyCommonOptions(easy, url, limit);
    Curl().easy_setopt(easy, CURLOPT_WRITEFUNCTION, &DiscardBody);
    long status = 0;
    if (Curl().easy_perform(easy) == CURLE_OK) {
      Curl().easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &status);
    }
    Curl().easy_cleanup(easy);
    return status;
  }

  size_t Pending() const override {
    return active_.size() + failedAtStart_.size() + working_.size();
  }

 private:
  void ApplyCommonOptions(CURL* easy, const std::string& url, std::chrono::milliseconds limit) {
    const long limitMs = std::max<long>(1, static_cast<long>(limit.count()));
    Curl().easy_setopt(easy, CURLOPT_URL, url.c_str());
    Curl().easy_setopt(easy, CURLOPT_HTTPGET, 1L);
    // Only web addresses: a redirect must not lead to file:// or any other scheme.
    Curl().easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
    Curl().easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    Curl().easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 1L);
    Curl().easy_setopt(easy, CURLOPT_MAXREDIRS, kMaxRedirects);
    Curl().easy_setopt(easy, CURLOPT_TIMEOUT_MS, limitMs);
    Curl().easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS,
                       std::min<long>(limitMs, static_cast<long>(kMaxConnectTime.count())));
    // Signals would reach the game's own handlers; name lookups time out without them.
    Curl().easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    Curl().easy_setopt(easy, CURLOPT_ACCEPT_ENCODING, "");
    Curl().easy_setopt(easy, CURLOPT_USERAGENT, "alefba");
    if (!options_.extraCaFile.empty()) {
      if (caBundle_.empty()) {
        // Unreadable extra file: curl then fails every HTTPS request with a clear error.
        Curl().easy_setopt(easy, CURLOPT_CAINFO, options_.extraCaFile.c_str());
      } else {
        curl_blob blob{caBundle_.data(), caBundle_.size(), CURL_BLOB_NOCOPY};
        Curl().easy_setopt(easy, CURLOPT_CAINFO_BLOB, &blob);
      }
    }
  }

  // The system bundle followed by the extra file, so both are trusted.
  void LoadCaBundle() {
    if (options_.extraCaFile.empty() || !curlReady_) return;
    std::string extra;
    if (!ReadWholeFile(options_.extraCaFile, extra) || extra.empty()) return;
    std::string system;
    if (CURL* probe = Curl().easy_init()) {
      char* defaultBundle = nullptr;
      if (Curl().easy_getinfo(probe, CURLINFO_CAINFO, &defaultBundle) == CURLE_OK &&
          defaultBundle != nullptr) {
        ReadWholeFile(defaultBundle, system);
      }
      Curl().easy_cleanup(probe);
    }
    caBundle_ = std::move(system);
    if (!caBundle_.empty() && caBundle_.back() != '\n') caBundle_ += '\n';
    caBundle_ += extra;
  }

  static bool ReadWholeFile(const std::string& path, std::string& out) {
    std::ifstream file(path, std::ios::binary);
    if (!file) return false;
    out.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    return true;
  }

  WebClientOptions options_;
  bool curlReady_ = false;
  CURLM* multi_ = nullptr;
  std::string caBundle_;
  std::map<CURL*, std::shared_ptr<CurlRequest>> active_;
  std::vector<std::shared_ptr<CurlRequest>> failedAtStart_;
  std::vector<std::shared_ptr<CurlRequest>> working_;  // transfers done, body work running
};

}  // namespace

std::unique_ptr<WebClient> MakeCurlWebClient(WebClientOptions options) {
  return std::make_unique<CurlWebClient>(std::move(options));
}

}  // namespace alefba
