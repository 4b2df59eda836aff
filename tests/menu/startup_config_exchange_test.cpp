// The start-up configuration exchange over a real socket: which answers are judged, and where
// the answer is decoded.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "platform/json_record.h"
#include "platform/web_client.h"
#include "tests/support/game_fixture.h"
#include "tests/support/local_http_server.h"
#include "tests/support/param_name.h"

namespace alefba {
namespace {

using test_support::GameFixture;
using test_support::LocalHttpServer;
using test_support::TempContent;

// The id 7 here is the one Answer() gives its last entry. UpdateBox starts inactive, so finding it
// active means the answer was applied.
constexpr const char* kManagerScene = R"({"objects": [
  {"name": "manager", "components": [
    {"type": "MainAppController", "application_id": 7, "mystore": "Bazar", "mainMenuName": "menu",
     "boxUpdate": "UpdateBox"},
    {"type": "AppCatalog", "mylinkGoogle": ["g"], "myLinkBazar": ["b"], "MylinkMyket": ["m"]}]},
  {"name": "UpdateBox", "active": false}
]})";

// Builds an answer in which only the last entry is ours. Answer(8000, "4") has 7999 entries with
// id "3" and then one with id "7", so the search has to go through the whole list; Answer(1, "4")
// holds just ours.
std::string Answer(int entries, const std::string& appStatus) {
  std::string apps;
  for (int i = 0; i < entries; ++i) {
    apps += std::string(i ? "," : "") + R"({"id": ")" + (i + 1 == entries ? "7" : "3") +
            R"(", "app_status": ")" + appStatus + R"(", "link_insta": "https://insta.test/a"})";
  }
  return R"({"interData": [{"status": "200"}], "applicationsData": [)" + apps + "]}";
}

// Runs the real web client against a server on this machine. Each test sets the route first and
// then starts "main", since the request goes out by itself once the scene runs.
class StartupConfigExchangeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(server.Ok());
    content.WriteScene("main", kManagerScene);
    // An empty scene under the name given in mainMenuName, so the controller has a menu to go to.
    content.WriteScene("menu", R"({"objects": []})");
    game = std::make_unique<GameFixture>(content.Dir(), MakeMemoryPreferenceStore(), web.get());
    // Must be set before Start, or the request wouldn't go to the local server.
    game->engine->GetServices().settings["account_host"] = server.BaseUrl();
    // A level unlike the 4 the answers carry, so an untouched value can be told from an applied
    // one.
    game->prefs->SetInt("forceupdate", 1);
  }
  // Frames until the answer has been handled (a log line about it, or its stored link).
  void RunUntilHandled() {
    // Measured on the real clock, because the socket works in real time however fast the frames
    // run.
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // An applied answer is known by its stored link, a refused one by a log line with this prefix.
    // Without the second sign the failing statuses would wait out the full ten seconds.
    auto handled = [&] {
      if (game->prefs->HasKey("linkinsta")) return true;
      for (const auto& e : game->EventsOf("log"))
        if (e.text.rfind("start-up configuration", 0) == 0) return true;
      return false;
    };
    while (!handled() && std::chrono::steady_clock::now() < end) {
      game->Frame();
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // A failed ASSERT leaves only this helper; the calling test carries on with its own checks.
    ASSERT_TRUE(handled());
  }
  LocalHttpServer server;
  // Handed to the game as a raw pointer, so it is declared before game and therefore destroyed
  // after it.
  std::unique_ptr<WebClient> web = MakeCurlWebClient();
  TempContent content;
  std::unique_ptr<GameFixture> game;
};

struct StatusCase {
  const char* what;
  int status;
  bool applied;
};

class ConfigurationStatus : public StartupConfigExchangeTest,
                            public ::testing::WithParamInterface<StatusCase> {};

TEST_P(ConfigurationStatus, OnlyASuccessfulAnswerIsApplied) {
  server.Route("/service/account/init", GetParam().status, Answer(1, "4"));
  ASSERT_TRUE(game->Start("main"));
  RunUntilHandled();
  // The body is a valid answer for every status, so only the status can be what keeps level 4 out.
  EXPECT_EQ(game->prefs->GetInt("forceupdate"), GetParam().applied ? 4 : 1);
  EXPECT_EQ(game->prefs->HasKey("linkinsta"), GetParam().applied);
  EXPECT_EQ(game->Object("UpdateBox")->ActiveSelf(), GetParam().applied);
  if (!GetParam().applied) {
    ASSERT_FALSE(game->EventsOf("log").empty());
    // Other lines may be in the log, so it is searched for the exact text with this case's status
    // in it.
    bool said = false;
    for (const auto& e : game->EventsOf("log"))
      said = said || e.text == "start-up configuration: no answer (HTTP " +
                                   std::to_string(GetParam().status) + "); nothing stored";
    EXPECT_TRUE(said);
  }
}

INSTANTIATE_TEST_SUITE_P(Statuses, ConfigurationStatus,
                         ::testing::Values(StatusCase{"ok", 200, true},
                                           StatusCase{"created", 201, true},
                                           StatusCase{"not found", 404, false},
                                           StatusCase{"server error", 500, false},
                                           StatusCase{"unavailable", 503, false}),
                         test_support::NameByWhat{});

TEST_F(StartupConfigExchangeTest, ABigAnswerIsParsedOnceAndOffTheMainThread) {
  server.Route("/service/account/init", 200, Answer(8000, "4"));
  // Both counters are compared with their values from before the start, since other tests in the
  // same process may have raised them. The total must rise by one while this thread's count stands
  // still, which puts the single parse on another thread.
  const size_t before = json_detail::ParseCount();
  const size_t beforeHere = json_detail::ParseCountOnThisThread();
  ASSERT_TRUE(game->Start("main"));
  RunUntilHandled();
  EXPECT_EQ(game->prefs->GetInt("forceupdate"), 4);
  EXPECT_EQ(game->prefs->GetString("linkinsta"), "https://insta.test/a");
  EXPECT_EQ(json_detail::ParseCount() - before, 1u);
  EXPECT_EQ(json_detail::ParseCountOnThisThread(), beforeHere)
      << "the frame thread parsed the answer";
}

}  // namespace
}  // namespace alefba
