// Analytics events committed to the queue reach the collector exactly once, however often the
// game is killed; a real collector (alefba-server) on 127.0.0.1.
#include "platform/queued_analytics.h"

#include <gtest/gtest.h>
#include <httplib.h>
#include <netinet/in.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <nlohmann/json.hpp>
#include <random>
#include <set>
#include <thread>

#include "tests/support/free_port.h"

namespace alefba {
namespace {

namespace fs = std::filesystem;

using test_support::FreePort;

// Runs the server in a child process for as long as the object lives. The constructor returns once
// the server answers or its 200 tries are used up; the destructor ends the child with SIGTERM and
// waits for it, so no zombie is left.
class Collector {
 public:
  explicit Collector(const fs::path& dir) : port_(FreePort()) {
    std::string db = (dir / "collector.db").string(), listen = "127.0.0.1:" + std::to_string(port_);
    pid_ = fork();
    if (pid_ == 0) {
      execl(ALEFBA_SERVER_BINARY, "alefba-server", "--listen", listen.c_str(), "--db", db.c_str(),
            "--no-access-log", static_cast<char*>(nullptr));
      // Reached only when execl fails; _exit ends the child without running the test program's
      // exit handlers a second time.
      _exit(127);
    }
    httplib::Client c("127.0.0.1", port_);
    // Any HTTP answer counts as ready, even a 404 for this path; only a failed request tests false
    // and sleeps another 10 ms.
    for (int i = 0; i < 200 && !c.Get("/none"); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  ~Collector() {
    kill(pid_, SIGTERM);
    waitpid(pid_, nullptr, 0);
  }
  std::string Url() const {
    return "http://127.0.0.1:" + std::to_string(port_) + "/analytics/batch";
  }
  int port() const { return port_; }

 private:
  int port_;
  pid_t pid_ = -1;
};

class QueuedAnalyticsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = ::testing::TempDir() + "analytics-XXXXXX";
    dir = mkdtemp(pattern.data());
  }
  void TearDown() override { fs::remove_all(dir); }
  // With `sender` false, events leave only through SendNow(), so a test can count them. A batch of
  // 37 does not divide 1000 (27 * 37 = 999), so full batches alone cannot carry all the events.
  AnalyticsQueueOptions Options(const std::string& url, bool sender) {
    AnalyticsQueueOptions o;
    o.file = dir / "queue.db";
    o.collectorUrl = url;
    o.install = "test-install";
    o.batchSize = 37;
    o.interval = std::chrono::milliseconds(3);
    o.startSender = sender;
    return o;
  }
  fs::path dir;
};

TEST_F(QueuedAnalyticsTest, EventsWaitOfflineAndLeaveOnceTheCollectorTakesThem) {
  {
    QueuedAnalytics q(
        Options("http://127.0.0.1:9/analytics/batch", false));  // nothing listens on 9
    q.LogEvent("contact_us", {{"instagram", 1LL}});
    q.LogEvent("progress", {{"percent", 0.4000000059604645}});
    EXPECT_EQ(q.SendNow(), 0);
    EXPECT_EQ(q.Queued(), 2u);
  }
  Collector collector(dir);
  QueuedAnalytics q(Options(collector.Url(), false));
  EXPECT_EQ(q.Queued(), 2u);  // they survived the restart
  EXPECT_EQ(q.SendNow(), 2);
  EXPECT_EQ(q.Queued(), 0u);
  q.SetEnabled(false);
  q.LogEvent("more_app", {{"x", 1LL}});
  EXPECT_EQ(q.Queued(), 0u);
}

// A collector that takes the connection and never answers: closing the queue (the game's exit)
// gives the post up at once instead of waiting out its 10 s limit, and keeps every event.
TEST_F(QueuedAnalyticsTest, AHangingCollectorHoldsTheExitUpLessThanASecond) {
  int listener = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(bind(listener, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
  ASSERT_EQ(listen(listener, 4), 0);
  socklen_t len = sizeof a;
  getsockname(listener, reinterpret_cast<sockaddr*>(&a), &len);
  const std::string url =
      "http://127.0.0.1:" + std::to_string(ntohs(a.sin_port)) + "/analytics/batch";
  AnalyticsQueueOptions o = Options(url, true);
  ASSERT_EQ(o.timeout, std::chrono::milliseconds(10000));  // the limit a hang would wait out
  auto q = std::make_unique<QueuedAnalytics>(o);
  for (int i = 0; i < 3; ++i) q->LogEvent("contact_us", {{"n" + std::to_string(i), 1LL}});
  // The sender's post is under way once its connection is taken.
  timeval wait{5, 0};
  setsockopt(listener, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
  int hung = accept(listener, nullptr, nullptr);
  ASSERT_GE(hung, 0) << "the sender never posted";
  std::this_thread::sleep_for(std::chrono::milliseconds(100));  // well inside the post
  const auto start = std::chrono::steady_clock::now();
  q.reset();
  const auto held = std::chrono::steady_clock::now() - start;
  EXPECT_LT(held, std::chrono::seconds(1));
  close(hung);
  close(listener);
  EXPECT_EQ(QueuedAnalytics(Options("", false)).Queued(), 3u);
}

TEST_F(QueuedAnalyticsTest, AThousandEventsWithRandomKillsArriveExactlyOnce) {
  Collector collector(dir);
  const unsigned seed = std::random_device{}();
  SCOPED_TRACE("seed " + std::to_string(seed));
  std::mt19937 random(seed);
  // The game says "about to log k" (negative) and "k committed" (positive) on a pipe; an event
  // whose game died between the two may or may not be in the queue, and is not logged again.
  std::set<int> committed, uncertain;
  int next = 1;
  while (next <= 1000) {
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    pid_t game = fork();
    if (game == 0) {
      close(fds[0]);
      // Opened after the fork, because a sender thread started in the parent would not exist in
      // the child.
      QueuedAnalytics q(Options(collector.Url(), true));
      for (int k = next; k <= 1000; ++k) {
        int about = -k;
        if (write(fds[1], &about, sizeof about) != sizeof about) break;
        q.LogEvent("main_menu_game_btn", {{"lesson_" + std::to_string(k), 1LL}});
        if (write(fds[1], &k, sizeof k) != sizeof k) break;
      }
      std::this_thread::sleep_for(std::chrono::seconds(30));
      _exit(0);
    }
    // The parent must give up its copy of the write end, or the read loop below would never see
    // the end of the pipe and would hang.
    close(fds[1]);
    std::this_thread::sleep_for(
        std::chrono::microseconds(std::uniform_int_distribution<int>(0, 40000)(random)));
    kill(game, SIGKILL);
    waitpid(game, nullptr, 0);
    int k = 0, open = 0;
    // If the pipe holds -5, 5, -6, event 5 is committed, 6 stays open and becomes uncertain, and
    // the next game starts at 7. A game killed before its first write leaves `next` as it was.
    while (read(fds[0], &k, sizeof k) == sizeof k) {
      if (k < 0)
        open = -k;
      else
        committed.insert(k), open = 0, next = k + 1;
    }
    close(fds[0]);
    if (open) uncertain.insert(open), next = open + 1;
  }
  QueuedAnalytics q(Options(collector.Url(), false));
  q.SendNow();
  EXPECT_EQ(q.Queued(), 0u);
  // The collector's rows: every committed event once, an uncertain one at most once.
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open((dir / "collector.db").string().c_str(), &db), SQLITE_OK);
  sqlite3_stmt* st = nullptr;
  sqlite3_prepare_v2(db, "SELECT params, count(*) FROM analytics GROUP BY params", -1, &st,
                     nullptr);
  std::map<int, int> seen;
  while (sqlite3_step(st) == SQLITE_ROW) {
    auto params = nlohmann::json::parse(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
    // "lesson_" has seven characters, so "lesson_42" gives 42. The number in the key makes params
    // differ from event to event, so a count above 1 in a group means a duplicate.
    int k = std::stoi(params.begin().key().substr(7));
    seen[k] = sqlite3_column_int(st, 1);
  }
  sqlite3_finalize(st);
  sqlite3_close(db);
  // operator[] adds a missing event with the count 0, so a lost event fails here.
  for (int k : committed) EXPECT_EQ(seen[k], 1) << "event " << k;
  for (auto& [k, n] : seen) {
    EXPECT_EQ(n, 1) << "event " << k;
    EXPECT_TRUE(committed.count(k) || uncertain.count(k)) << "event " << k << " was never logged";
  }
  // Every number from 1 to 1000 ends in exactly one of the two sets.
  EXPECT_GE(committed.size(), 1000 - uncertain.size());
}

}  // namespace
}  // namespace alefba
