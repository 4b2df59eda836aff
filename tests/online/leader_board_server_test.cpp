// The leaderboard over real sockets: siblings on one phone against alefba-server itself, and
// the board's frames while a server trickles its answer.
#include <gtest/gtest.h>
#include <httplib.h>

#include <chrono>
#include <nlohmann/json.hpp>
#include <thread>

#include "engine/text/text.h"
#include "platform/child_stores.h"
#include "platform/web_client.h"
#include "tests/support/game_fixture.h"
#include "tests/support/local_http_server.h"
#include "tests/support/reference_server.h"

namespace alefba {
namespace {

using test_support::GameFixture;
using test_support::LocalHttpServer;
using test_support::ReferenceServer;
using test_support::TempContent;
namespace fs = std::filesystem;

// The menu's data-only board: it sends the profile and coins and applies the server's coins.
const char* kDataOnlyBoard = R"({"objects": [
  {"name": "Canvas", "components": [{"type": "Canvas"}], "children": [
    {"name": "Coins", "components": [{"type": "Text", "text": ""}]}]},
  {"name": "B", "components": [{"type": "leaderBoardManager", "applicationID": "7", "justSetData": true,
                                "scoreUI": "Canvas/Coins"}]}]})";

// Each visit starts a new game on the same child stores and the same server, the way a phone is
// closed and opened again. What one child gets back therefore comes from its own store or from the
// server's rows, not from a game still in memory.
class SiblingsOnARealServer : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(server.Ok());
    // mkdtemp writes the final name over the X's, so it needs a string it may change, hence data()
    // on a local copy.
    std::string pattern = (fs::temp_directory_path() / "alefba-siblings-XXXXXX").string();
    dir = mkdtemp(pattern.data());
    content.WriteScene("board", kDataOnlyBoard);
  }
  // Runs after the test body, whose local stores are gone by then, so the settings database is no
  // longer held open when its directory goes.
  void TearDown() override { fs::remove_all(dir); }

  // One visit of the menu's board by the child playing; the coins the device holds afterwards.
  int Visit(ChildStores* stores, int child, int coinsBefore) {
    // -1 is a coin count no test expects, so a failed switch or start shows up in the caller's
    // comparison.
    if (!stores->Switch(child)) return -1;
    // Has to follow Switch, so that the coins land in this child's store and not in the one active
    // before.
    stores->SetInt("coins", coinsBefore);
    GameFixture game(content.Dir(), nullptr, web.get());
    game.engine->GetServices().prefs = stores;  // the test keeps the stores across visits
    game.engine->GetServices().settings["account_host"] = server.BaseUrl();
    if (!game.Start("board")) return -1;
    auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // The board logs a line with this prefix once the server's answer is in. If none comes within
    // ten seconds the loop ends and the coins are returned as they stand.
    auto answered = [&] {
      for (const auto& e : game.EventsOf("log"))
        if (e.text.rfind("scores answer:", 0) == 0) return true;
      return false;
    };
    while (std::chrono::steady_clock::now() < end && !answered()) {
      game.Frame();
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return stores->GetInt("coins");
  }
  nlohmann::json Top() {
    // The server's port isn't fixed, so it is read from the text after the last colon of the base
    // address.
    httplib::Client c("127.0.0.1",
                      std::stoi(server.BaseUrl().substr(server.BaseUrl().rfind(':') + 1)));
    auto res = c.Get("/api/scores?application_id=7");
    // Without a response this is a null value of size 0, which the size check in the test reports
    // instead of a crash.
    return res ? nlohmann::json::parse(res->body)["data"] : nlohmann::json();
  }

  ReferenceServer server;
  std::unique_ptr<WebClient> web = MakeCurlWebClient();
  TempContent content;
  fs::path dir;
};

TEST_F(SiblingsOnARealServer, KeepRowsOfTheirOwnAndTheFirstChildKeepsTheRowItHadBefore) {
  const std::string phone = "09121234567";
  {
    // An older game (no install, no child number) left a row under the phone with 70 coins.
    httplib::Client c("127.0.0.1",
                      std::stoi(server.BaseUrl().substr(server.BaseUrl().rfind(':') + 1)));
    auto res =
        c.Get("/api/scores?mobile=" + phone + "&name=a&age=5&city=b&score=70&application_id=7");
    ASSERT_TRUE(res);
    ASSERT_EQ(res->status, 200);
  }
  auto stores = std::make_unique<ChildStores>(OpenPreferenceStore(dir / "settings.db", nullptr),
                                              dir, nullptr);
  // Written before Add(), while the first child is the only one; the name and city here are the
  // first child's.
  stores->SetString("m_sarial", "SNdevice1");
  stores->SetString("phoneNumber", phone);  // the parent's, shared by both children
  stores->SetString("childName", "سارا");
  stores->SetString("city", "شیراز");
  ASSERT_EQ(stores->Add(), 2);
  // Add() alone doesn't make the new child the active one, so without this the second name would
  // overwrite the first.
  ASSERT_TRUE(stores->Switch(2));
  stores->SetString("childName", "علی");
  stores->SetString("city", "شیراز");

  // The old row holds 70 and the device 40, so the higher 70 comes back. This visit must claim the
  // row for the first child, or the sibling could take it over next.
  EXPECT_EQ(Visit(stores.get(), 1, 40), 70) << "the first child takes over the phone's row";
  EXPECT_EQ(Visit(stores.get(), 2, 15), 15) << "the sibling gets a row of its own";
  // Now the device is ahead, 75 against 70, so its coins stay and the row goes up.
  EXPECT_EQ(Visit(stores.get(), 1, 75), 75);
  // The store was set to 0, so 15 can only have come from the server. If the two shared a row, the
  // 75 from the visit before would come back here.
  EXPECT_EQ(Visit(stores.get(), 2, 0), 15) << "a sibling's coins are not the first child's";
  nlohmann::json top = Top();
  // Two rows, not three: the old row was taken over rather than left beside a new one. They come
  // with the highest score first, and the scores are text.
  ASSERT_EQ(top.size(), 2u) << top.dump();
  EXPECT_EQ(top[0]["name"], "سارا");
  EXPECT_EQ(top[0]["score"], "75");
  EXPECT_EQ(top[1]["name"], "علی");
  EXPECT_EQ(top[1]["score"], "15");
}

// Wall time of each frame while the board's answer trickles in over seconds. The engine's clock
// is simulated in headless runs, so the frame is timed around the engine step itself.
TEST(LeaderBoardFrames, NoFrameHoldsOver50MsWhileTheServerTricklesItsAnswer) {
  const std::string answer = R"({"status": "200",
    "interData": [{"status": "200", "mySelf": "4", "showBox": false, "message": "آفرین", "date": "1402-07-15",
                   "messageFont": 30, "showImageBox": false, "ImageUrl": ""}],
    "user": [{"name": "سارا", "age": "5", "city": "شیراز", "score": "120"}],
    "data": [{"num": 1, "name": "علی", "age": "6", "city": "تهران", "score": "300"}]})";
  LocalHttpServer server;
  ASSERT_TRUE(server.Ok());
  // The answer goes out in pieces of 16 with 100 ms between them. To last beyond the 2 s checked
  // below it needs more than 20 pieces, about 320 bytes, so a much shorter text would break that
  // check.
  server.Trickle("/api/scores", 200, answer, 16, std::chrono::milliseconds(100));
  auto web = MakeCurlWebClient();
  for (const char* scene : {"leader board", "menu"}) {
    SCOPED_TRACE(scene);
    GameFixture game(GameFixture::GameContentDir(), MakeMemoryPreferenceStore(), web.get());
    game.engine->GetServices().settings["account_host"] = server.BaseUrl();
    game.prefs->SetString("phoneNumber", "09120000001");
    game.prefs->SetString("city", "شیراز");
    // Starts away from the 120 in the answer's "user" entry; reaching 120 is how the loop below
    // knows the answer was applied.
    game.prefs->SetInt("coins", 40);
    ASSERT_TRUE(game.Start(scene));
    using Clock = std::chrono::steady_clock;
    auto started = Clock::now();
    double longest = 0;
    int frames = 0;
    // Twenty seconds is well beyond what the trickle needs; it only stops the loop if the answer
    // never gets applied.
    while (game.prefs->GetInt("coins") != 120 &&
           Clock::now() - started < std::chrono::seconds(20)) {
      // The clock is read right around Frame(), so the sleep further down isn't counted as frame
      // time.
      auto before = Clock::now();
      game.Frame();
      longest = std::max(longest,
                         std::chrono::duration<double, std::milli>(Clock::now() - before).count());
      ++frames;
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    double took = std::chrono::duration<double>(Clock::now() - started).count();
    EXPECT_EQ(game.prefs->GetInt("coins"), 120) << "the answer arrived whole and was applied";
    // Without a slow answer the limit on the longest frame would prove nothing, as there would
    // have been little to wait for.
    EXPECT_GT(took, 2.0) << "the answer came a few bytes at a time over seconds";
    // A board that waited for the answer inside one frame would get through the same seconds with
    // very few frames.
    EXPECT_GT(frames, 100);
    EXPECT_LT(longest, 50.0) << "a frame waited on the network";
    // Written to the test report under one name per scene, because a second value under the same
    // name would replace the first.
    RecordProperty(
        std::string(scene) == "menu" ? "longest_menu_frame_ms" : "longest_board_frame_ms",
        int(longest));
  }
}

}  // namespace
}  // namespace alefba
