// NOTE: a thread per connection stalls once connections outnumber threads, and a leaderboard is
// hit by many phones at once. Here one thread accepts and hands connections round robin to one
// epoll loop per core; a loop reads, answers every whole request it holds (pipelined ones in
// order) and writes all answers with one send. Sockets never block: a slow client holds a
// connection, never a thread.
#include "server/http_server.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <vector>

#include "server/http_request.h"

namespace alefba::server {
namespace {

using Clock = std::chrono::steady_clock;

// After an answer that ends the connection, what the client still sends is read and dropped
// this long, so the close does not reset the connection before the answer is read.
constexpr auto kDrainTime = std::chrono::seconds(2);

const char* Reason(int status) {
  switch (status) {
    case 200:
      return "OK";
    case 204:
      return "No Content";
    case 400:
      return "Bad Request";
    case 403:
      return "Forbidden";
    case 404:
      return "Not Found";
    case 405:
      return "Method Not Allowed";
    case 422:
      return "Unprocessable Content";
    case 429:
      return "Too Many Requests";
    case 408:
      return "Request Timeout";
    case 413:
      return "Content Too Large";
    case 414:
      return "URI Too Long";
    case 417:
      return "Expectation Failed";
    case 431:
      return "Request Header Fields Too Large";
    case 500:
      return "Internal Server Error";
    case 501:
      return "Not Implemented";
    case 503:
      return "Service Unavailable";
    case 505:
      return "HTTP Version Not Supported";
    default:
      return status < 300 ? "OK" : status < 500 ? "Client Error" : "Server Error";
  }
}

void AppendNumber(std::string& out, uint64_t n) {
  char digits[24];
  int len = 0;
  do {
    digits[len++] = char('0' + n % 10);
    n /= 10;
  } while (n);
  while (len) out.push_back(digits[--len]);
}

void AppendAnswer(std::string& out, const Answer& a, bool close, bool keepAlive10, bool head,
                  const char* extraHeader = nullptr) {
  out += "HTTP/1.1 ";
  AppendNumber(out, uint64_t(a.status));
  out += ' ';
  out += Reason(a.status);
  out += "\r\nContent-Type: ";
  out += a.contentType;
  out += "\r\nContent-Length: ";
  AppendNumber(out, a.body.size());
  if (close)
    out += "\r\nConnection: close";
  else if (keepAlive10)
    out += "\r\nConnection: keep-alive";
  if (extraHeader) {
    out += "\r\n";
    out += extraHeader;
  }
  out += "\r\n\r\n";
  if (!head) out += a.body;
}

std::string PeerAddress(int fd) {
  sockaddr_storage peer{};
  socklen_t len = sizeof peer;
  char text[INET6_ADDRSTRLEN] = "";
  if (getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &len) == 0) {
    if (peer.ss_family == AF_INET)
      inet_ntop(AF_INET, &reinterpret_cast<sockaddr_in*>(&peer)->sin_addr, text, sizeof text);
    else if (peer.ss_family == AF_INET6)
      inet_ntop(AF_INET6, &reinterpret_cast<sockaddr_in6*>(&peer)->sin6_addr, text, sizeof text);
  }
  return text;
}

std::string LoggablePath(const std::string& path) { return LoggableText(path, 200); }

struct Conn {
  int fd = -1;
  size_t index = 0;  // in its loop's list
  std::string in;    // bytes read and not yet answered
  std::string out;   // answers not yet written
  size_t outSent = 0;
  size_t counted = 0;  // of out's unsent bytes, what the server-wide count holds
  Clock::time_point requestStart, lastProgress;
  std::string remote;  // the client's address, without its port
  bool continueSent = false;
  bool peerDone = false;    // the client shut its side
  bool closing = false;     // no more requests: close once the answers are out
  bool draining = false;    // answers out and our side shut: dropping what still comes
  bool waitingOut = false;  // waits for the socket to take more, not reading meanwhile
};

}  // namespace

struct HttpServer::Impl {
  class Loop;
  int listenFd = -1;
  int stopFd = -1;  // an eventfd that turns readable, for good, when the server stops
  std::atomic<bool> stopped{false};
  std::atomic<size_t> pendingOut{0};  // unsent answer bytes of every connection
  std::mutex serveMu;                 // Serve() runs once at a time
};

class HttpServer::Impl::Loop {
 public:
  Loop(Impl& impl, Backend& backend, const HttpOptions& options)
      : impl_(impl), backend_(backend), options_(options) {
    ep_ = epoll_create1(EPOLL_CLOEXEC);
    wakeFd_ = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    if (ep_ < 0 || wakeFd_ < 0) throw std::runtime_error("cannot make an event loop");
    Watch(wakeFd_, &wakeFd_);
    Watch(impl_.stopFd, &impl_.stopFd);
  }
  ~Loop() {
    for (Conn* c : conns_) {
      ::close(c->fd);
      delete c;
    }
    for (int fd : handed_) ::close(fd);
    ::close(ep_);
    ::close(wakeFd_);
  }

  // Called from the accepting thread.
  void Hand(int fd) {
    {
      std::lock_guard lock(mu_);
      handed_.push_back(fd);
    }
    uint64_t one = 1;
    (void)!::write(wakeFd_, &one, sizeof one);
  }

  void Run() {
    epoll_event events[128];
    auto lastSweep = Clock::now();
    while (!impl_.stopped.load(std::memory_order_relaxed)) {
      int n = epoll_wait(ep_, events, 128, conns_.empty() ? 1000 : 250);
      if (n < 0 && errno != EINTR) break;
      now_ = Clock::now();
      for (int i = 0; i < n; ++i) {
        void* tag = events[i].data.ptr;
        if (tag == &impl_.stopFd) return;
        if (tag == &wakeFd_) {
          TakeHanded();
          continue;
        }
        Conn* c = static_cast<Conn*>(tag);
        uint32_t ev = events[i].events;
        if (c->draining) {
          Drain(c);
        } else if (c->waitingOut) {
          // Then the requests held back while the answers piled up.
          if ((ev & (EPOLLOUT | EPOLLERR | EPOLLHUP)) && Flush(c) && !c->waitingOut) Pump(c);
        } else if (ev & (EPOLLIN | EPOLLERR | EPOLLHUP)) {
          Read(c);
        }
      }
      if (now_ - lastSweep >= std::chrono::milliseconds(200)) {
        Sweep();
        lastSweep = now_;
      }
    }
  }

 private:
  void Watch(int fd, void* tag) {
    epoll_event e{};
    e.events = EPOLLIN;
    e.data.ptr = tag;
    if (epoll_ctl(ep_, EPOLL_CTL_ADD, fd, &e) != 0) throw std::runtime_error("cannot watch");
  }

  void TakeHanded() {
    uint64_t count;
    (void)!::read(wakeFd_, &count, sizeof count);
    std::vector<int> fds;
    {
      std::lock_guard lock(mu_);
      fds.swap(handed_);
    }
    for (int fd : fds) {
      auto* c = new Conn;
      c->remote = PeerAddress(fd);
      c->fd = fd;
      c->lastProgress = now_;
      epoll_event e{};
      e.events = EPOLLIN;
      e.data.ptr = c;
      if (epoll_ctl(ep_, EPOLL_CTL_ADD, fd, &e) != 0) {
        ::close(fd);
        delete c;
        continue;
      }
      c->index = conns_.size();
      conns_.push_back(c);
    }
  }

  // Brings the server-wide count in line with what `c` holds unsent.
  void Account(Conn* c) {
    size_t pending = c->out.size() - c->outSent;
    if (pending >= c->counted)
      impl_.pendingOut.fetch_add(pending - c->counted, std::memory_order_relaxed);
    else
      impl_.pendingOut.fetch_sub(c->counted - pending, std::memory_order_relaxed);
    c->counted = pending;
  }

  bool OutFull(const Conn* c) const {
    size_t pending = c->out.size() - c->outSent;
    return pending >= options_.maxPendingPerConnection ||
           (pending > 0 &&
            impl_.pendingOut.load(std::memory_order_relaxed) >= options_.maxPendingTotal);
  }

  void Close(Conn* c) {
    c->out.clear();
    c->outSent = 0;
    Account(c);
    ::close(c->fd);  // also takes it out of the epoll set
    Conn* last = conns_.back();
    last->index = c->index;
    conns_[c->index] = last;
    conns_.pop_back();
    delete c;
  }

  void Interest(Conn* c, uint32_t events) {
    epoll_event e{};
    e.events = events;
    e.data.ptr = c;
    epoll_ctl(ep_, EPOLL_CTL_MOD, c->fd, &e);
  }

  void Read(Conn* c) {
    char buf[16 * 1024];
    for (;;) {
      ssize_t r = ::recv(c->fd, buf, sizeof buf, 0);
      if (r > 0) {
        if (c->in.empty()) c->requestStart = now_;
        c->in.append(buf, size_t(r));
        c->lastProgress = now_;
        // Answered a chunk at a time: a client that sends and never reads leaves its requests
        // in the socket, not in this process.
        if (!Pump(c) || c->waitingOut || c->draining || c->closing) return;
        // A short read emptied the socket; more will wake the loop again.
        if (size_t(r) < sizeof buf) return;
        if (c->in.size() > limits_.headerBytes + limits_.bodyBytes) return;
        continue;
      }
      if (r == 0) {
        // A client done sending gets the answers to what is whole, then the close.
        c->peerDone = true;
        Pump(c);
        return;
      }
      if (errno == EINTR) continue;
      if (errno == EAGAIN || errno == EWOULDBLOCK) return;
      Close(c);
      return;
    }
  }

  // Answers and writes until what is left in c->in is not a whole request, or the client must
  // take what was written first. False when the connection is gone.
  bool Pump(Conn* c) {
    for (;;) {
      bool more = Process(c);
      if (!Flush(c)) return false;
      if (!more || c->waitingOut || c->draining) return true;
    }
  }

  // Answers the whole requests at the front of c->in; true when it stopped for the answers
  // piling up, with more requests left.
  bool Process(Conn* c) {
    // What the client took is let go before more is written behind it.
    if (c->outSent) {
      c->out.erase(0, c->outSent);
      c->outSent = 0;
    }
    size_t used = 0;
    bool full = false;
    while (!c->closing) {
      if (OutFull(c)) {
        full = true;
        break;
      }
      HttpRequest req;
      bool headersDone = false;
      std::string_view rest = std::string_view(c->in).substr(used);
      ParseResult r =
          rest.empty() ? ParseResult{} : ParseRequest(rest, limits_, &req, &headersDone);
      if (r.state == ParseState::Incomplete && c->peerDone) {
        c->closing = true;
        used = c->in.size();
        break;
      }
      if (rest.empty()) break;
      if (r.state == ParseState::Incomplete) {
        if (headersDone && req.expectContinue && !c->continueSent) {
          c->out += "HTTP/1.1 100 Continue\r\n\r\n";
          c->continueSent = true;
        }
        break;
      }
      if (r.state == ParseState::Bad) {
        AppendAnswer(c->out,
                     Answer{r.status, "text/plain; charset=utf-8", std::string(r.why) + "\n"}, true,
                     false, false);
        if (options_.accessLog) std::fprintf(stderr, "bad request %d: %s\n", r.status, r.why);
        c->closing = true;
        used = c->in.size();
        break;
      }
      Serve(c, req, rest.substr(req.headerBytes, req.bodyBytes));
      used += req.headerBytes + req.bodyBytes;
      c->continueSent = false;
      if (!req.keepAlive) {
        c->closing = true;
        used = c->in.size();
      }
    }
    if (used) {
      c->in.erase(0, used);
      if (c->in.capacity() > 32 * 1024 && c->in.size() < 4 * 1024) c->in.shrink_to_fit();
      c->requestStart = now_;
    }
    return full && !c->in.empty();
  }

  void Serve(Conn* c, const HttpRequest& req, std::string_view body) {
    auto start = options_.accessLog ? Clock::now() : Clock::time_point();
    std::string path;
    Query query;
    SplitTarget(req.target, &path, &query);
    bool head = req.method == "HEAD";
    const char* allow = nullptr;
    Answer a;
    try {
      if (req.method == "GET" || head) {
        a = backend_.Handle(path, query, c->remote);
      } else if (req.method == "POST") {
        a = backend_.HandlePost(path, std::string(body), c->remote);
      } else {
        a = Answer{405, "text/plain; charset=utf-8", "only GET and POST are served\n"};
        allow = "Allow: GET, HEAD, POST";
      }
    } catch (const StoreUnavailable& e) {
      std::fprintf(stderr, "error %s: %s\n", LoggablePath(path).c_str(),
                   LoggableText(e.what(), 500).c_str());
      a = Answer{503, "text/plain; charset=utf-8", "database unavailable, try again later\n"};
    } catch (const std::exception& e) {
      std::fprintf(stderr, "error %s: %s\n", LoggablePath(path).c_str(),
                   LoggableText(e.what(), 500).c_str());
      a = Answer{500, "text/plain; charset=utf-8", "server error\n"};
    }
    if (!a.header.empty()) allow = a.header.c_str();
    AppendAnswer(c->out, a, !req.keepAlive, req.keepAlive && req.minorVersion == 0, head, allow);
    if (options_.accessLog) {
      auto us = std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - start);
      // The path only: query strings carry phone numbers and names.
      std::fprintf(stderr, "%.*s %s %d %lldus\n", int(req.method.size()), req.method.data(),
                   LoggablePath(path).c_str(), a.status, static_cast<long long>(us.count()));
    }
  }

  // False when the connection is gone.
  bool Flush(Conn* c) {
    while (c->outSent < c->out.size()) {
      ssize_t w =
          ::send(c->fd, c->out.data() + c->outSent, c->out.size() - c->outSent, MSG_NOSIGNAL);
      if (w > 0) {
        c->outSent += size_t(w);
        c->lastProgress = now_;
        continue;
      }
      if (w < 0 && errno == EINTR) continue;
      if (w < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
        Account(c);
        if (!c->waitingOut) {
          c->waitingOut = true;
          Interest(c, EPOLLOUT);
        }
        return true;
      }
      Close(c);
      return false;
    }
    // An idle connection keeps no buffer the size of its largest answer.
    if (c->out.capacity() > 16 * 1024)
      std::string().swap(c->out);
    else
      c->out.clear();
    c->outSent = 0;
    Account(c);
    if (c->closing) {
      ::shutdown(c->fd, SHUT_WR);
      c->draining = true;
      c->lastProgress = now_;
      c->in.clear();
      if (c->waitingOut) Interest(c, EPOLLIN);
      c->waitingOut = false;
      return true;
    }
    if (c->waitingOut) {
      c->waitingOut = false;
      Interest(c, EPOLLIN);
    }
    return true;
  }

  void Drain(Conn* c) {
    char buf[16 * 1024];
    for (;;) {
      ssize_t r = ::recv(c->fd, buf, sizeof buf, 0);
      if (r > 0) continue;
      if (r < 0 && errno == EINTR) continue;
      if (r < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return;
      Close(c);
      return;
    }
  }

  void Sweep() {
    auto read = std::chrono::seconds(options_.readTimeoutSeconds);
    auto idle = std::chrono::seconds(options_.idleSeconds);
    auto write = std::chrono::seconds(options_.writeTimeoutSeconds);
    for (size_t i = conns_.size(); i-- > 0;) {
      Conn* c = conns_[i];
      if (c->draining) {
        if (now_ - c->lastProgress > kDrainTime) Close(c);
      } else if (c->outSent < c->out.size()) {
        if (now_ - c->lastProgress > write) Close(c);
      } else if (!c->in.empty()) {
        if (now_ - c->requestStart > read) {
          AppendAnswer(c->out, Answer{408, "text/plain; charset=utf-8", "request too slow\n"}, true,
                       false, false);
          c->closing = true;
          Flush(c);
        }
      } else if (now_ - c->lastProgress > idle) {
        Close(c);
      }
    }
  }

  Impl& impl_;
  Backend& backend_;
  const HttpOptions& options_;
  HttpLimits limits_;
  int ep_ = -1, wakeFd_ = -1;
  std::mutex mu_;
  std::vector<int> handed_;
  std::vector<Conn*> conns_;
  Clock::time_point now_ = Clock::now();
};

HttpServer::HttpServer(Backend& backend, HttpOptions options)
    : impl_(std::make_unique<Impl>()), backend_(backend), options_(std::move(options)) {
  impl_->stopFd = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
  if (impl_->stopFd < 0) throw std::runtime_error("cannot make an eventfd");
}

HttpServer::~HttpServer() {
  Stop();
  std::lock_guard lock(impl_->serveMu);  // a Serve() on another thread has returned
  if (impl_->listenFd >= 0) ::close(impl_->listenFd);
  ::close(impl_->stopFd);
}

bool HttpServer::Bind(std::string* error) {
  std::string where = options_.host + (options_.port ? ":" + std::to_string(options_.port) : "");
  *error = "cannot listen on " + where + " (in use, or not an address of this machine)";
  if (options_.port < 0 || options_.port > 65535) return false;
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_flags = AI_PASSIVE | AI_NUMERICSERV;
  addrinfo* found = nullptr;
  std::string port = std::to_string(options_.port);
  if (getaddrinfo(options_.host.c_str(), port.c_str(), &hints, &found) != 0) return false;
  int fd = -1;
  for (addrinfo* a = found; a && fd < 0; a = a->ai_next) {
    fd = ::socket(a->ai_family, a->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, a->ai_protocol);
    if (fd < 0) continue;
    // Not SO_REUSEPORT: a second server on a busy port must fail, not share its requests.
    int yes = 1;
    setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    if (::bind(fd, a->ai_addr, a->ai_addrlen) != 0 || ::listen(fd, SOMAXCONN) != 0) {
      ::close(fd);
      fd = -1;
    }
  }
  freeaddrinfo(found);
  if (fd < 0) return false;
  sockaddr_storage bound{};
  socklen_t len = sizeof bound;
  getsockname(fd, reinterpret_cast<sockaddr*>(&bound), &len);
  port_ = ntohs(bound.ss_family == AF_INET6 ? reinterpret_cast<sockaddr_in6*>(&bound)->sin6_port
                                            : reinterpret_cast<sockaddr_in*>(&bound)->sin_port);
  if (impl_->listenFd >= 0) ::close(impl_->listenFd);
  impl_->listenFd = fd;
  error->clear();
  return true;
}

void HttpServer::Serve() {
  std::lock_guard serving(impl_->serveMu);
  if (impl_->stopped || impl_->listenFd < 0) return;
  int count = options_.threads > 0 ? options_.threads
                                   : int(std::max(1u, std::thread::hardware_concurrency()));
  std::vector<std::unique_ptr<Impl::Loop>> loops;
  for (int i = 0; i < count; ++i)
    loops.push_back(std::make_unique<Impl::Loop>(*impl_, backend_, options_));
  std::vector<std::thread> threads;
  for (auto& l : loops) threads.emplace_back([&l] { l->Run(); });

  size_t next = 0;
  pollfd fds[2] = {{impl_->listenFd, POLLIN, 0}, {impl_->stopFd, POLLIN, 0}};
  while (!impl_->stopped) {
    if (::poll(fds, 2, -1) < 0 && errno != EINTR) break;
    if (fds[1].revents) break;
    if (!(fds[0].revents & POLLIN)) continue;
    for (;;) {
      int fd = ::accept4(impl_->listenFd, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
      if (fd < 0) {
        // Out of descriptors: leave the rest in the backlog a moment rather than spin.
        if (errno == EMFILE || errno == ENFILE || errno == ENOBUFS || errno == ENOMEM)
          std::this_thread::sleep_for(std::chrono::milliseconds(10));
        break;
      }
      int yes = 1;
      setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &yes, sizeof yes);
      if (options_.sendBufferBytes > 0)
        setsockopt(fd, SOL_SOCKET, SO_SNDBUF, &options_.sendBufferBytes,
                   sizeof options_.sendBufferBytes);
      loops[next]->Hand(fd);
      next = (next + 1) % loops.size();
    }
  }
  impl_->stopped = true;
  uint64_t one = 1;
  (void)!::write(impl_->stopFd, &one, sizeof one);
  for (auto& t : threads) t.join();
}

size_t HttpServer::PendingOutBytes() const {
  return impl_->pendingOut.load(std::memory_order_relaxed);
}

void HttpServer::Stop() {
  if (!impl_) return;
  impl_->stopped = true;
  uint64_t one = 1;
  (void)!::write(impl_->stopFd, &one, sizeof one);
}

}  // namespace alefba::server
