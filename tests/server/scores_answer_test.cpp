// The scores answer on its hot path: what it reads from the database and when, that cached
// parts follow every change, and that its bytes are the JSON library's dump of the same answer.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <nlohmann/json.hpp>
#include <thread>

#include "server/backend.h"

namespace alefba::server {
namespace {

using nlohmann::json;

// The SQLite store, counting the calls the scores answer may make.
class CountingStore final : public Store {
 public:
  // Keeps a reference to the inner store and does not own it, so that store must outlive this
  // wrapper.
  explicit CountingStore(Store& inner) : s_(inner) {}
  // Three calls are counted; the others are forwarded uncounted, so a sum of zero says nothing
  // about a single Value or a ForEachChild walk.
  int finds = 0, upserts = 0, valueReads = 0;
  void Reset() { finds = upserts = valueReads = 0; }

  Child UpsertChild(const std::string& app, const Child& c) override {
    ++upserts;
    return s_.UpsertChild(app, c);
  }
  void ForEachChild(const std::function<void(const std::string&, const Child&)>& visit) override {
    s_.ForEachChild(visit);
  }
  std::optional<Child> FindChild(const std::string& app, const std::string& key) override {
    ++finds;
    return s_.FindChild(app, key);
  }
  std::optional<Child> RekeyChild(const std::string& app, const std::string& from,
                                  const std::string& to) override {
    return s_.RekeyChild(app, from, to);
  }
  void Seed(const std::string& app, int64_t count, uint32_t seed) override {
    s_.Seed(app, count, seed);
  }
  std::optional<std::string> Value(const std::string& name) override { return s_.Value(name); }
  void SetValue(const std::string& name, const std::string& value) override {
    s_.SetValue(name, value);
  }
  void DeleteValue(const std::string& name) override { s_.DeleteValue(name); }
  std::vector<std::pair<std::string, std::string>> Values() override {
    // Counts reads of the whole set of values, not the rows returned.
    ++valueReads;
    return s_.Values();
  }
  void PutAppEntry(const std::string& id, const std::string& j) override { s_.PutAppEntry(id, j); }
  bool DeleteAppEntry(const std::string& id) override { return s_.DeleteAppEntry(id); }
  std::vector<std::pair<std::string, std::string>> AppEntries() override { return s_.AppEntries(); }
  void PutPicture(const std::string& n, const std::string& t, const std::string& b) override {
    s_.PutPicture(n, t, b);
  }
  std::optional<std::pair<std::string, std::string>> Picture(const std::string& n) override {
    return s_.Picture(n);
  }
  void AddReport(ReportKind k, const std::vector<std::string>& v) override { s_.AddReport(k, v); }
  int AddAnalytics(const std::string& i, const std::vector<AnalyticsEvent>& e) override {
    return s_.AddAnalytics(i, e);
  }
  int64_t CountAnalytics(const std::string& i) override { return s_.CountAnalytics(i); }
  std::vector<ReportRow> Reports(ReportKind k, int limit) override { return s_.Reports(k, limit); }

 private:
  Store& s_;
};

// Each test runs a real backend over its own SQLite file. Requests reach the database through
// store_, which counts them; a test that wants to look at or change rows without touching the
// counts goes through sqlite_.
class ScoresAnswer : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id and the test's name keep tests that run at the same time from sharing a file.
    db_ = std::filesystem::temp_directory_path() /
          ("alefba-scores-" + std::to_string(::getpid()) + "-" +
           ::testing::UnitTest::GetInstance()->current_test_info()->name() + ".db");
    // A file left by an earlier run that was cut short would bring its rows into this test.
    Remove();
    sqlite_ = OpenSqliteStore(db_.string());
    store_ = std::make_unique<CountingStore>(*sqlite_);
    Start(std::chrono::hours(1));  // nothing expires during a test: what changes is what moved
  }
  void TearDown() override {
    // Users go before what they use: the backend works on the counting store, which refers to the
    // SQLite store. The files are removed last, once the database is closed.
    backend_.reset();
    store_.reset();
    sqlite_.reset();
    Remove();
  }
  void Remove() {
    // SQLite may keep the -wal and -shm files beside the database. Removing a file that does not
    // exist is no error here.
    for (const char* s : {"", "-wal", "-shm"}) std::filesystem::remove(db_.string() + s);
  }
  // Acts as a server restart: the ranking starts empty and the caches are new, so only what the
  // database holds carries over.
  void Start(std::chrono::milliseconds cacheFor) {
    // The old backend must go first, because the next line frees the ranking it was built on.
    backend_.reset();
    ranking_ = MakeMemoryRanking();
    backend_ = std::make_unique<Backend>(*store_, *ranking_, cacheFor);
    // Comes after the backend is built, so that calls made while it starts are not counted.
    store_->Reset();
  }
  Answer Send(const std::string& mobile, const std::string& name, const std::string& city,
              int64_t coins) {
    return backend_->Handle("/api/scores", {{"mobile", mobile},
                                            {"name", name},
                                            {"age", "5"},
                                            {"city", city},
                                            {"score", std::to_string(coins)},
                                            {"application_id", "7"}});
  }
  // The city is the same on every call, so a test that varies name or coins changes nothing else.
  // A wrong status is reported with the body before the parse, which throws if the body is not
  // JSON.
  json Board(const std::string& mobile, const std::string& name, int64_t coins) {
    Answer a = Send(mobile, name, "تهران", coins);
    EXPECT_EQ(a.status, 200) << a.body;
    return json::parse(a.body);
  }

  std::filesystem::path db_;
  std::unique_ptr<Store> sqlite_;
  std::unique_ptr<CountingStore> store_;
  std::unique_ptr<Ranking> ranking_;
  std::unique_ptr<Backend> backend_;
};

TEST_F(ScoresAnswer, AChildWhoSendsNothingNewCostsNoDatabaseCall) {
  Board("09120000001", "الف", 50);
  EXPECT_EQ(store_->upserts, 1);
  store_->Reset();
  for (int i = 0; i < 3; ++i) EXPECT_EQ(Board("09120000001", "الف", 50)["user"][0]["score"], "50");
  // Sending 0 against a stored 50 still answers 50 and writes nothing: fewer coins never lower the
  // score.
  EXPECT_EQ(Board("09120000001", "الف", 0)["user"][0]["score"], "50") << "a new device";
  EXPECT_EQ(store_->upserts + store_->finds + store_->valueReads, 0);

  // The cases build on each other: each starts from the row the one before left. The last sends 10
  // coins with a new city, so the city must be stored while the score stays at 60.
  struct Change {
    const char* what;
    std::string name, city;
    int64_t coins;
    const char* score;
  };
  const Change changes[] = {{"more coins", "الف", "تهران", 60, "60"},
                            {"another name", "الف ب", "تهران", 60, "60"},
                            {"another city", "الف ب", "کرج", 10, "60"}};
  for (const Change& c : changes) {
    store_->Reset();
    Answer a = Send("09120000001", c.name, c.city, c.coins);
    EXPECT_EQ(store_->upserts, 1) << c.what;
    EXPECT_EQ(json::parse(a.body)["user"][0]["score"], c.score) << c.what;
    // Read through sqlite_, so this look does not add to the counted finds.
    auto row = sqlite_->FindChild("7", "09120000001");
    ASSERT_TRUE(row) << c.what;
    EXPECT_EQ(row->name, c.name) << c.what;
    EXPECT_EQ(row->city, c.city) << c.what;
  }
  // A restarted server knows the stored profiles from the database it loaded.
  Start(std::chrono::hours(1));
  // Name, city and coins equal the stored row, so no write is due. The one call allowed is the
  // find that fills the top three, which has a single child here. Value reads are left out of the
  // sum because a new backend has yet to read them.
  Send("09120000001", "الف ب", "کرج", 60);
  EXPECT_EQ(store_->upserts + store_->finds, 1) << "the top's one row only";
  store_->Reset();
  Send("09120000001", "الف ب", "کرج", 60);
  EXPECT_EQ(store_->upserts + store_->finds + store_->valueReads, 0);
}

TEST_F(ScoresAnswer, TheCachedTopThreeFollowsEveryChangeToIt) {
  Board("09120000001", "الف", 50);
  Board("09120000002", "ب", 40);
  Board("09120000003", "پ", 30);
  // The coins are now 50, 40, 30 and 20, which leaves this child fourth, just below the board.
  Board("09120000004", "ت", 20);
  store_->Reset();
  // 21 coins are still fewer than the third place's 30, so the new name and score cannot alter the
  // board.
  Board("09120000004", "تتت", 21);  // not on the board: its top three is not read again
  EXPECT_EQ(store_->finds, 0);
  json top = Board("09120000002", "ببب", 40)["data"];
  EXPECT_EQ(top[1]["name"], "ببب") << "a new name of a child on the board shows at once";
  // 45 passes 40, so the board becomes 50, 45, 40 and the child with 30 drops off it.
  top = Board("09120000004", "تتت", 45)["data"];
  EXPECT_EQ(top[1]["name"], "تتت") << "a child who climbs onto the board shows at once";
  EXPECT_EQ(top[1]["score"], "45");
  EXPECT_EQ(top[2]["name"], "ببب");
  // With no mobile the request belongs to no child, yet its board must equal the one just sent,
  // field for field.
  EXPECT_EQ(Board("", "", 0)["data"], top) << "and to everyone else";
}

TEST_F(ScoresAnswer, AdminValuesAreReadOncePerPeriod) {
  Start(std::chrono::milliseconds(100));
  ASSERT_EQ(store_->valueReads, 0);
  Board("09120000001", "الف", 1);
  Board("09120000001", "الف", 1);
  // Both requests must fall within one 100 ms period for the count to stay at 1.
  EXPECT_EQ(store_->valueReads, 1);
  // Written past the backend, so nothing tells its cache; the new message can show only once the
  // period runs out, hence a sleep longer than 100 ms.
  sqlite_->SetValue("board_message", "تازه");
  std::this_thread::sleep_for(std::chrono::milliseconds(150));
  EXPECT_EQ(Board("09120000001", "الف", 1)["interData"][0]["message"], "تازه");
}

TEST_F(ScoresAnswer, BytesAreTheJsonLibrarysDumpOfTheSameAnswer) {
  // A newline, quotes, a backslash and a control character each need escaping in JSON.
  sqlite_->SetValue("board_message", "line\none \"quoted\" \\ \x01");
  sqlite_->SetValue("board_image_url", "http://127.0.0.1/media/a?b=1&c=2");
  // Stored as text but answered as the number 24, just as the "1" below is answered as true.
  sqlite_->SetValue("board_message_font", "24");
  sqlite_->SetValue("board_show_image", "1");
  sqlite_->SetValue("board_date", "1403-07-15");
  // Rows written by older servers or by hand may hold anything.
  sqlite_->UpsertChild("7",
                       Child{"09120000009", "bad \xc3\x28 \xed\xa0\x80", "\t", "\"c\"", 90, ""});
  // Started after the rows are written, so the new backend ranks the 90-coin child it finds in the
  // database.
  Start(std::chrono::milliseconds(0));
  Board("09120000001", "علی", 50);
  Board("09120000002", "ب", 70);
  auto row = [](const std::string& name, const std::string& age, const std::string& city,
                int64_t coins) {
    return json{{"name", name}, {"age", age}, {"city", city}, {"score", std::to_string(coins)}};
  };
  // The place goes out twice, as text in id and as a number in num. The row is taken by value, so
  // the caller's copy stays without them.
  auto placed = [&](json r, int place) {
    r["id"] = std::to_string(place);
    r["num"] = place;
    return r;
  };
  // The library sorts object keys, so the order they are written in here does not matter. The dump
  // is compact, leaves Persian letters unescaped and replaces invalid UTF-8 instead of throwing.
  auto expected = [&](const std::string& rank, json user) {
    json message = {{"status", "200"},      {"mySelf", rank},
                    {"showBox", false},     {"message", "line\none \"quoted\" \\ \x01"},
                    {"date", "1403-07-15"}, {"messageFont", 24},
                    {"showImageBox", true}, {"ImageUrl", "http://127.0.0.1/media/a?b=1&c=2"}};
    // Others see the first word of a name.
    json top = {placed(row("bad", "\t", "\"c\"", 90), 1), placed(row("ب", "5", "تهران", 70), 2),
                placed(row("علی", "5", "تهران", 50), 3)};
    return json{{"status", "200"}, {"interData", json::array({message})},
                {"user", user},    {"name", "scores"},
                {"data", top},     {"id", "top"}}
        .dump(-1, ' ', false, json::error_handler_t::replace);
  };
  // 10 coins are sent against a stored 50, so the answer keeps 50 and ranks the child third,
  // behind 90 and 70.
  EXPECT_EQ(Send("09120000001", "علی", "تهران", 10).body,
            expected("3", json::array({row("علی", "5", "تهران", 50)})));
  // Without a child the rank is "0" and the user list is empty, but the board is the same.
  EXPECT_EQ(backend_->Handle("/api/scores", {{"application_id", "7"}}).body,
            expected("0", json::array()));
}

// An analytics batch's numbers are stored as they were sent or refused: a time of 2^64 - 1 once
// came back as -1.
TEST_F(ScoresAnswer, AnAnalyticsNumberTheDatabaseCannotHoldIsRefused) {
  // The limit is 2^63 - 1, the largest signed 64-bit number: 9223372036854775807 is accepted as a
  // time, while larger or negative times get 400. The last case puts the oversized number in seq
  // instead.
  struct Case {
    const char* what;
    const char* event;
    int status;
  } cases[] = {
      {"a time in milliseconds", R"({"seq": 1, "name": "a", "at": 1767225600000})", 200},
      {"the largest signed time", R"({"seq": 2, "name": "a", "at": 9223372036854775807})", 200},
      {"an unsigned time past it", R"({"seq": 3, "name": "a", "at": 18446744073709551615})", 400},
      {"a time before 1970", R"({"seq": 4, "name": "a", "at": -1})", 400},
      {"a sequence past it", R"({"seq": 18446744073709551615, "name": "a"})", 400},
  };
  for (const Case& c : cases) {
    // Each batch carries a single event, so the status speaks for that event alone.
    std::string batch = std::string(R"({"install": "SN1", "events": [)") + c.event + "]}";
    EXPECT_EQ(backend_->HandlePost("/analytics/batch", batch).status, c.status) << c.what;
  }
}

}  // namespace
}  // namespace alefba::server
