// Asynchronous HTTP GETs, polled once a frame on the main thread.
//
// NOTE: A request of any kind fails on a transport error or on an HTTP status outside 200-299:
// an error page is never an answer, whatever its body says (a 500 page with a JSON body must not
// be applied as a configuration).
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace alefba {

enum class RequestKind { Text, Buffered, Image };

struct WebResponse {
  bool failed = false;  // a transport error or a status outside 2xx (see above)
  std::string error;    // transport error text, empty when the transfer itself worked
  long status = 0;      // HTTP status, 0 when no answer arrived
  std::string body;     // the body as received (raw bytes for images); empty after an error
};

class WebRequest {
 public:
  virtual ~WebRequest() = default;
  virtual const std::string& Url() const = 0;
  virtual RequestKind Kind() const = 0;
  virtual bool IsDone() const = 0;
  // Valid once IsDone() is true.
  virtual const WebResponse& Response() const = 0;
};

struct WebClientOptions {
  // Every request ends by this time limit so nothing waits forever.
  std::chrono::milliseconds timeout{30000};
  // Extra CA file to trust besides the system's (tests with a local HTTPS server); empty for none.
  std::string extraCaFile;
};

// Work on a successful answer's body that must not hold up a frame, such as decoding a big JSON
// answer. The client runs it off the main thread and the request is done only once it has run;
// it is never run for a failed request.
// WARNING: It runs on another thread: it may touch only what it captured (by value or shared
// ownership), never the engine, the scene or the settings store.
using BodyWork = std::function<void(const std::string& body)>;

class WebClient {
 public:
  virtual ~WebClient() = default;
  // Starts a GET; the request completes during a later Poll(), after `work` (when given) has run.
  virtual std::shared_ptr<WebRequest> Get(const std::string& url, RequestKind kind,
                                          BodyWork work = {}) = 0;
  // Advances transfers without blocking; the engine calls it once a frame.
  virtual void Poll() = 0;
  // A blocking GET with a time limit; returns the HTTP status, or 0 on a transport error.
  virtual long GetStatusNow(const std::string& url, std::chrono::milliseconds limit) = 0;
  // Number of requests not yet done (their body work included).
  virtual size_t Pending() const = 0;
};

// Judges a finished transfer, so every client applies the same rule. A non-empty
// `transportError` means no usable answer: the body is dropped and the request fails. A status
// outside 2xx fails the request; its body is kept for diagnostics only.
WebResponse JudgeWebResponse(long status, std::string body, std::string transportError);

std::unique_ptr<WebClient> MakeCurlWebClient(WebClientOptions options = {});

}  // namespace alefba
