/*
 * Starts the server binary as a child process with a database in a new temporary folder, then asks
 * it over HTTP until it answers. The destructor stops and reaps the child before deleting the
 * folder it was using.
 */
#include "tests/support/reference_server.h"

#include <httplib.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "tests/support/free_port.h"

namespace alefba::test_support {

ReferenceServer::ReferenceServer() {
  std::string pattern =
      (std::filesystem::temp_directory_path() / "alefba-reference-XXXXXX").string();
  dir_ = mkdtemp(pattern.data());
  db_ = dir_ / "server.db";
  port_ = FreePort();
  std::string listen = "127.0.0.1:" + std::to_string(port_), db = db_.string();
  pid_ = fork();
  if (pid_ == 0) {
    execl(ALEFBA_SERVER_BINARY, "alefba-server", "--listen", listen.c_str(), "--db", db.c_str(),
          "--no-access-log", static_cast<char*>(nullptr));
    _exit(127);
  }
  httplib::Client c("127.0.0.1", port_);
  for (int i = 0; i < 500 && !ok_; ++i) {
    // Any HTTP response counts, even a 404. Pauses between failed tries add up to 5 seconds at
    // most.
    ok_ = static_cast<bool>(c.Get("/none"));
    if (!ok_) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

ReferenceServer::~ReferenceServer() {
  if (pid_ > 0) {
    kill(pid_, SIGTERM);
    waitpid(pid_, nullptr, 0);
  }
  std::error_code ec;
  std::filesystem::remove_all(dir_, ec);
}

}  // namespace alefba::test_support
