// Asynchronous HTTP GETs, polled once a frame on the main thread.
//
// NOTE: How a request counts as failed depends on its kind: a text fetch and an image fetch fail
// on a transport error or an HTTP status of 400 or more; a buffered request fails only on a
// transport error (its body is handed on whatever the status).
#pragma once

#include <chrono>
#include <memory>
#include <string>
#include <vector>

namespace alefba {

enum class RequestKind { Text, Buffered, Image };

struct WebResponse {
  bool failed = false;     // judged by the request's kind (see above)
  std::string error;       // transport error text, empty when the transfer itself worked
  long status = 0;         // HTTP status, 0 when no answer arrived
  std::string body;        // the body as received (raw bytes for images); empty after an error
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

class WebClient {
 public:
  virtual ~WebClient() = default;
  // Starts a GET; the request completes during a later Poll().
  virtual std::shared_ptr<WebRequest> Get(const std::string& url, RequestKind kind) = 0;
  // Advances transfers without blocking; the engine calls it once a frame.
  virtual void Poll() = 0;
  // A blocking GET with a time limit; returns the HTTP status, or 0 on a transport error.
  virtual long GetStatusNow(const std::string& url, std::chrono::milliseconds limit) = 0;
  // Number of requests not yet done.
  virtual size_t Pending() const = 0;
};

// Judges a finished transfer by the request's kind, so every client applies the same rule. A
// non-empty `transportError` means no usable answer: the body is dropped and the request fails.
WebResponse JudgeWebResponse(RequestKind kind, long status, std::string body,
                             std::string transportError);

std::unique_ptr<WebClient> MakeCurlWebClient(WebClientOptions options = {});

}  // namespace alefba
