// alefba-server itself (the built binary) on 127.0.0.1 over a fresh SQLite file, for tests that
// need the real backend rather than canned answers.
//
//   ReferenceServer server;
//   ASSERT_TRUE(server.Ok());
//   game->engine->GetServices().settings["account_host"] = server.BaseUrl();
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <string>

namespace alefba::test_support {

class ReferenceServer {
 public:
  ReferenceServer();
  ~ReferenceServer();
  ReferenceServer(const ReferenceServer&) = delete;
  ReferenceServer& operator=(const ReferenceServer&) = delete;

  // True once the server answers on its port.
  bool Ok() const { return ok_; }
  std::string BaseUrl() const { return "http://127.0.0.1:" + std::to_string(port_); }
  const std::filesystem::path& Database() const { return db_; }

 private:
  std::filesystem::path dir_, db_;
  int port_ = 0;
  pid_t pid_ = -1;
  bool ok_ = false;
};

}  // namespace alefba::test_support
