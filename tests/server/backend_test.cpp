// The reference backend's endpoints on a fresh SQLite file, without a socket.
#include "server/backend.h"

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <unistd.h>

#include <ctime>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "server/admin.h"

namespace alefba::server {
namespace {

using nlohmann::json;

// Calls Backend::Handle with a path and a query and checks the status, type and body of the
// answer. For each test SetUp builds a new SQLite store, a ranking in memory and a backend on top
// of both. Admin changes the same store through the admin commands, so a test can set a value and
// then read it from an endpoint. Scores reports a child's coins and returns the parsed reply with
// rank and top list. The tests after the class open an older database file and check Persian
// dates.
class BackendTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process number and test name keep tests that run at the same time in separate folders. A
    // folder left by an earlier run is removed first, so the database starts empty.
    dir_ = std::filesystem::temp_directory_path() /
           ("alefba-backend-" + std::to_string(::getpid()) + "-" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_);
    store_ = OpenSqliteStore((dir_ / "db").string());
    ranking_ = MakeMemoryRanking();
    backend_ = std::make_unique<Backend>(*store_, *ranking_, std::chrono::milliseconds(0));
  }
  // The store is still open at this point, because the members are destroyed after TearDown. This
  // relies on the system letting open files be removed, as Linux does.
  void TearDown() override { std::filesystem::remove_all(dir_); }

  // Returns the command's exit code, 0 when done and 2 when refused in these tests. Both output
  // streams are kept together in adminOut_, to be searched or shown on failure.
  int Admin(std::vector<std::string> words) {
    std::ostringstream out, err;
    int rc = RunAdmin(*store_, words, out, err);
    adminOut_ = out.str() + err.str();
    return rc;
  }
  Answer Get(const std::string& path, Query q = {}) { return backend_->Handle(path, q); }
  // Sends no client_id and no child number, so the row is keyed by the phone number. The status
  // uses EXPECT because ASSERT cannot be used in a function that returns a value.
  json Scores(const std::string& mobile, const std::string& name, int64_t coins,
              const std::string& app = "7") {
    Answer a = Get("/api/scores", {{"mobile", mobile},
                                   {"name", name},
                                   {"age", "5"},
                                   {"city", "تهران"},
                                   {"score", std::to_string(coins)},
                                   {"application_id", app}});
    EXPECT_EQ(a.status, 200) << a.body;
    return json::parse(a.body);
  }

  std::filesystem::path dir_;
  // The backend is built on *store_ and *ranking_ and is declared after both. Members are
  // destroyed in reverse order, so it goes first.
  std::unique_ptr<Store> store_;
  std::unique_ptr<Ranking> ranking_;
  std::unique_ptr<Backend> backend_;
  std::string adminOut_;
};

TEST_F(BackendTest, StartupConfigurationCarriesTheAdminsEntriesAndRecordsTheStart) {
  ASSERT_EQ(
      Admin({"app", "set", "7", "app_status=4", "link_telegram=https://t.me/x", "gift_text=هدیه"}),
      0);
  ASSERT_EQ(Admin({"app", "set", "7", "show_gift=1"}), 0);  // merges into the entry
  Answer a = Get("/service/account/init", {{"client_id", "SNabc"},
                                           {"application_id", "7"},
                                           {"device", "Linux x86_64"},
                                           {"currect_app_version", "1.0"},
                                           {"market_id", "2"}});
  ASSERT_EQ(a.status, 200);
  json j = json::parse(a.body);
  EXPECT_EQ(j["interData"][0]["status"], "200");
  ASSERT_EQ(j["applicationsData"].size(), 1u);
  EXPECT_EQ(j["applicationsData"][0]["id"], "7");
  // Still there after the second `app set`, which named only show_gift.
  EXPECT_EQ(j["applicationsData"][0]["app_status"], "4");
  EXPECT_EQ(j["applicationsData"][0]["show_gift"], "1");
  EXPECT_EQ(j["applicationsData"][0]["gift_text"], "هدیه");
  auto rows = store_->Reports(ReportKind::Registration, 10);
  ASSERT_EQ(rows.size(), 1u);
  // The values are stored in a fixed order: client, application, device, game version and market.
  EXPECT_EQ(rows[0].values, (std::vector<std::string>{"SNabc", "7", "Linux x86_64", "1.0", "2"}));

  ASSERT_EQ(Admin({"set", "registration_status", "500"}), 0);
  // The set status travels inside the JSON body. The call has no parameters at all and must still
  // be answered.
  EXPECT_EQ(json::parse(Get("/service/account/init").body)["interData"][0]["status"], "500");
}

TEST_F(BackendTest, RankTopThreeAndCoinsThatNeverGoDown) {
  Scores("09120000001", "الف", 50);
  Scores("09120000002", "ب", 80);
  Scores("09120000003", "پ", 20);
  // With 50, 80 and 20 already stored, 60 coins rank second. The list holds three rows, so the
  // child with 20 drops out of it.
  json j = Scores("09120000004", "ت", 60);
  EXPECT_EQ(j["interData"][0]["mySelf"], "2");
  ASSERT_EQ(j["data"].size(), 3u);
  EXPECT_EQ(j["data"][0]["num"], 1);
  EXPECT_EQ(j["data"][0]["name"], "ب");
  EXPECT_EQ(j["data"][0]["score"], "80");
  EXPECT_EQ(j["data"][1]["name"], "ت");
  EXPECT_EQ(j["data"][2]["name"], "الف");
  // The same child from a fresh device (0 coins) is brought up to the server's figure.
  j = Scores("09120000004", "ت", 0);
  // The device sent 0 but the stored 60 is answered, so the larger figure wins and the rank does
  // not change.
  EXPECT_EQ(j["user"][0]["score"], "60");
  EXPECT_EQ(j["interData"][0]["mySelf"], "2");
  // More coins move the child up; ties go to who got there first.
  j = Scores("09120000003", "پ", 80);
  EXPECT_EQ(j["interData"][0]["mySelf"], "2");
  // Applications rank apart.
  EXPECT_EQ(Scores("09120000009", "ث", 1, "8")["interData"][0]["mySelf"], "1");
}

TEST_F(BackendTest, AChildWithoutAPhoneNumberGetsNoRowAndChangesNothing) {
  Scores("09120000001", "الف", 50);
  // The 999 coins would lead the list if they were stored. The reply still carries the top list,
  // with rank "0" and no user row.
  json j = Scores("", "ب", 999);
  EXPECT_TRUE(j["user"].empty());
  EXPECT_EQ(j["interData"][0]["mySelf"], "0");
  EXPECT_EQ(j["data"].size(), 1u);
  EXPECT_EQ(j["data"][0]["score"], "50");
}

TEST_F(BackendTest, SiblingsOnOnePhoneRankApartAndTheFirstChildTakesOverThePhonesRow) {
  const std::string phone = "09121234567";
  // Reports one child of an install and returns the coins the server answers. Such rows are keyed
  // by install and child number, as in "SNa#1", with the phone kept beside them.
  auto child = [&](const std::string& install, const std::string& n, const std::string& name,
                   int64_t coins) {
    Answer a = Get("/api/scores", {{"mobile", phone},
                                   {"name", name},
                                   {"age", "5"},
                                   {"city", "تهران"},
                                   {"score", std::to_string(coins)},
                                   {"application_id", "7"},
                                   {"client_id", install},
                                   {"child", n}});
    EXPECT_EQ(a.status, 200) << a.body;
    return json::parse(a.body)["user"][0]["score"].get<std::string>();
  };
  Scores(phone, "سارا", 70);  // an older game's row, keyed by the phone
  EXPECT_EQ(child("SNa", "2", "علی", 15), "15") << "a second child never takes the phone's row";
  EXPECT_TRUE(store_->FindChild("7", phone));
  // Child 1 sends 40 but takes over the phone's row with its 70 coins. The row moves to the key
  // "SNa#1", so nothing is left under the phone itself.
  EXPECT_EQ(child("SNa", "1", "سارا", 40), "70") << "the first child keeps the coins it had";
  EXPECT_FALSE(store_->FindChild("7", phone));
  auto first = store_->FindChild("7", "SNa#1");
  ASSERT_TRUE(first);
  EXPECT_EQ(first->phone, phone);
  EXPECT_EQ(child("SNa", "2", "علی", 0), "15");
  EXPECT_EQ(child("SNa", "1", "سارا", 90), "90");
  EXPECT_EQ(child("SNb", "1", "مریم", 5), "5") << "the phone's row went to one install only";
  // A report without a phone number stores nothing, which makes it a way to read the top list
  // without changing it.
  json top = Scores("", "", 0)["data"];
  ASSERT_EQ(top.size(), 3u);
  EXPECT_EQ(top[0]["name"], "سارا");
  EXPECT_EQ(top[1]["name"], "علی");
  EXPECT_EQ(top[2]["name"], "مریم");
  // A second backend on the same store fills its own empty ranking. The rows hold 90, 15 and 5
  // coins, so "SNa#2" is second, and the moved phone key has rank 0, meaning not ranked.
  auto ranking = MakeMemoryRanking();
  Backend again(*store_, *ranking, std::chrono::milliseconds(0));
  EXPECT_EQ(ranking->Rank("7", "SNa#2"), 2);
  EXPECT_EQ(ranking->Rank("7", phone), 0);

  for (const char* bad : {"0", "x", "100", "1e2", "-1"}) {
    Answer a =
        Get("/api/scores",
            {{"mobile", phone}, {"application_id", "7"}, {"client_id", "SNa"}, {"child", bad}});
    EXPECT_EQ(a.status, 400) << bad;
  }
}

TEST_F(BackendTest, MalformedQueriesAreRefusedWithoutTouchingTheData) {
  struct Case {
    const char* name;
    Query q;
  };
  // One byte over the limit of 256.
  std::string longName(257, 'x');
  // Each query breaks one rule and is otherwise acceptable; a missing phone number alone would not
  // be refused. Keep it so, or a case could pass for another reason than its name says.
  const Case cases[] = {
      {"no application", {{"mobile", "09120000001"}, {"score", "1"}}},
      {"application not digits", {{"application_id", "7; DROP TABLE children"}}},
      {"negative score", {{"application_id", "7"}, {"score", "-5"}}},
      {"huge score", {{"application_id", "7"}, {"score", "1e99"}}},
      {"score too long", {{"application_id", "7"}, {"score", "12345678901"}}},
      {"not a mobile number", {{"application_id", "7"}, {"mobile", "12345"}}},
      {"name over 256 bytes",
       {{"application_id", "7"}, {"mobile", "09120000001"}, {"name", longName}}},
      {"control characters",
       {{"application_id", "7"}, {"mobile", "09120000001"}, {"name", "a\nb"}}},
      {"invalid UTF-8", {{"application_id", "7"}, {"mobile", "09120000001"}, {"city", "\xff\xfe"}}},
  };
  for (const Case& c : cases) EXPECT_EQ(Get("/api/scores", c.q).status, 400) << c.name;
  int children = 0;
  // Counts the rows in the store itself, since a refused request must not leave a child behind.
  store_->ForEachChild([&](const std::string&, const Child&) { ++children; });
  EXPECT_EQ(children, 0);
  EXPECT_EQ(Get("/no/such/thing").status, 404);
}

TEST_F(BackendTest, TextEndpointsAnswerWhatTheAdminSetAndNothingBefore) {
  const std::pair<const char*, const char*> endpoints[] = {
      {"/service/forceUpdate.php", "version"},   {"/service/linkforce.php", "update_link"},
      {"/service/forcetext.php", "update_text"}, {"/service/Gift.php", "gift"},
      {"/service/GiftLink.php", "gift_link"},    {"/service/GiftText.php", "gift_text"},
      {"/zarvesh/cliptime.php", "clip_time"}};
  for (auto& [path, name] : endpoints) {
    EXPECT_EQ(Get(path).status, 404) << path;
    // These three names get a number and the others get Persian text. The admin command refuses a
    // version that is not a number.
    std::string value = std::string(name) == "version" || std::string(name) == "gift" ||
                                std::string(name) == "clip_time"
                            ? "2.5"
                            : "متن " + std::string(name);
    ASSERT_EQ(Admin({"set", name, value}), 0) << adminOut_;
    Answer a = Get(path);
    EXPECT_EQ(a.status, 200);
    EXPECT_EQ(a.body, value) << path;
  }
  ASSERT_EQ(Admin({"text", "hello", "سلام {0}"}), 0);
  // The placeholder comes back as it was stored; the server does not fill it.
  EXPECT_EQ(Get("/texts/hello").body, "سلام {0}");
  EXPECT_EQ(Get("/texts/other").status, 404);
}

TEST_F(BackendTest, AdminRefusesValuesThatDoNotFit) {
  struct Case {
    std::vector<std::string> words;
  };
  // "nan" and "1e999" can pass a plain number parser but are not finite, so they test more than
  // "two" does. The last case is a command without any words.
  const Case cases[] = {{{"set", "version", "two"}},
                        {{"set", "version", "nan"}},
                        {{"set", "clip_time", "1e999"}},
                        {{"set", "board_show_box", "yes"}},
                        {{"set", "no_such_value", "1"}},
                        {{"app", "set", "7", "colour=red"}},
                        {{"app", "set", "7", "app_status"}},
                        {{"text", "a/b", "x"}},
                        {{"reports", "everything"}},
                        {{"seed", "7", "-1"}},
                        {{}}};
  // The message must not read words[0] of the empty command.
  for (const Case& c : cases) EXPECT_EQ(Admin(c.words), 2) << (c.words.empty() ? "" : c.words[0]);
  // A refused command stores nothing, not even the application entry it named.
  EXPECT_TRUE(store_->Values().empty());
  EXPECT_TRUE(store_->AppEntries().empty());
}

TEST_F(BackendTest, ReportsAreStoredAndListedNewestFirst) {
  EXPECT_EQ(
      Get("/service/addPhone.php",
          {{"clientid", "SN1"}, {"mobile", "09120000001"}, {"device", "d"}, {"where", "install"}})
          .body,
      "ok");
  Get("/service/addresult.php", {{"clientid", "SN1"}, {"result", "40"}, {"phone", ""}});
  Get("/service/addresult.php", {{"clientid", "SN1"}, {"result", "55"}, {"phone", ""}});
  ASSERT_EQ(Admin({"reports", "results"}), 0);
  // The values are searched with their quotes so that they match whole fields. 55 was sent last
  // and must be printed first.
  EXPECT_LT(adminOut_.find("\"55\""), adminOut_.find("\"40\""));
  // The third word limits how many rows are listed.
  ASSERT_EQ(Admin({"reports", "installs", "1"}), 0);
  EXPECT_NE(adminOut_.find("\"install\""), std::string::npos);
}

TEST_F(BackendTest, LeaderboardMessageAndInAppMessage) {
  ASSERT_EQ(Admin({"set", "board_message", "آفرین"}), 0);
  ASSERT_EQ(Admin({"set", "board_date", "1403-07-15"}), 0);
  ASSERT_EQ(Admin({"set", "board_message_font", "24"}), 0);
  ASSERT_EQ(Admin({"set", "board_show_box", "1"}), 0);
  json m = Scores("09120000001", "الف", 5)["interData"][0];
  EXPECT_EQ(m["message"], "آفرین");
  EXPECT_EQ(m["date"], "1403-07-15");
  // The admin stores text, but the reply turns it into the type the field needs: "24" becomes a
  // number and "1" becomes true. The image box was never set and is false.
  EXPECT_EQ(m["messageFont"], 24);
  EXPECT_EQ(m["showBox"], true);
  EXPECT_EQ(m["showImageBox"], false);

  // The endpoint has no answer until a message is set; then the text and its time come back
  // together.
  EXPECT_EQ(Get("/messages.json").status, 404);
  ASSERT_EQ(Admin({"set", "inapp_message", "پیام"}), 0);
  ASSERT_EQ(Admin({"set", "inapp_time", "3"}), 0);
  json im = json::parse(Get("/messages.json").body)["interData"][0];
  EXPECT_EQ(im["status"], "200");
  EXPECT_EQ(im["inappmessage"], "پیام");
  EXPECT_EQ(im["inappmessageTime"], 3);
}

TEST_F(BackendTest, PicturesAreServedWithTheirType) {
  auto file = dir_ / "p.png";
  { std::ofstream(file) << "\x89PNG fake"; }
  // The stream that wrote the file was a temporary and is closed by now, so the command reads the
  // complete content.
  ASSERT_EQ(Admin({"picture", "star", file.string()}), 0) << adminOut_;
  Answer a = Get("/media/star");
  EXPECT_EQ(a.status, 200);
  EXPECT_EQ(a.contentType, "image/png");
  EXPECT_EQ(a.body, "\x89PNG fake");
  EXPECT_EQ(Get("/media/none").status, 404);
  EXPECT_EQ(Admin({"picture", "x", (dir_ / "p.exe").string()}), 2);
}

TEST_F(BackendTest, RankingIsRebuiltFromTheDatabaseAtStart) {
  Scores("09120000001", "الف", 50);
  Scores("09120000002", "ب", 80);
  // The new ranking is empty, so the ranks below can only come from the rows that the Backend
  // constructor reads from the store.
  auto ranking = MakeMemoryRanking();
  Backend again(*store_, *ranking, std::chrono::milliseconds(0));
  EXPECT_EQ(ranking->Rank("7", "09120000001"), 2);
  EXPECT_EQ(ranking->Rank("7", "09120000002"), 1);
}

TEST(SqliteStore, AFileFromBeforeThePhoneColumnOpensWithItsRows) {
  auto file =
      std::filesystem::temp_directory_path() / ("alefba-old-" + std::to_string(::getpid()) + ".db");
  std::filesystem::remove(file);
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
  // This table has no phone column and uses the phone number as the key. Opening it must add the
  // column without losing the row.
  ASSERT_EQ(sqlite3_exec(
                db,
                "CREATE TABLE children (app TEXT NOT NULL, mobile TEXT NOT NULL, name TEXT NOT "
                "NULL, age TEXT "
                "NOT NULL, city TEXT NOT NULL, coins INTEGER NOT NULL, PRIMARY KEY (app, mobile));"
                "INSERT INTO children VALUES ('7', '09121234567', 'a', '5', 'b', 33);",
                nullptr, nullptr, nullptr),
            SQLITE_OK);
  sqlite3_close(db);
  {
    auto store = OpenSqliteStore(file.string());
    auto row = store->FindChild("7", "09121234567");
    ASSERT_TRUE(row);
    EXPECT_EQ(row->coins, 33);
    // The added column starts empty for old rows. The number is still only in the key.
    EXPECT_EQ(row->phone, "");
    // Moving the row copies the old key into `phone`, so the number is not lost. The second move
    // finds no row under the old key and returns nothing.
    auto moved = store->RekeyChild("7", "09121234567", "SNa#1");
    ASSERT_TRUE(moved);
    EXPECT_EQ(moved->phone, "09121234567");
    EXPECT_FALSE(store->RekeyChild("7", "09121234567", "SNb#1"));
  }
  // The first store was closed at the end of its block. This opening meets a file that already has
  // the column and must not try to add it again.
  OpenSqliteStore(file.string());  // and again, with the column there
  // SQLite can leave "-wal" and "-shm" files beside the database, so they are removed with it.
  for (const char* s : {"", "-wal", "-shm"}) std::filesystem::remove(file.string() + s);
}

TEST(PersianDate, KnownDays) {
  struct Case {
    int y, m, d;
    const char* jalali;
  };
  // The Persian year begins around 20 or 21 March. 1403 is a leap year: 20 March 2025 is still 30
  // Esfand, 1403-12-30, and the new year starts a day later.
  const Case cases[] = {{2024, 3, 20, "1403-01-01"}, {2026, 12, 23, "1405-10-02"},
                        {2023, 10, 7, "1402-07-15"}, {2025, 3, 20, "1403-12-30"},
                        {2025, 3, 21, "1404-01-01"}, {2000, 1, 1, "1378-10-11"}};
  for (const Case& c : cases)
    EXPECT_EQ(Backend::PersianDate(c.y, c.m, c.d), c.jalali) << c.y << "-" << c.m << "-" << c.d;
}

TEST(PersianDate, IsTheDayItIsInTehran) {
  struct Case {
    int y, m, d, hh, mm, ss;  // UTC
    const char* jalali;
  };
  // Tehran is UTC+03:30 all year: its day starts at 20:30 UTC the day before.
  const Case cases[] = {
      {2026, 3, 20, 20, 29, 59, "1404-12-29"}, {2026, 3, 20, 20, 30, 0, "1405-01-01"},
      {2027, 1, 4, 20, 29, 59, "1405-10-14"},  {2027, 1, 4, 20, 30, 0, "1405-10-15"},
      {2027, 1, 4, 23, 59, 0, "1405-10-15"},   {2026, 7, 1, 0, 0, 0, "1405-04-10"},
      {2026, 6, 30, 20, 30, 0, "1405-04-10"},
  };
  // On 20 March 2026, 20:29:59 UTC is 23:59:59 in Tehran, the last second of 1404. One second
  // later both the day and the year change.
  for (const Case& c : cases) {
    std::tm t{};
    // std::tm counts years from 1900 and months from 0.
    t.tm_year = c.y - 1900;
    t.tm_mon = c.m - 1;
    t.tm_mday = c.d;
    t.tm_hour = c.hh;
    t.tm_min = c.mm;
    t.tm_sec = c.ss;
    // timegm reads the fields as UTC whatever the machine's time zone is. mktime would use local
    // time and make the result depend on where the test runs.
    EXPECT_EQ(Backend::TehranDate(timegm(&t)), c.jalali)
        << c.y << "-" << c.m << "-" << c.d << " " << c.hh << ":" << c.mm << ":" << c.ss << " UTC";
  }
}

}  // namespace
}  // namespace alefba::server
