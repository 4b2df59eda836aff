// A tiny real HTTP/1.1 server on 127.0.0.1 for tests that must cross a socket: it serves canned
// routes on an ephemeral port from its own threads and records what arrived.
//
//   LocalHttpServer server;
//   server.Route("/zarvesh/cliptime.php", 200, "12.5");
//   server.Route("/slow", 200, "late", std::chrono::milliseconds(500));
//   client->Get(server.BaseUrl() + "/zarvesh/cliptime.php", RequestKind::Text);
//   server.Requests();  // {"/zarvesh/cliptime.php"}
//
// NOTE: Routes match the path alone (the target before '?'); an unknown path answers 404. Every
// answer closes its connection. Routes may change while the server runs. The destructor cuts
// delays short and joins every thread.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace alefba::test_support {

class LocalHttpServer {
 public:
  LocalHttpServer();
  ~LocalHttpServer();
  LocalHttpServer(const LocalHttpServer&) = delete;
  LocalHttpServer& operator=(const LocalHttpServer&) = delete;

  // Answers GETs of `path` with `status` and `body`, after `delay`.
  void Route(const std::string& path, int status, std::string body,
             std::chrono::milliseconds delay = std::chrono::milliseconds(0));
  // Answers GETs of `path` a few bytes at a time: `chunk` bytes of the whole reply (head and
  // body), then a wait of `every`, until all is sent (a slow or throttled link).
  void Trickle(const std::string& path, int status, std::string body, size_t chunk,
               std::chrono::milliseconds every);
  // Answers `path` with a redirect to `location` (absolute, or a path on this server).
  void Redirect(const std::string& path, const std::string& location, int status = 302);

  // "http://127.0.0.1:PORT", no trailing '/'.
  std::string BaseUrl() const;
  int Port() const { return port_; }
  // The raw request target (path and query, as sent) of every request, in arrival order.
  std::vector<std::string> Requests() const;
  // False when the socket could not be set up; every test using the server should check it.
  bool Ok() const { return listenFd_ >= 0; }

 private:
  struct Answer {
    int status = 200;
    std::string body;
    std::chrono::milliseconds delay{0};
    std::vector<std::pair<std::string, std::string>> headers;
    size_t chunk = 0;  // 0: all at once
    std::chrono::milliseconds every{0};
  };

  void AcceptLoop();
  void Serve(int fd);
  Answer Find(const std::string& target) const;

  int listenFd_ = -1;
  int wakeRead_ = -1;
  int wakeWrite_ = -1;
  int port_ = 0;
  std::atomic<bool> stopping_{false};
  mutable std::mutex mutex_;
  std::condition_variable stopped_;
  std::map<std::string, Answer> routes_;
  std::vector<std::string> requests_;
  std::vector<std::thread> connections_;
  std::thread acceptor_;
};

// A port on 127.0.0.1 that nothing listens on (bound once, then released), for refused
// connections.
int UnusedLocalPort();

// Decodes %XX escapes (and nothing else) of a received query part.
std::string PercentDecode(const std::string& text);

}  // namespace alefba::test_support
