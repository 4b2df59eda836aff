// The backend behind HTTP/1.1: one epoll loop per core, keep-alive and pipelining, GET and
// POST with small bodies, an access log without query strings (they carry phone numbers and
// names).
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "server/backend.h"

namespace alefba::server {

struct HttpOptions {
  std::string host = "127.0.0.1";
  int port = 8080;              // 0 picks a free port (tests)
  int threads = 0;              // event loops; 0 = one per core
  bool accessLog = true;        // one line per request on stderr: method, path, status, µs
  int readTimeoutSeconds = 5;   // a request not whole this long after its first byte is cut off
  int idleSeconds = 5;          // a kept-alive connection with nothing asked is closed
  int writeTimeoutSeconds = 5;  // a client that stops reading its answer is cut off
  // Answers written and not yet taken by the client: past the first bound a connection stops
  // reading, past the second (all connections together) every connection with answers pending
  // does, until the clients take them or the write timeout cuts them off.
  size_t maxPendingPerConnection = 64 * 1024;
  size_t maxPendingTotal = 32 * 1024 * 1024;
  int sendBufferBytes = 0;  // the kernel's send buffer per connection; 0 leaves the system's
};

class HttpServer {
 public:
  HttpServer(Backend& backend, HttpOptions options);
  ~HttpServer();
  // Binds the address; false with *error when it cannot. The bound port is Port().
  bool Bind(std::string* error);
  // Serves until Stop() (blocks).
  void Serve();
  void Stop();
  int Port() const { return port_; }
  // Bytes of answers held for clients that have not taken them, all connections together.
  size_t PendingOutBytes() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
  Backend& backend_;
  HttpOptions options_;
  int port_ = 0;
};

}  // namespace alefba::server
