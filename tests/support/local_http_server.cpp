/*
 * Answers HTTP requests on a loopback socket with replies stored beforehand by path. One thread
 * accepts clients and starts a thread for each, which reads the request head, records its target,
 * looks up the path and sends the reply. `mutex_` guards the routes and the recorded requests,
 * which tests touch while those threads run. Shutdown reaches waiting threads in two ways: a pipe
 * wakes those in poll(), and `stopped_` wakes those sitting out a delay.
 */
#include "tests/support/local_http_server.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace alefba::test_support {

namespace {

// Long enough for a slow test machine, short enough that a stuck client cannot hang a test.
constexpr int kReadTimeoutMs = 3000;
constexpr size_t kMaxHeaderBytes = 64 * 1024;

const char* ReasonPhrase(int status) {
  switch (status) {
    case 200:
      return "OK";
    case 301:
      return "Moved Permanently";
    case 302:
      return "Found";
    case 400:
      return "Bad Request";
    case 403:
      return "Forbidden";
    case 404:
      return "Not Found";
    case 500:
      return "Internal Server Error";
    case 503:
      return "Service Unavailable";
    default:
      return "Status";
  }
}

// send() may take only part of the data, so each round goes on from the bytes already taken. An
// error ends the sending without a report.
void SendAll(int fd, const std::string& data) {
  size_t sent = 0;
  while (sent < data.size()) {
    // MSG_NOSIGNAL: a client that gave up must not kill the test process with SIGPIPE.
    const ssize_t n = send(fd, data.data() + sent, data.size() - sent, MSG_NOSIGNAL);
    if (n <= 0) return;
    sent += static_cast<size_t>(n);
  }
}

// Reads up to the blank line that ends the head; empty on timeout, close, or when `wake` fires.
std::string ReadRequestHead(int fd, int wake) {
  std::string head;
  char buffer[4096];
  while (head.find("\r\n\r\n") == std::string::npos && head.size() < kMaxHeaderBytes) {
    pollfd waits[2] = {{fd, POLLIN, 0}, {wake, POLLIN, 0}};
    // The timeout covers one wait and starts afresh after each piece received. The pipe is watched
    // too, so a silent client does not hold up the destructor.
    if (poll(waits, 2, kReadTimeoutMs) <= 0 || (waits[1].revents & POLLIN)) return {};
    const ssize_t n = recv(fd, buffer, sizeof buffer, 0);
    if (n <= 0) return {};
    head.append(buffer, static_cast<size_t>(n));
    // Not HTTP at all (a TLS hello, say): answer at once rather than wait for a blank line.
    if (head[0] < 'A' || head[0] > 'Z') return head;
  }
  return head;
}

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

LocalHttpServer::LocalHttpServer() {
  int wake[2];
  if (pipe2(wake, O_CLOEXEC) != 0) return;
  wakeRead_ = wake[0];
  wakeWrite_ = wake[1];

  const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return;
  const int yes = 1;
  setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = 0;  // the system picks a free port
  socklen_t length = sizeof address;
  if (bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || listen(fd, 64) != 0 ||
      getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    close(fd);
    return;
  }
  port_ = ntohs(address.sin_port);
  // Set only once all steps have succeeded, since Ok() reads it, and before the thread starts,
  // since AcceptLoop polls it.
  listenFd_ = fd;
  acceptor_ = std::thread([this] { AcceptLoop(); });
}

LocalHttpServer::~LocalHttpServer() {
  {
    // Setting the flag under the lock keeps a thread in Serve from checking it, finding it false
    // and then missing the notification just before it sleeps.
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  stopped_.notify_all();
  if (wakeWrite_ >= 0) {
    const char byte = 0;
    // Nobody reads this byte, so the pipe stays readable and the one write wakes the acceptor and
    // every connection still reading its head.
    [[maybe_unused]] const ssize_t n = write(wakeWrite_, &byte, 1);
  }
  // Threads are joined before the descriptors are closed, because they still poll them. The
  // acceptor goes first, as it is the one that adds to `connections_`.
  if (acceptor_.joinable()) acceptor_.join();
  // The acceptor has ended, so no thread is added any more.
  for (std::thread& connection : connections_) connection.join();
  if (listenFd_ >= 0) close(listenFd_);
  if (wakeRead_ >= 0) close(wakeRead_);
  if (wakeWrite_ >= 0) close(wakeWrite_);
}

void LocalHttpServer::Route(const std::string& path, int status, std::string body,
                            std::chrono::milliseconds delay) {
  std::lock_guard lock(mutex_);
  routes_[path] = Answer{status, std::move(body), delay, {}};
}

void LocalHttpServer::Trickle(const std::string& path, int status, std::string body, size_t chunk,
                              std::chrono::milliseconds every) {
  std::lock_guard lock(mutex_);
  Answer a{status, std::move(body), std::chrono::milliseconds(0), {}};
  // Serve takes a chunk of 0 as "all at once", so 0 is raised to 1 to keep the reply trickling.
  a.chunk = std::max<size_t>(1, chunk);
  a.every = every;
  routes_[path] = std::move(a);
}

void LocalHttpServer::Redirect(const std::string& path, const std::string& location, int status) {
  std::lock_guard lock(mutex_);
  routes_[path] = Answer{status, "", std::chrono::milliseconds(0), {{"Location", location}}};
}

std::string LocalHttpServer::BaseUrl() const { return "http://127.0.0.1:" + std::to_string(port_); }

std::vector<std::string> LocalHttpServer::Requests() const {
  std::lock_guard lock(mutex_);
  return requests_;
}

void LocalHttpServer::AcceptLoop() {
  while (!stopping_) {
    pollfd waits[2] = {{listenFd_, POLLIN, 0}, {wakeRead_, POLLIN, 0}};
    if (poll(waits, 2, -1) < 0) {
      if (errno == EINTR) continue;
      return;
    }
    // The wake pipe is checked before the listening socket, so a client arriving during shutdown
    // is not accepted.
    if (stopping_ || (waits[1].revents & POLLIN)) return;
    if (!(waits[0].revents & POLLIN)) continue;
    const int client = accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
    if (client < 0) continue;
    // One thread per connection, so a delayed route does not hold up the others.
    std::lock_guard lock(mutex_);
    // The new thread owns `client` and closes it however Serve returns. Serve needs the same mutex
    // to record its request, so it waits there until this lock is released.
    connections_.emplace_back([this, client] {
      Serve(client);
      close(client);
    });
  }
}

void LocalHttpServer::Serve(int fd) {
  const std::string head = ReadRequestHead(fd, wakeRead_);
  if (head.empty()) return;
  // "GET /path?query HTTP/1.1"
  const std::string line = head.substr(0, head.find("\r\n"));
  const size_t firstSpace = line.find(' ');
  const size_t lastSpace = line.rfind(' ');
  // With fewer than two spaces both searches find the same position or none, and there is no
  // target to cut out. For "GET /a HTTP/1.1" the spaces are at 3 and 6, which gives the two
  // characters "/a".
  if (firstSpace == std::string::npos || lastSpace <= firstSpace) {
    SendAll(fd, "HTTP/1.1 400 Bad Request\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
    return;
  }
  const std::string target = line.substr(firstSpace + 1, lastSpace - firstSpace - 1);
  Answer answer;
  {
    std::unique_lock lock(mutex_);
    // Recorded before anything is sent, so a test that has its reply also finds the request in
    // Requests().
    requests_.push_back(target);
    // A copy, so the reply stays whole if a test replaces the route during the delay.
    answer = Find(target);
    if (answer.delay.count() > 0) {
      // The wait releases the mutex, so other connections and calls to Route go on meanwhile.
      stopped_.wait_for(lock, answer.delay, [this] { return stopping_.load(); });
      if (stopping_) return;
    }
  }
  std::string reply =
      "HTTP/1.1 " + std::to_string(answer.status) + " " + ReasonPhrase(answer.status) + "\r\n";
  reply += "Content-Type: text/plain; charset=utf-8\r\n";
  reply += "Content-Length: " + std::to_string(answer.body.size()) + "\r\n";
  for (const auto& [name, value] : answer.headers) reply += name + ": " + value + "\r\n";
  reply += "Connection: close\r\n\r\n";
  reply += answer.body;
  if (answer.chunk == 0) return SendAll(fd, reply);
  for (size_t at = 0; at < reply.size(); at += answer.chunk) {
    SendAll(fd, reply.substr(at, answer.chunk));
    std::unique_lock lock(mutex_);
    // True means the server is stopping, and the rest of the reply is dropped. A reply of 100
    // bytes with a chunk of 40 goes out as 40, 40 and 20, with a wait after each.
    if (stopped_.wait_for(lock, answer.every, [this] { return stopping_.load(); })) return;
  }
}

LocalHttpServer::Answer LocalHttpServer::Find(const std::string& target) const {
  // "/a?b=1" is looked up as "/a". Without a '?', find gives npos and substr keeps the whole
  // target.
  const std::string path = target.substr(0, target.find('?'));
  const auto found = routes_.find(path);
  if (found != routes_.end()) return found->second;
  return Answer{404, "not found", std::chrono::milliseconds(0), {}};
}

// Port 0 in the zeroed address lets the system choose. The socket is bound but never listens, and
// the result is 0 on failure.
int UnusedLocalPort() {
  const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return 0;
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  int port = 0;
  if (bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
      getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0) {
    port = ntohs(address.sin_port);
  }
  close(fd);
  return port;
}

std::string PercentDecode(const std::string& text) {
  std::string decoded;
  for (size_t i = 0; i < text.size(); ++i) {
    // Needs two characters after the '%'. "%41" becomes 4 * 16 + 1 = 65, 'A', while "%4" and "%zz"
    // are copied as they stand, as is '+'.
    if (text[i] == '%' && i + 2 < text.size()) {
      const int high = HexValue(text[i + 1]);
      const int low = HexValue(text[i + 2]);
      if (high >= 0 && low >= 0) {
        decoded += static_cast<char>(high * 16 + low);
        i += 2;
        continue;
      }
    }
    decoded += text[i];
  }
  return decoded;
}

}  // namespace alefba::test_support
