// A web client for tests: canned answers per address, a record of every address asked, and no
// network. Requests complete on the Poll() after they were started, as real ones do at the
// earliest.
//
// NOTE: An address with no canned answer ends with the transport error "no route". An exact
// address beats a prefix; among prefixes the longest wins. Answers are looked up when a request
// completes, so a test may set one after the Get().
#pragma once

#include <chrono>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/web_client.h"

namespace alefba {

struct FakeWebAnswer {
  long status = 200;
  std::string body;
  // Non-empty: the transfer itself fails with this error (status then normally 0).
  std::string transportError;
};

struct FakeWebCall {
  std::string url;
  RequestKind kind = RequestKind::Text;
  bool blocking = false;  // true for GetStatusNow
};

class FakeWebClient : public WebClient {
 public:
  // Answers the address `url` exactly.
  void Answer(const std::string& url, long status, std::string body);
  void Answer(const std::string& url, FakeWebAnswer answer);
  // Answers every address that starts with `prefix` (e.g. a host and path, whatever the query).
  void AnswerPrefix(const std::string& prefix, long status, std::string body);
  void AnswerPrefix(const std::string& prefix, FakeWebAnswer answer);
  // The address fails with a transport error, as a refused connection or a bad certificate does.
  void FailTransport(const std::string& url, std::string error);
  void Forget(const std::string& urlOrPrefix);
  // Requests whose address starts with `prefix` stay under way until Release(prefix), so a
  // test can choose when an answer arrives.
  void Hold(const std::string& prefix);
  void Release(const std::string& prefix);

  // Body work runs inside the Poll() that ends the request, on the caller's thread.
  std::shared_ptr<WebRequest> Get(const std::string& url, RequestKind kind,
                                  BodyWork work = {}) override;
  void Poll() override;
  long GetStatusNow(const std::string& url, std::chrono::milliseconds limit) override;
  size_t Pending() const override;

  // Every request in the order asked, GetStatusNow included.
  const std::vector<FakeWebCall>& Calls() const { return calls_; }
  std::vector<std::string> Urls() const;
  // How many calls asked for an address starting with `prefix`.
  size_t CountCalls(const std::string& prefix) const;
  int PollCount() const { return polls_; }

 private:
  class Request;
  FakeWebAnswer Lookup(const std::string& url) const;

  std::map<std::string, FakeWebAnswer> exact_;
  std::map<std::string, FakeWebAnswer> prefixes_;
  std::vector<FakeWebCall> calls_;
  std::vector<std::string> held_;
  std::vector<std::shared_ptr<Request>> pending_;
  int polls_ = 0;
};

}  // namespace alefba
