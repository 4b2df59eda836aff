// The PostgreSQL store and the Redis ranking against throw-away servers on 127.0.0.1, started
// here from Debian's binaries. Without the binaries the tests skip, unless ALEFBA_CI is set.
#include <gtest/gtest.h>
#include <httplib.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <sstream>
#include <thread>

#include "server/admin.h"
#include "server/backend.h"
#include "server/http_server.h"
#include "tests/support/free_port.h"

namespace alefba::server {
namespace {

namespace fs = std::filesystem;

using test_support::FreePort;

// Plays the same leaderboard and hidden-row scenarios against several pairings of store and
// ranking, then takes the databases away mid-run to see what a Backend answers. Two helper classes
// each own a server process: the constructor starts it, Started() tells whether it came up, and
// the destructor stops it, so a test checks Started() before using the address. Scenarios send
// requests through Backend::Handle and compare the JSON answers with what the Store and Ranking
// hold. Tests declare the servers before the stores and rankings that connect to them, so the
// connections are closed before the servers stop.
bool Run(const std::string& command) { return std::system(command.c_str()) == 0; }

// FAIL and GTEST_SKIP return only from this function, so callers write `return SkipOrFail(...)` to
// leave the test as well.
void SkipOrFail(const std::string& why) {
  if (std::getenv("ALEFBA_CI")) FAIL() << why;
  GTEST_SKIP() << why;
}

// PostgreSQL refuses to run as root: as root the cluster belongs to the "postgres" user.
std::string AsOwner() { return geteuid() == 0 ? "runuser -u postgres -- " : ""; }

// Owns a cluster in its own directory. An early return in the constructor leaves started_ false,
// and the destructor still clears whatever was created. started_ records only the constructor's
// start: later calls to Kill() and Start() do not change it.
class ThrowAwayPostgres {
 public:
  ThrowAwayPostgres() {
    bin_ = "/usr/lib/postgresql/15/bin";
    if (!fs::exists(bin_ + "/pg_ctl")) return;
    // The process id keeps test processes that run at the same time apart. The directory holds the
    // data, the log and the server's Unix socket.
    dir_ = "/tmp/alefba-pg-" + std::to_string(getpid());
    port_ = FreePort();
    // Leftovers of an earlier process with the same id would make initdb refuse a data directory
    // that is not empty.
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    // The directory was just made by root, and the "postgres" user has to create the data, log and
    // socket in it.
    if (geteuid() == 0 && !Run("chown postgres " + dir_)) return;
    // Trust authentication is why Url() carries no password, and -U names the superuser that Url()
    // logs in as.
    if (!Run(AsOwner() + bin_ + "/initdb -A trust -U postgres -D " + dir_ +
             "/data >/dev/null 2>&1"))
      return;
    started_ = Start();
  }
  // With -w, pg_ctl returns once the server is ready, so true means it can be connected to at
  // once. Turning fsync off risks data only if the whole machine goes down; rows committed before
  // Kill() are still there after the next Start(), which the outage test relies on.
  bool Start() {
    return Run(AsOwner() + bin_ + "/pg_ctl -w -D " + dir_ + "/data -l " + dir_ + "/log -o \"-p " +
               std::to_string(port_) + " -k " + dir_ +
               " -c listen_addresses=127.0.0.1 -c fsync=off\" start >/dev/null");
  }
  // As a crash would: no goodbye to the clients.
  bool Kill() {
    // An immediate stop skips the shutdown checkpoint, so the next Start() recovers from the
    // write-ahead log.
    return Run(AsOwner() + bin_ + "/pg_ctl -w -D " + dir_ +
               "/data -m immediate stop >/dev/null 2>&1");
  }
  ~ThrowAwayPostgres() {
    // After a Kill() without a new Start() this stop finds nothing running; its result is ignored.
    if (started_)
      Run(AsOwner() + bin_ + "/pg_ctl -w -D " + dir_ + "/data -m immediate stop >/dev/null 2>&1");
    // Comes after the stop, because a running server still writes here. dir_ is empty only when
    // the binaries were not found.
    if (!dir_.empty()) fs::remove_all(dir_);
  }
  bool Started() const { return started_; }
  std::string Url() const {
    return "postgresql://postgres@127.0.0.1:" + std::to_string(port_) + "/postgres";
  }

 private:
  std::string bin_, dir_;
  int port_ = 0;
  bool started_ = false;
};

// Runs redis-server as a direct child process, so pid_ is what gets signalled and reaped. It stays
// -1 when the binary is missing, and the destructor then does nothing.
class ThrowAwayRedis {
 public:
  ThrowAwayRedis() {
    if (!Run("command -v redis-server >/dev/null")) return;
    port_ = FreePort();
    Start();
  }
  // Stopped and started again on the same port, empty.
  bool Restart() {
    kill(pid_, SIGKILL);
    // Waiting until the process is gone frees the port for the next one and leaves no zombie.
    waitpid(pid_, nullptr, 0);
    // Must be cleared before Start(), whose polling loop ends at once if started_ is still true.
    started_ = false;
    Start();
    return started_;
  }
  void Start() {
    pid_ = fork();
    if (pid_ == 0) {
      std::string port = std::to_string(port_);
      freopen("/dev/null", "w", stdout);
      // An empty --save and --appendonly no switch off both ways of writing to disk, so a
      // restarted server has nothing to load.
      execlp("redis-server", "redis-server", "--port", port.c_str(), "--bind", "127.0.0.1",
             "--save", "", "--appendonly", "no", "--loglevel", "warning",
             static_cast<char*>(nullptr));
      // Reached only if execlp failed. _exit skips the exit handlers and the buffered output
      // copied from the test process; the parent just sees its pings fail.
      _exit(127);
    }
    // Up to 100 pings, each after a 20 ms pause, give the server at least two seconds before
    // started_ is left false.
    for (int i = 0; i < 100 && !started_; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
      started_ = Run("redis-cli -p " + std::to_string(port_) + " ping >/dev/null 2>&1");
    }
  }
  ~ThrowAwayRedis() {
    // Tests the pid and not started_, so a server that never answered its pings is stopped and
    // reaped too.
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      waitpid(pid_, nullptr, 0);
    }
  }
  bool Started() const { return started_; }
  std::string Address() const { return "127.0.0.1:" + std::to_string(port_); }
  bool Cli(const std::string& command) {
    return Run("redis-cli -p " + std::to_string(port_) + " " + command + " >/dev/null 2>&1");
  }

 private:
  pid_t pid_ = -1;
  int port_ = 0;
  bool started_ = false;
};

// These roads are about the databases; the coin bounds have tests of their own.
Limits RoomyLimits() {
  Limits l;
  // Raises the bound per request and the one per hour together, so that a step such as 5500 to
  // 7000 passes. The other limits keep their defaults.
  l.coinsPerRequest = l.coinsPerHour = 1'000'000'000;
  return l;
}

// The same leaderboard road on any store and ranking.
void PlayLeaderboard(Store& store, Ranking& ranking) {
  Backend backend(store, ranking, std::chrono::milliseconds(0), RoomyLimits());
  auto scores = [&](const std::string& mobile, const std::string& name, int coins) {
    Answer a = backend.Handle("/api/scores", {{"mobile", mobile},
                                              {"name", name},
                                              {"age", "6"},
                                              {"city", "شیراز"},
                                              {"score", std::to_string(coins)},
                                              {"application_id", "7"}});
    EXPECT_EQ(a.status, 200) << a.body;
    return nlohmann::json::parse(a.body);
  };
  store.Seed("7", 1000, 3);
  scores("09120000001", "الف", 6000);
  auto j = scores("09120000002", "ب", 5500);
  EXPECT_EQ(j["interData"][0]["mySelf"], "2");
  EXPECT_EQ(j["data"][0]["name"], "الف");
  // Sending 0 leaves the stored 5500 alone and reads it back; Rank() below uses the same property
  // to ask without changing anything.
  EXPECT_EQ(scores("09120000002", "ب", 0)["user"][0]["score"], "5500");
  EXPECT_EQ(scores("09120000002", "ب", 7000)["interData"][0]["mySelf"], "1");
  // A sibling on the same phone: the first child takes over the phone's row, the second has its
  // own.
  auto child = [&](const std::string& n, int coins) {
    // The client id and child number together form the row's key, seen below as "SNx#1", while the
    // phone stays the same as before.
    Answer a = backend.Handle("/api/scores", {{"mobile", "09120000002"},
                                              {"name", "ب" + n},
                                              {"age", "6"},
                                              {"city", "شیراز"},
                                              {"score", std::to_string(coins)},
                                              {"application_id", "7"},
                                              {"client_id", "SNx"},
                                              {"child", n}});
    EXPECT_EQ(a.status, 200) << a.body;
    return nlohmann::json::parse(a.body);
  };
  // The first child sends 0 and still gets 7000, which came from the phone's row; the second
  // starts from its own 10.
  EXPECT_EQ(child("1", 0)["user"][0]["score"], "7000");
  EXPECT_EQ(child("2", 10)["user"][0]["score"], "10");
  // The takeover has to move the ranking entry as well: the old key has no rank any more, shown as
  // 0, and the new key holds first place.
  EXPECT_EQ(ranking.Rank("7", "09120000002"), 0);
  EXPECT_EQ(ranking.Rank("7", "SNx#1"), 1);
  EXPECT_EQ(store.FindChild("7", "SNx#1")->phone, "09120000002");

  store.SetValue("version", "2.1");
  EXPECT_EQ(backend.Handle("/service/forceUpdate.php", {}).body, "2.1");
  store.PutAppEntry("7", R"({"id":"7","app_status":"4"})");
  auto init =
      nlohmann::json::parse(backend.Handle("/service/account/init", {{"client_id", "SN1"}}).body);
  EXPECT_EQ(init["applicationsData"][0]["app_status"], "4");
  // The length is given because the bytes contain a zero. Without it both literals would end after
  // four bytes, and a store that cuts at the zero would still pass.
  store.PutPicture("p", "image/png", std::string("\x89PNG\0\x01", 6));
  EXPECT_EQ(store.Picture("p")->second, std::string("\x89PNG\0\x01", 6));
  backend.Handle("/service/addresult.php",
                 {{"clientid", "SN1"}, {"result", "9"}, {"phone", "x'); DROP TABLE results; --"}});
  auto rows = store.Reports(ReportKind::Result, 5);
  // An ASSERT, since rows[0] is read next and must exist.
  ASSERT_EQ(rows.size(), 1u);
  // The quote and the SQL after it come back unchanged, so the value was stored as data and not
  // run as part of a statement.
  EXPECT_EQ(rows[0].values[2], "x'); DROP TABLE results; --");
}

TEST(Databases, PostgresStoreServesTheLeaderboard) {
  ThrowAwayPostgres pg;
  if (!pg.Started())
    return SkipOrFail("PostgreSQL (Debian's postgresql package) could not be started");
  auto store = OpenStore(pg.Url());
  auto ranking = MakeMemoryRanking();
  PlayLeaderboard(*store, *ranking);
}

TEST(Databases, RedisRankingServesTheLeaderboard) {
  ThrowAwayRedis redis;
  if (!redis.Started())
    return SkipOrFail("redis-server (Debian's redis-server package) could not be started");
  fs::path db = fs::temp_directory_path() / ("alefba-redis-" + std::to_string(getpid()) + ".db");
  fs::remove(db);
  {
    // The inner scope closes the store before its files are deleted.
    auto store = OpenSqliteStore(db.string());
    auto ranking = MakeRedisRanking(redis.Address());
    PlayLeaderboard(*store, *ranking);
  }
  // SQLite can keep -wal and -shm files beside the database. Removing one that does not exist is
  // no error.
  for (const char* s : {"", "-wal", "-shm"}) fs::remove(db.string() + s);
}

// The name ends in the digits from position 9 on, "01" for 09120000001, so each child is told
// apart; a mobile shorter than nine characters would make substr throw.
Answer Scores(Backend& backend, const std::string& mobile, int coins) {
  return backend.Handle("/api/scores", {{"mobile", mobile},
                                        {"name", "ک" + mobile.substr(9)},
                                        {"age", "5"},
                                        {"city", "تبریز"},
                                        {"score", std::to_string(coins)},
                                        {"application_id", "7"}});
}

std::string Rank(Backend& backend, const std::string& mobile) {
  Answer a = Scores(backend, mobile, 0);
  EXPECT_EQ(a.status, 200) << a.body;
  return nlohmann::json::parse(a.body)["interData"][0]["mySelf"];
}

// Two made-up rows at the top, hidden by the admin: no board shows them and no one else's rank
// counts them; they still see a rank of their own; unhidden, they are back.
void PlayHidden(Store& store, Ranking& ranking) {
  // Runs under the default Limits, so the one raise is small: 440 to 460.
  Backend backend(store, ranking, std::chrono::milliseconds(0));
  for (auto [mobile, coins] : {std::pair{"09120000091", 450}, std::pair{"09120000092", 440},
                               std::pair{"09120000001", 100}, std::pair{"09120000002", 50}})
    ASSERT_EQ(Scores(backend, mobile, coins).status, 200) << mobile;
  auto admin = [&](std::vector<std::string> words) {
    // The command gets only the store, never the ranking, so the Backend has to notice the change
    // by itself.
    std::ostringstream out, err;
    EXPECT_EQ(RunAdmin(store, words, out, err), 0) << err.str();
  };
  auto shown = [&] {
    std::vector<std::string> scores;
    // No mobile is sent, so this reads the board without scoring anyone.
    Answer a = backend.Handle("/api/scores", {{"application_id", "7"}});
    EXPECT_EQ(a.status, 200) << a.body;
    // Named so that it outlives the loop: a range-for over a member of a temporary would walk
    // freed memory.
    const nlohmann::json board = nlohmann::json::parse(a.body);
    for (auto& row : board["data"]) scores.push_back(row["score"]);
    return scores;
  };
  admin({"hide", "09120000091"});
  admin({"hide", "09120000092"});
  EXPECT_EQ(shown(), (std::vector<std::string>{"100", "50"}));
  // Were the hidden 450 and 440 counted, 100 coins would be third.
  EXPECT_EQ(Rank(backend, "09120000001"), "1");
  EXPECT_EQ(Rank(backend, "09120000002"), "2");
  EXPECT_EQ(Rank(backend, "09120000091"), "1") << "a hidden row sees its own rank";
  // 440 is behind 450, but that row is hidden too and so not counted.
  EXPECT_EQ(Rank(backend, "09120000092"), "1");
  ASSERT_EQ(Scores(backend, "09120000092", 460).status, 200);
  EXPECT_EQ(shown(), (std::vector<std::string>{"100", "50"})) << "new coins keep it hidden";
  admin({"unhide", "09120000091"});
  EXPECT_EQ(shown(), (std::vector<std::string>{"450", "100", "50"}));
  // Only the unhidden 450 is ahead of 100; the other row has 460 by now but is still hidden.
  EXPECT_EQ(Rank(backend, "09120000001"), "2");
  EXPECT_EQ(Rank(backend, "09120000092"), "1") << "ahead of the unhidden row it is still first";
}

TEST(Databases, HiddenRowsOnSqliteWithTheMemoryRanking) {
  fs::path db = fs::temp_directory_path() / ("alefba-hidden-" + std::to_string(getpid()) + ".db");
  fs::remove(db);
  {
    auto store = OpenSqliteStore(db.string());
    auto ranking = MakeMemoryRanking();
    PlayHidden(*store, *ranking);
  }
  for (const char* s : {"", "-wal", "-shm"}) fs::remove(db.string() + s);
}

TEST(Databases, HiddenRowsOnPostgresWithTheRedisRanking) {
  ThrowAwayPostgres pg;
  if (!pg.Started()) return SkipOrFail("PostgreSQL 15 (Debian's postgresql) could not be started");
  ThrowAwayRedis redis;
  if (!redis.Started())
    return SkipOrFail("redis-server (Debian's redis-server package) could not be started");
  auto store = OpenPostgresStore(pg.Url());
  auto ranking = MakeRedisRanking(redis.Address());
  PlayHidden(*store, *ranking);
}

// Every stored child's rank in `ranking` is its place by the database's coins (ties aside).
void ExpectRanksMatchStore(Store& store, Ranking& ranking) {
  std::vector<std::pair<int64_t, std::string>> rows;
  store.ForEachChild([&](const std::string& app, const Child& c) {
    if (app == "7") rows.emplace_back(c.coins, c.key);
  });
  // Sorting through reverse iterators puts the most coins first. Equal coins fall back to the key,
  // an order the ranking need not share, so callers use distinct coins.
  std::sort(rows.rbegin(), rows.rend());
  for (size_t i = 0; i < rows.size(); ++i) {
    EXPECT_EQ(ranking.Coins("7", rows[i].second), rows[i].first) << rows[i].second;
    // Ranks start at 1, the index at 0. Hidden rows are not considered here, so it suits only
    // tests that hide no one.
    EXPECT_EQ(ranking.Rank("7", rows[i].second), int64_t(i + 1)) << rows[i].second;
  }
}

TEST(Databases, WritesDuringAPostgresOutageAreRefusedAndRanksAgreeAfterIt) {
  ThrowAwayPostgres pg;
  if (!pg.Started())
    return SkipOrFail("PostgreSQL (Debian's postgresql package) could not be started");
  auto store = OpenStore(pg.Url());
  auto ranking = MakeMemoryRanking();
  Backend backend(*store, *ranking, std::chrono::milliseconds(0), RoomyLimits());
  ASSERT_EQ(Scores(backend, "09120000001", 300).status, 200);
  ASSERT_EQ(Scores(backend, "09120000002", 200).status, 200);

  ASSERT_TRUE(pg.Kill());
  // A new child, and a known child's new coins: neither stored, neither answered.
  for (auto [mobile, coins] : {std::pair{"09120000003", 900}, std::pair{"09120000002", 800}})
    EXPECT_THROW(Scores(backend, mobile, coins), StoreUnavailable) << mobile;
  EXPECT_EQ(ranking->Coins("7", "09120000003"), -1);
  // Still 200: the ranking must not run ahead of a write the store refused, or it would place this
  // child by coins no database holds.
  EXPECT_EQ(ranking->Coins("7", "09120000002"), 200);
  {
    // Over HTTP the refusal is a 503: try again later.
    HttpOptions o;
    // Port 0 lets the system choose a free port, which Port() reports after Bind().
    o.port = 0;
    o.threads = 1;
    o.accessLog = false;
    HttpServer server(backend, o);
    std::string error;
    ASSERT_TRUE(server.Bind(&error)) << error;
    std::thread serving([&] { server.Serve(); });
    httplib::Client client("127.0.0.1", server.Port());
    auto got =
        client.Get("/api/scores?mobile=09120000004&name=x&age=5&city=y&score=50&application_id=7");
    // Stop and join come before the ASSERT: a failed ASSERT returns at once, and destroying a
    // thread that was not joined ends the whole process.
    server.Stop();
    serving.join();
    ASSERT_TRUE(got);
    EXPECT_EQ(got->status, 503);
  }

  ASSERT_TRUE(pg.Start());
  // The store object is the one opened before the outage, so it has to reconnect on its own.
  EXPECT_EQ(Scores(backend, "09120000003", 900).status, 200);
  EXPECT_EQ(Rank(backend, "09120000003"), "1");
  // The order is 900, 300, 200. Had the refused 800 been kept anywhere, this child would be
  // second.
  EXPECT_EQ(Rank(backend, "09120000002"), "3");
  ExpectRanksMatchStore(*store, *ranking);
}

TEST(Databases, AFlushedOrRestartedRedisIsFilledAgainFromTheDatabase) {
  ThrowAwayRedis redis;
  if (!redis.Started())
    return SkipOrFail("redis-server (Debian's redis-server package) could not be started");
  auto store = OpenSqliteStore(":memory:");
  auto ranking = MakeRedisRanking(redis.Address());
  Backend backend(*store, *ranking, std::chrono::milliseconds(0), RoomyLimits());
  for (auto [mobile, coins] : {std::pair{"09120000001", 900}, std::pair{"09120000002", 700},
                               std::pair{"09120000003", 450}})
    ASSERT_EQ(Scores(backend, mobile, coins).status, 200);
  // Flushed, then restarted empty: the first answer after each is already right.
  for (bool restart : {false, true}) {
    if (restart)
      ASSERT_TRUE(redis.Restart());
    else
      ASSERT_TRUE(redis.Cli("FLUSHALL"));
    // Third place needs the 900 and 700 rows back as well. A ranking refilled with only the asking
    // child would answer "1".
    EXPECT_EQ(Rank(backend, "09120000003"), "3") << (restart ? "restarted" : "flushed");
    auto top = nlohmann::json::parse(Scores(backend, "09120000002", 0).body)["data"];
    ASSERT_EQ(top.size(), 3u);
    EXPECT_EQ(top[0]["score"], "900");
    ExpectRanksMatchStore(*store, *ranking);
  }
}

TEST(Databases, TwoServersSharingPostgresAndRedisAnswerTheSameRanks) {
  ThrowAwayPostgres pg;
  ThrowAwayRedis redis;
  if (!pg.Started() || !redis.Started())
    return SkipOrFail("PostgreSQL and redis-server (Debian's packages) could not be started");
  // Each with its own connections, as two processes would have.
  auto storeA = OpenStore(pg.Url()), storeB = OpenStore(pg.Url());
  auto rankingA = MakeRedisRanking(redis.Address()), rankingB = MakeRedisRanking(redis.Address());
  Backend a(*storeA, *rankingA, std::chrono::milliseconds(0), RoomyLimits());
  Backend b(*storeB, *rankingB, std::chrono::milliseconds(0), RoomyLimits());
  ASSERT_EQ(Scores(a, "09120000001", 500).status, 200);
  ASSERT_EQ(Scores(b, "09120000002", 600).status, 200);
  ASSERT_EQ(Scores(a, "09120000003", 550).status, 200);
  // The same child's coins raised through the other server.
  ASSERT_EQ(Scores(b, "09120000001", 700).status, 200);
  // The coins are now 700, 600 and 550, written partly through each server, and both must give the
  // same places.
  for (const char* mobile : {"09120000001", "09120000002", "09120000003"})
    EXPECT_EQ(Rank(a, mobile), Rank(b, mobile)) << mobile;
  EXPECT_EQ(Rank(b, "09120000001"), "1");
  EXPECT_EQ(Rank(a, "09120000003"), "3");
  // Crosses one server's store with the other's ranking, so agreement cannot come from state held
  // inside one pair.
  ExpectRanksMatchStore(*storeA, *rankingB);
}

TEST(Databases, AnUnreachableDatabaseIsAClearError) {
  int port = FreePort();
  try {
    // The port was just found free, so nothing should be listening; the timeout keeps the test
    // short if the connection hangs instead of being refused.
    OpenStore("postgresql://postgres@127.0.0.1:" + std::to_string(port) + "/x?connect_timeout=2");
    FAIL() << "opened a database that is not there";
  } catch (const std::runtime_error& e) {
    EXPECT_NE(std::string(e.what()).find("PostgreSQL"), std::string::npos) << e.what();
  }
  EXPECT_THROW(MakeRedisRanking("127.0.0.1:" + std::to_string(port)), std::runtime_error);
}

}  // namespace
}  // namespace alefba::server
