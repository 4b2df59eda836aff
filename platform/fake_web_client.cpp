/*
 * Canned answers sit in two maps and are played back to requests with no thread or socket. Get()
 * only logs the call and queues a request; Poll() takes the queue and finishes what no held prefix
 * covers with the answer Lookup() finds at that moment. GetStatusNow() shares the log and Lookup()
 * but passes by the queue and the held prefixes. Finished requests are judged by
 * JudgeWebResponse(), as the curl client's are, so failure means the same in both.
 */
#include "platform/fake_web_client.h"

namespace alefba {

class FakeWebClient::Request : public WebRequest {
 public:
  Request(std::string url, RequestKind kind, BodyWork work)
      : url_(std::move(url)), kind_(kind), work_(std::move(work)) {}
  const std::string& Url() const override { return url_; }
  RequestKind Kind() const override { return kind_; }
  bool IsDone() const override { return done_; }
  const WebResponse& Response() const override { return response_; }

  // Works on copies of the answer, so one canned answer can serve many requests. A 404 keeps its
  // body but counts as failed, so its body work is skipped.
  void Finish(const FakeWebAnswer& answer) {
    response_ = JudgeWebResponse(answer.status, answer.body, answer.transportError);
    // On the test's own thread, so a test sees the answer handled on the Poll that ends it.
    if (!response_.failed && work_) work_(response_.body);
    done_ = true;
  }

 private:
  std::string url_;
  RequestKind kind_;
  BodyWork work_;
  bool done_ = false;
  WebResponse response_;
};

void FakeWebClient::Answer(const std::string& url, long status, std::string body) {
  Answer(url, FakeWebAnswer{status, std::move(body), {}});
}

void FakeWebClient::Answer(const std::string& url, FakeWebAnswer answer) {
  exact_[url] = std::move(answer);
}

void FakeWebClient::AnswerPrefix(const std::string& prefix, long status, std::string body) {
  AnswerPrefix(prefix, FakeWebAnswer{status, std::move(body), {}});
}

void FakeWebClient::AnswerPrefix(const std::string& prefix, FakeWebAnswer answer) {
  prefixes_[prefix] = std::move(answer);
}

void FakeWebClient::FailTransport(const std::string& url, std::string error) {
  Answer(url, FakeWebAnswer{0, {}, std::move(error)});
}

void FakeWebClient::Forget(const std::string& urlOrPrefix) {
  exact_.erase(urlOrPrefix);
  prefixes_.erase(urlOrPrefix);
}

std::shared_ptr<WebRequest> FakeWebClient::Get(const std::string& url, RequestKind kind,
                                               BodyWork work) {
  calls_.push_back({url, kind, false});
  auto request = std::make_shared<Request>(url, kind, std::move(work));
  pending_.push_back(request);
  return request;
}

void FakeWebClient::Poll() {
  ++polls_;
  // Swapped out first so a request started while finishing waits for the next Poll.
  std::vector<std::shared_ptr<Request>> finishing;
  finishing.swap(pending_);
  for (auto& request : finishing) {
    bool held = false;
    // Matches only at position 0. A held request rejoins pending_, the same queue that a Get()
    // made from body work appends to.
    for (const auto& prefix : held_) held = held || request->Url().rfind(prefix, 0) == 0;
    if (held)
      pending_.push_back(request);
    else
      request->Finish(Lookup(request->Url()));
  }
}

void FakeWebClient::Hold(const std::string& prefix) { held_.push_back(prefix); }

// Drops every equal entry, so one Release() undoes repeated Hold() calls; the requests themselves
// end on the next Poll().
void FakeWebClient::Release(const std::string& prefix) { std::erase(held_, prefix); }

long FakeWebClient::GetStatusNow(const std::string& url, std::chrono::milliseconds) {
  calls_.push_back({url, RequestKind::Text, true});
  const FakeWebAnswer answer = Lookup(url);
  // A transport error gives 0 even if the answer also carries a status.
  return answer.transportError.empty() ? answer.status : 0;
}

size_t FakeWebClient::Pending() const { return pending_.size(); }

std::vector<std::string> FakeWebClient::Urls() const {
  std::vector<std::string> urls;
  urls.reserve(calls_.size());
  for (const auto& call : calls_) urls.push_back(call.url);
  return urls;
}

size_t FakeWebClient::CountCalls(const std::string& prefix) const {
  size_t count = 0;
  for (const auto& call : calls_) count += call.url.starts_with(prefix) ? 1 : 0;
  return count;
}

FakeWebAnswer FakeWebClient::Lookup(const std::string& url) const {
  if (auto found = exact_.find(url); found != exact_.end()) return found->second;
  const FakeWebAnswer* best = nullptr;
  size_t bestLength = 0;
  for (const auto& [prefix, answer] : prefixes_) {
    // For "/a/b/c" with prefixes "/a" and "/a/b", length 4 beats 2. The null test lets a prefix of
    // length 0 match too.
    if (url.starts_with(prefix) && (best == nullptr || prefix.size() > bestLength)) {
      best = &answer;
      bestLength = prefix.size();
    }
  }
  if (best != nullptr) return *best;
  return FakeWebAnswer{0, {}, "no route"};
}

}  // namespace alefba
