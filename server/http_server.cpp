// NOTE: cpp-httplib's defaults suit a toy: Nagle on, a listen backlog of 5 and 5 requests per
// connection. A leaderboard is hit by many phones at once, so all three are raised here. Debian
// builds the library with its backlog compiled in; listen() again on the bound socket raises it.
#include "server/http_server.h"

#include <httplib.h>
#include <sys/socket.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <thread>

namespace alefba::server {

struct HttpServer::Impl {
  httplib::Server http;
  int socket = -1;
  std::atomic<bool> serving{false}, stopped{false};
};

HttpServer::HttpServer(Backend& backend, HttpOptions options)
    : impl_(std::make_unique<Impl>()), backend_(backend), options_(std::move(options)) {
  auto& s = impl_->http;
  int threads = options_.threads > 0 ? options_.threads
                                     : int(std::max(2u, std::thread::hardware_concurrency()) * 2);
  s.new_task_queue = [threads] { return new httplib::ThreadPool(size_t(threads)); };
  s.set_tcp_nodelay(true);
  s.set_keep_alive_max_count(10000);
  s.set_keep_alive_timeout(5);
  s.set_read_timeout(options_.readTimeoutSeconds, 0);
  s.set_write_timeout(5, 0);
  s.set_payload_max_length(64 * 1024);
  auto serve = [this](const httplib::Request& req, httplib::Response& res) {
    auto start = std::chrono::steady_clock::now();
    Query q(req.params.begin(), req.params.end());
    Answer a;
    try {
      a = backend_.Handle(req.path, q);
    } catch (const std::exception& e) {
      std::fprintf(stderr, "error %s: %s\n", req.path.c_str(), e.what());
      a = Answer{500, "text/plain; charset=utf-8", "server error\n"};
    }
    res.status = a.status;
    res.set_content(std::move(a.body), a.contentType.c_str());
    if (options_.accessLog) {
      auto us = std::chrono::duration_cast<std::chrono::microseconds>(
          std::chrono::steady_clock::now() - start);
      // The path only: query strings carry phone numbers and names.
      std::fprintf(stderr, "%s %s %d %lldus\n", req.method.c_str(), req.path.c_str(), a.status,
                   static_cast<long long>(us.count()));
    }
  };
  s.Get(".*", serve);
  s.Post(".*", [this](const httplib::Request& req, httplib::Response& res) {
    Answer a;
    try {
      a = backend_.HandlePost(req.path, req.body);
    } catch (const std::exception& e) {
      std::fprintf(stderr, "error %s: %s\n", req.path.c_str(), e.what());
      a = Answer{500, "text/plain; charset=utf-8", "server error\n"};
    }
    res.status = a.status;
    res.set_content(std::move(a.body), a.contentType.c_str());
    if (options_.accessLog) std::fprintf(stderr, "POST %s %d\n", req.path.c_str(), a.status);
  });
  // Not the library's default: it sets SO_REUSEPORT, so a second server on a busy port would
  // start "fine" and the kernel would share the requests between the two.
  s.set_socket_options([this](socket_t sock) {
    int yes = 1;
    setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    impl_->socket = sock;
  });
}

HttpServer::~HttpServer() { Stop(); }

bool HttpServer::Bind(std::string* error) {
  if (options_.port == 0) {
    port_ = impl_->http.bind_to_any_port(options_.host);
    if (port_ <= 0) {
      *error = "cannot listen on " + options_.host;
      return false;
    }
    return true;
  }
  if (!impl_->http.bind_to_port(options_.host, options_.port)) {
    *error = "cannot listen on " + options_.host + ":" + std::to_string(options_.port) +
             " (in use, or not an address of this machine)";
    return false;
  }
  port_ = options_.port;
  return true;
}

void HttpServer::Serve() {
  if (impl_->socket >= 0) ::listen(impl_->socket, 1024);
  impl_->serving = true;
  if (!impl_->stopped) impl_->http.listen_after_bind();
  impl_->serving = false;
}
void HttpServer::Stop() {
  if (!impl_) return;
  impl_->stopped = true;
  // A stop asked for just as Serve() starts would be lost: the library only stops a running loop.
  while (impl_->serving && !impl_->http.is_running())
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  impl_->http.stop();
}

}  // namespace alefba::server
