// The backend over a real socket on 127.0.0.1.
#include "server/http_server.h"

#include <gtest/gtest.h>
#include <httplib.h>
#include <unistd.h>

#include <filesystem>
#include <nlohmann/json.hpp>
#include <thread>

namespace alefba::server {
namespace {

// Sends requests with an ordinary HTTP client to a live server on loopback. The fixture builds a
// fresh SQLite file, an in-memory ranking, a Backend over both and the server on top, then runs
// Serve on its own thread. Each layer works on the one declared before it, so the declaration
// order, which destruction reverses, has to stay. The last test needs no fixture: it only binds
// ports and never serves.
class HttpServerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    db_ = std::filesystem::temp_directory_path() /
          ("alefba-http-" + std::to_string(::getpid()) + ".db");
    // A file left by an earlier process with the same id would bring old scores into the test.
    std::filesystem::remove(db_);
    store_ = OpenSqliteStore(db_.string());
    ranking_ = MakeMemoryRanking();
    backend_ = std::make_unique<Backend>(*store_, *ranking_, std::chrono::milliseconds(0));
    HttpOptions o;
    o.port = 0;
    o.threads = 2;
    o.accessLog = false;
    server_ = std::make_unique<HttpServer>(*backend_, o);
    std::string error;
    ASSERT_TRUE(server_->Bind(&error)) << error;
    thread_ = std::thread([this] { server_->Serve(); });
  }
  void TearDown() override {
    // Serve returns only after it is told to stop, so the join would wait forever without this
    // call.
    server_->Stop();
    if (thread_.joinable()) thread_.join();
    // The store is still open here; on Linux an open file can be removed, and its space is freed
    // at the close.
    for (const char* s : {"", "-wal", "-shm"}) std::filesystem::remove(db_.string() + s);
  }

  std::filesystem::path db_;
  std::unique_ptr<Store> store_;
  std::unique_ptr<Ranking> ranking_;
  std::unique_ptr<Backend> backend_;
  std::unique_ptr<HttpServer> server_;
  std::thread thread_;
};

TEST_F(HttpServerTest, ValuesArriveExactlyAsTypedInTheirOwnKeys) {
  httplib::Client client("127.0.0.1", server_->Port());
  // What the game sends: every value percent-encoded, so & = ? and Persian letters stay inside it.
  std::string name = "علی & رضا=?";
  auto res = client.Get(
      "/api/scores?mobile=09120000001&name=%D8%B9%D9%84%DB%8C%20%26%20%D8%B1%D8%B6%D8%A7%3D%3F"
      "&age=&city=x&score=12&application_id=7");
  // The result is empty when no response came, so this must end the test before the lines below
  // read it.
  ASSERT_TRUE(res);
  ASSERT_EQ(res->status, 200);
  auto j = nlohmann::json::parse(res->body);
  EXPECT_EQ(j["user"][0]["name"], name);
  // An empty value is kept as an empty string and not left out of the answer.
  EXPECT_EQ(j["user"][0]["age"], "");
  EXPECT_EQ(j["user"][0]["score"], "12");
  EXPECT_NE(res->get_header_value("Content-Type").find("application/json"), std::string::npos);
}

TEST_F(HttpServerTest, OnlyGetIsServedAndErrorsCarryTheirStatus) {
  httplib::Client client("127.0.0.1", server_->Port());
  auto post = client.Post("/api/scores", "x", "text/plain");
  ASSERT_TRUE(post);
  // Any error status will do here; only the refusal itself is fixed.
  EXPECT_GE(post->status, 400);
  // Nothing was stored under "version" in this fresh database, the value this path returns in the
  // database tests.
  auto missing = client.Get("/service/forceUpdate.php");
  ASSERT_TRUE(missing);
  EXPECT_EQ(missing->status, 404);
  auto bad = client.Get("/api/scores?application_id=x");
  ASSERT_TRUE(bad);
  EXPECT_EQ(bad->status, 400);
}

TEST_F(HttpServerTest, ManyRequestsOnOneKeptAliveConnection) {
  httplib::Client client("127.0.0.1", server_->Port());
  client.set_keep_alive(true);
  for (int i = 0; i < 50; ++i) {
    auto res = client.Get("/api/scores?mobile=09120000001&score=" + std::to_string(i) +
                          "&application_id=7");
    // The loop number in the message tells at which request the kept connection failed.
    ASSERT_TRUE(res) << i;
    EXPECT_EQ(res->status, 200);
  }
}

}  // namespace
}  // namespace alefba::server

namespace alefba::server {
namespace {

TEST(HttpServerPort, ASecondServerOnABusyPortFailsToStart) {
  auto store = OpenSqliteStore(":memory:");
  auto ranking = MakeMemoryRanking();
  Backend backend(*store, *ranking, std::chrono::milliseconds(0));
  HttpOptions o;
  o.port = 0;
  o.accessLog = false;
  HttpServer first(backend, o);
  std::string error;
  ASSERT_TRUE(first.Bind(&error)) << error;
  // The second server asks for the very port the first one got. The options are changed only now,
  // after the first server was bound with port 0.
  o.port = first.Port();
  HttpServer second(backend, o);
  EXPECT_FALSE(second.Bind(&error));
  // The message has to name the port, so that whoever starts the server can see which one is
  // taken.
  EXPECT_NE(error.find(std::to_string(o.port)), std::string::npos) << error;
}

TEST_F(HttpServerTest, ANewDatabaseAndTheFolderMadeForItAreTheOwnersAlone) {
  namespace fs = std::filesystem;
  using fs::perms;
  EXPECT_EQ(fs::status(db_).permissions() & perms::all, perms::owner_read | perms::owner_write);
  fs::path dir = fs::temp_directory_path() / ("alefba-private-" + std::to_string(::getpid()));
  fs::remove_all(dir);
  OpenSqliteStore((dir / "inner" / "server.db").string())->SetValue("version", "1");
  EXPECT_EQ(fs::status(dir / "inner").permissions() & perms::all, perms::owner_all);
  for (const char* s : {"", "-wal", "-shm"}) {
    fs::path f = dir / "inner" / (std::string("server.db") + s);
    if (fs::exists(f))
      EXPECT_EQ(fs::status(f).permissions() & (perms::group_all | perms::others_all), perms::none)
          << f;
  }
  fs::remove_all(dir);
}

}  // namespace
}  // namespace alefba::server
