// What an outsider with a phone number and curl cannot do: alefba-server itself on 127.0.0.1,
// started with small limits, over a fresh SQLite file.
#include <gtest/gtest.h>
#include <httplib.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <thread>

#include "server/store.h"
#include "tests/support/free_port.h"

namespace alefba::server {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// Runs the real server binary as a child process, sends it HTTP requests as an outside client
// would, and then opens the same SQLite file directly to compare what was answered with what was
// stored. Every test starts its own server with its limits as command-line flags, so counts per
// client, address, hour and day begin fresh. A test checks Ok() before sending anything. The
// constructor's own successful probe is a request too and counts towards the address's rate. The
// log is read after Stop().
class GuardedServer {
 public:
  explicit GuardedServer(std::vector<std::string> limits, bool accessLog = false) {
    std::string pattern = (fs::temp_directory_path() / "alefba-guards-XXXXXX").string();
    // mkdtemp replaces the X characters in place, so it needs the string's writable buffer.
    dir_ = mkdtemp(pattern.data());
    db_ = (dir_ / "server.db").string();
    log_ = (dir_ / "server.log").string();
    port_ = test_support::FreePort();
    std::vector<std::string> args = {"alefba-server", "--listen",
                                     "127.0.0.1:" + std::to_string(port_), "--db", db_};
    if (!accessLog) args.push_back("--no-access-log");
    args.insert(args.end(), limits.begin(), limits.end());
    pid_ = fork();
    if (pid_ == 0) {
      // The exit codes 126 and 127 are not inspected: a failed log file or a failed exec shows up
      // only as Ok() being false.
      if (!freopen(log_.c_str(), "w", stderr)) _exit(126);
      std::vector<char*> argv;
      // The pointers refer into the strings of args, which must stay unchanged until execv; the
      // null added afterwards ends the list.
      for (auto& a : args) argv.push_back(a.data());
      argv.push_back(nullptr);
      execv(ALEFBA_SERVER_BINARY, argv.data());
      _exit(127);
    }
    for (int i = 0; i < 500 && !ok_; ++i) {
      // Any HTTP answer will do, even a 404, since the result is false only when no response came.
      // With 10 ms between tries the server has about five seconds to start.
      ok_ = static_cast<bool>(Client().Get("/none"));
      if (!ok_) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  }
  ~GuardedServer() {
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      waitpid(pid_, nullptr, 0);
    }
    std::error_code ec;
    // The error_code overload keeps a failed removal from throwing out of the destructor.
    fs::remove_all(dir_, ec);
  }
  bool Ok() const { return ok_; }
  httplib::Client Client() const { return httplib::Client("127.0.0.1", port_); }
  const std::string& Database() const { return db_; }
  std::string Log() const {
    std::ifstream in(log_);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  // The server's stderr is written line by line; the stop flushes it whole.
  void Stop() {
    kill(pid_, SIGTERM);
    waitpid(pid_, nullptr, 0);
    // Keeps the destructor from signalling a process that was already reaped; its check for a
    // positive pid matters, because kill() with -1 would reach every process the user may signal.
    pid_ = -1;
  }

 private:
  fs::path dir_;
  std::string db_, log_;
  int port_ = 0;
  pid_t pid_ = -1;
  bool ok_ = false;
};

// Values go into the URL unescaped, so pass only plain ones. Without a client, both client_id and
// child are left out and the row is found under the mobile itself.
std::string ScoresPath(const std::string& mobile, int64_t coins, const std::string& client = "") {
  return "/api/scores?mobile=" + mobile + "&name=x&age=5&city=y&score=" + std::to_string(coins) +
         "&application_id=7" + (client.empty() ? "" : "&client_id=" + client + "&child=1");
}

TEST(Guards, CoinsRiseOnlyByStepsLessonsCanEarn) {
  GuardedServer server({"--coins-per-request", "50", "--coins-per-hour", "120"});
  ASSERT_TRUE(server.Ok());
  auto client = server.Client();
  struct Step {
    const char* why;
    int64_t sent;
    int status;
    int64_t stored;
  };
  // Each step builds on the coins stored by the one before, so the order matters. From 90, 141
  // would add 51 and is refused, while 140 adds 50 and brings the hour to 100. From there 161
  // would add 21 and make 121, over the 120, but 160 adds exactly the 20 left. The first 40 are
  // not part of that sum.
  const Step steps[] = {
      {"a new child's first coins (what it brings counts towards no hour)", 40, 200, 40},
      {"a jump to 999 999 999", 999999999, 422, 40},
      {"the most one write may add", 90, 200, 90},
      {"one coin past it", 141, 422, 90},
      {"another full step (the hour at 100 of 120)", 140, 200, 140},
      {"one coin past the hour's bound", 161, 422, 140},
      {"up to the hour's bound", 160, 200, 160},
      {"fewer coins than stored change nothing", 10, 200, 160},
      {"the hour spent: even one more", 161, 422, 160},
  };
  for (const Step& s : steps) {
    auto res = client.Get(ScoresPath("09120000001", s.sent));
    ASSERT_TRUE(res) << s.why;
    EXPECT_EQ(res->status, s.status) << s.why << ": " << res->body;
    // Opened anew while the server runs, so the check sees what was really written to the file and
    // not just what the answer claimed.
    auto store = OpenSqliteStore(server.Database());
    auto row = store->FindChild("7", "09120000001");
    ASSERT_TRUE(row) << s.why;
    EXPECT_EQ(row->coins, s.stored) << s.why;
  }
}

// A child the server has not seen brings what it earned offline, within the first write's bound;
// a child that brings more is refused and nothing is stored.
TEST(Guards, AChildNewToTheServerBringsItsCoinsWithinTheFirstWritesBound) {
  GuardedServer server({"--coins-per-request", "50", "--coins-first-write", "6000"});
  ASSERT_TRUE(server.Ok());
  auto client = server.Client();
  // 5200 is far past the 50 allowed per request, so it passes only because the first write has a
  // bound of its own.
  auto brought = client.Get(ScoresPath("09120000002", 5200));
  ASSERT_TRUE(brought);
  EXPECT_EQ(brought->status, 200) << brought->body;
  auto greedy = client.Get(ScoresPath("09120000003", 6001));
  ASSERT_TRUE(greedy);
  EXPECT_EQ(greedy->status, 422) << greedy->body;
  auto store = OpenSqliteStore(server.Database());
  auto row = store->FindChild("7", "09120000002");
  ASSERT_TRUE(row);
  EXPECT_EQ(row->coins, 5200);
  // A refused first write must not leave even an empty row behind, or the child's next try would
  // count as a later write with the smaller bound.
  EXPECT_FALSE(store->FindChild("7", "09120000003"));
  // Adds 100 to the stored 5200, twice what one request may add.
  auto next = client.Get(ScoresPath("09120000002", 5300));
  ASSERT_TRUE(next);
  EXPECT_EQ(next->status, 422) << "after the first write, steps are bounded again";
}

TEST(Guards, RequestsPastAClientsOrAnAddresssRateAreAnswered429WithRetryAfter) {
  // At 0.01 a second a token takes 100 seconds to come back, so during the test the bursts act as
  // fixed budgets: 3 per client and 8 per address.
  GuardedServer server({"--client-rate", "0.01", "--client-burst", "3", "--address-rate", "0.01",
                        "--address-burst", "8"});
  ASSERT_TRUE(server.Ok());
  auto client = server.Client();
  auto status = [&](const std::string& path, std::string* retry = nullptr) {
    auto res = client.Get(path);
    // 0 stands for no response at all, which matches none of the expected codes.
    if (!res) return 0;
    if (retry) *retry = res->get_header_value("Retry-After");
    return res->status;
  };
  for (int i = 0; i < 3; ++i) EXPECT_EQ(status(ScoresPath("09120000001", 5, "SNa")), 200) << i;
  std::string retry;
  EXPECT_EQ(status(ScoresPath("09120000001", 5, "SNa"), &retry), 429) << "a fourth from SNa";
  ASSERT_FALSE(retry.empty());
  EXPECT_GE(std::stoi(retry), 1);
  EXPECT_LE(std::stoi(retry), 100) << "one token back at 0.01 a second";
  // This endpoint spells the parameter clientid and not client_id, yet it draws on the same
  // budget.
  EXPECT_EQ(status("/service/forceUpdate.php?clientid=SNa"), 429) << "any endpoint, same id";
  EXPECT_EQ(status(ScoresPath("09120000002", 5, "SNb")), 200) << "another install is its own";
  // The start-up probe and six requests took seven of the address's eight (refused ones count).
  EXPECT_EQ(status("/service/forceUpdate.php"), 404);
  // SNc has its whole burst left, so only the address's budget can refuse this one.
  EXPECT_EQ(status(ScoresPath("09120000003", 5, "SNc"), &retry), 429) << "a new id, same address";
  EXPECT_FALSE(retry.empty());
  // Here the install id is in the JSON body and not in the query; the address's spent budget
  // refuses the request all the same.
  auto post =
      client.Post("/analytics/batch", R"({"install":"SNd","events":[]})", "application/json");
  ASSERT_TRUE(post);
  EXPECT_EQ(post->status, 429) << "an analytics batch, same address";
}

TEST(Guards, StartUpAndInstallReportsPerAddressAreBoundedADay) {
  GuardedServer server({"--reports-per-day", "3"});
  ASSERT_TRUE(server.Ok());
  auto client = server.Client();
  // All five start-ups are answered, but only the first three are recorded.
  for (int i = 0; i < 5; ++i) {
    auto res = client.Get("/service/account/init?client_id=SN" + std::to_string(i) +
                          "&application_id=7&device=d&currect_app_version=3&market_id=1");
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 200) << "a start-up is answered all the same";
    EXPECT_EQ(json::parse(res->body)["status"], "200");
  }
  auto install = client.Get("/service/addPhone.php?clientid=SNx&mobile=09120000001&device=d");
  ASSERT_TRUE(install);
  // Start-ups and installs share one daily count, which the start-ups have used up. Unlike a
  // start-up, an install report past the bound is refused openly.
  EXPECT_EQ(install->status, 429);
  EXPECT_FALSE(install->get_header_value("Retry-After").empty());
  auto store = OpenSqliteStore(server.Database());
  // The limit of 100 is well above the bound, so a fourth recorded row would show up in the count.
  EXPECT_EQ(store->Reports(ReportKind::Registration, 100).size(), 3u);
  EXPECT_EQ(store->Reports(ReportKind::Install, 100).size(), 0u);
}

TEST(Guards, TheBoardShowsAFirstNameAndNeverAPhoneALinkOrMarkup) {
  GuardedServer server({});
  ASSERT_TRUE(server.Ok());
  const std::string injection = "HACKED'); DROP TABLE children; --";
  struct Case {
    const char* why;
    std::string name, shown;
  };
  const Case cases[] = {
      {"a first and a last name", "علی رضایی", "علی"},
      {"an injection attempt, kept as text", injection, "HACKED');"},
      {"markup", "<b>سارا</b>", "دوست"},
      {"a link", "see https://example.invalid/x", "دوست"},
      {"a bare web address", "www.example.invalid", "دوست"},
      {"a long word is cut at 16 letters", "آآآآآآآآآآآآآآآآآآآآ", "آآآآآآآآآآآآآآآآ"},
      {"leading spaces", "  مریم", "مریم"},
  };
  int app = 100;
  for (const Case& c : cases) {
    // Every case gets its own application, 101 to 107, so its board holds exactly one row although
    // the phone is the same throughout.
    ++app;
    auto res = server.Client().Get("/api/scores",
                                   httplib::Params{{"mobile", "09121112233"},
                                                   {"name", c.name},
                                                   {"age", "6"},
                                                   {"city", "یزد"},
                                                   {"score", "30"},
                                                   {"application_id", std::to_string(app)}},
                                   httplib::Headers{});
    ASSERT_TRUE(res) << c.why;
    ASSERT_EQ(res->status, 200) << c.why << ": " << res->body;
    json top = json::parse(res->body)["data"];
    ASSERT_EQ(top.size(), 1u) << c.why;
    EXPECT_EQ(top[0]["name"], c.shown) << c.why;
    EXPECT_EQ(top[0]["age"], "6");
    EXPECT_EQ(top[0]["city"], "یزد");
    EXPECT_EQ(res->body.find("09121112233"), std::string::npos) << "never the phone";
    auto store = OpenSqliteStore(server.Database());
    auto row = store->FindChild(std::to_string(app), "09121112233");
    ASSERT_TRUE(row) << c.why;
    // Names are shortened only when shown; the database keeps the full text, so code that displays
    // a stored name has to clean it itself.
    EXPECT_EQ(row->name, c.name) << "stored as sent: " << c.why;
  }
  // The injection dropped nothing: every row is still there.
  auto store = OpenSqliteStore(server.Database());
  int rows = 0;
  store->ForEachChild([&](const std::string&, const Child&) { ++rows; });
  // One row per case, all under the same phone, because the application is part of what identifies
  // a row.
  EXPECT_EQ(rows, int(std::size(cases)));
}

TEST(Guards, TheAccessLogHoldsPathStatusAndTimeButNoQueryOrBody) {
  GuardedServer server({}, /*accessLog=*/true);
  ASSERT_TRUE(server.Ok());
  auto client = server.Client();
  ASSERT_TRUE(client.Get(
      "/api/scores?mobile=09123334455&name=%D9%86%D8%B1%DA%AF%D8%B3&age=5&city=Qom&score=3"
      "&application_id=7"));
  ASSERT_TRUE(client.Post("/analytics/batch",
                          R"({"install":"SNsecret","events":[{"seq":1,"name":"lesson_won"}]})",
                          "application/json"));
  // The phone sits in a body that cannot be parsed, so logging the parse error must not quote the
  // input either.
  ASSERT_TRUE(client.Post("/analytics/batch", "not json 09123334455", "application/json"));
  server.Stop();
  std::string log = server.Log();
  // These three lines must be found first: on an empty log the searches for secrets below would
  // pass without proving anything.
  EXPECT_NE(log.find("GET /api/scores 200 "), std::string::npos) << log;
  EXPECT_NE(log.find("POST /analytics/batch 200 "), std::string::npos) << log;
  EXPECT_NE(log.find("POST /analytics/batch 400 "), std::string::npos) << log;
  // The name is looked for both decoded and percent-encoded, and a single "?" would show that a
  // query string was logged.
  for (const char* secret : {"09123334455", "نرگس", "%D9%86", "Qom", "SNsecret", "lesson_won", "?"})
    EXPECT_EQ(log.find(secret), std::string::npos) << secret << " in:\n" << log;
}

}  // namespace
}  // namespace alefba::server
