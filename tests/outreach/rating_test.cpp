// The rating prompt: counted starts, the offered count, the stores, and a probe that never
// answers.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "outreach/my_rate.h"
#include "tests/support/game_fixture.h"
#include "tests/support/local_http_server.h"

namespace alefba {
namespace {

using test_support::GameFixture;
using test_support::LocalHttpServer;
using test_support::Substitute;
using test_support::TempContent;

// Each test plays a scene whose myRate component decides whether the Prompt object is shown, then
// checks that object, the stored "rating" count and the addresses opened. Open fills in the STORE
// and LIMIT placeholders and hands the preference store to a new GameFixture. A test that wants
// the count to live on into the next start has to move the store back out of the fixture. The
// probe is answered by the fixture's fake web, except in the last test, which passes in a curl
// client and a local server.
const char* kScene = R"({"objects": [
  {"name": "Rate", "components": [{"type": "myRate", "rateAt": 3, "myObject": "Prompt", "mystore": "STORE",
                                    "probeSeconds": LIMIT}]},
  {"name": "Prompt"}]})";
const char* kProbe = "https://probe.example/page";
// Status 200 alone does not count as online: the offline test answers 200 with a page that lacks
// the marker found here, and the prompt stays hidden.
const char* kPage =
    R"(<!doctype html><html itemscope="" itemtype="http://schema.org/WebPage" lang="fa">)";

class Rating : public ::testing::Test {
 protected:
  // Leaves `prefs` null, because the store moves into the fixture, so a starting count must be set
  // before the call. LIMIT stands unquoted in the scene, so `limit` must be the text of a JSON
  // number. The start itself is left to the test, which can still change the fakes first.
  void Open(const std::string& store = "googleplay", WebClient* web = nullptr,
            const std::string& limit = "8") {
    content.WriteScene("r", Substitute(kScene, {{"STORE", store}, {"LIMIT", limit}}));
    game = std::make_unique<GameFixture>(content.Dir(), std::move(prefs), web);
    game->engine->GetServices().settings["rating_probe_address"] = probe;
    game->engine->GetServices().settings["app_identifier"] = "ir.alefba.game";
    game->engine->GetServices().settings["bazaar_app_id"] = "com.farsitel.bazaar";
    game->fakeWeb.Answer(kProbe, online ? 200 : 503, online ? kPage : "");
  }
  // One start of the scene: back with the store kept for the next one.
  bool StartShowsPrompt(const std::string& store = "googleplay") {
    Open(store);
    EXPECT_TRUE(game->Start("r"));
    game->RunFor(0.5);
    bool shown = game->Object("Prompt")->ActiveSelf();
    // Without this move the next Open would hand a null store to its fixture and the count would
    // be lost.
    prefs = std::move(game->prefs);
    return shown;
  }
  myRate* Rater() { return game->Object("Rate")->Get<myRate>(); }
  TempContent content;
  std::unique_ptr<PreferenceStore> prefs = MakeMemoryPreferenceStore();
  std::unique_ptr<GameFixture> game;
  std::string probe = kProbe;
  bool online = true;
};

TEST_F(Rating, CountedStartsOfferThePromptAtTheCountAndLaterStartsOver) {
  // With rateAt at 3, the starts that find 0, 1 and 2 keep the prompt hidden and store 1, 2 and 3.
  // The fourth start finds 3 and shows it.
  for (int count : {1, 2, 3}) {
    EXPECT_FALSE(StartShowsPrompt());
    EXPECT_EQ(prefs->GetInt("rating"), count);
  }
  Open();
  ASSERT_TRUE(game->Start("r"));
  game->RunFor(0.5);
  ASSERT_TRUE(game->Object("Prompt")->ActiveSelf());
  Rater()->rateLater();
  EXPECT_FALSE(game->Object("Prompt")->ActiveSelf());
  EXPECT_EQ(game->prefs->GetInt("rating"), 0);
  prefs = std::move(game->prefs);
  for (int i = 0; i < 3; ++i) EXPECT_FALSE(StartShowsPrompt());
  EXPECT_TRUE(StartShowsPrompt()) << "four more counted starts bring it back";
}

TEST_F(Rating, EachStoreOpensItsRatingPageAndThePromptIsDone) {
  struct Case {
    const char* store;
    bool bazaarInstalled;
    const char* opened;  // "" for nothing
    bool done;
  };
  // Bazar comes twice because its result depends on the installed store app: without it nothing
  // opens, the prompt stays up and the count stays at 3. The store "toop" opens nothing either,
  // yet still ends as done.
  for (Case c : {Case{"googleplay", false, "market://details?id=ir.alefba.game", true},
                 Case{"Mayket", false, "myket://comment?id=ir.alefba.game", true},
                 Case{"Bazar", true, "bazaar://details?id=ir.alefba.game", true},
                 Case{"Bazar", false, "", false}, Case{"toop", false, "", true}}) {
    // Open took the previous case's store, so each case needs a new one. A count of 3 makes its
    // first start offer the prompt.
    prefs = MakeMemoryPreferenceStore();
    prefs->SetInt("rating", 3);
    Open(c.store);
    if (c.bazaarInstalled) game->os.installed.insert("com.farsitel.bazaar");
    ASSERT_TRUE(game->Start("r"));
    game->RunFor(0.5);
    ASSERT_TRUE(game->Object("Prompt")->ActiveSelf()) << c.store;
    Rater()->rateNow();
    std::vector<std::string> want;
    if (*c.opened) want.push_back(c.opened);
    EXPECT_EQ(game->os.opened, want) << c.store;
    EXPECT_EQ(game->prefs->GetInt("rating"), c.done ? 1000 : 3) << c.store;
    EXPECT_EQ(game->Object("Prompt")->ActiveSelf(), !c.done) << c.store;
  }
  // This relies on the last case in the list ending as done: its store holds 1000, and although
  // that is above 3 the next start shows nothing.
  prefs = std::move(game->prefs);
  EXPECT_FALSE(StartShowsPrompt()) << "done: never offered again";
}

TEST_F(Rating, AnOfflineStartAtTheCountShowsNothingAndKeepsTheCount) {
  prefs->SetInt("rating", 3);
  for (const char* page : {"", "<html>a page without the marker</html>"}) {
    online = false;
    Open();
    // Comes after Open, which registers the 503 answer for the same address.
    if (*page) game->fakeWeb.Answer(kProbe, 200, page);
    ASSERT_TRUE(game->Start("r"));
    game->RunFor(0.5);
    EXPECT_FALSE(game->Object("Prompt")->ActiveSelf());
    Rater()->rateNow();
    EXPECT_TRUE(game->os.opened.empty()) << "rating while offline does nothing";
    EXPECT_EQ(game->prefs->GetInt("rating"), 3);
    prefs = std::move(game->prefs);
  }
  online = true;
  EXPECT_TRUE(StartShowsPrompt()) << "the next online start";
}

TEST_F(Rating, AProbeThatNeverAnswersHoldsNoFrameAndThePromptComesAtTheNextOnlineStart) {
  LocalHttpServer server;
  ASSERT_TRUE(server.Ok());
  server.Route("/silent", 200, kPage, std::chrono::minutes(10));
  server.Route("/page", 200, kPage);
  auto web = MakeCurlWebClient({std::chrono::milliseconds(60000), ""});
  // Already at the count, so the probe's outcome alone decides whether this start shows the
  // prompt.
  prefs->SetInt("rating", 3);
  probe = server.BaseUrl() + "/silent";
  Open("googleplay", web.get());
  ASSERT_TRUE(game->Start("r"));
  game->Frame();
  // The start returned with the probe still under way: frames go on while it waits.
  EXPECT_TRUE(Rater()->Probing());
  EXPECT_EQ(web->Pending(), 1u);
  int64_t before = game->engine->FrameCount();
  game->RunFor(2);
  // Two simulated seconds at 60 frames a second make 120 frames, so no frame was lost to the
  // waiting probe.
  EXPECT_EQ(game->engine->FrameCount() - before, 120);
  EXPECT_TRUE(Rater()->Probing());
  // Past the time limit the start counts as offline.
  game->RunFor(7);
  // One frame, 2 s and 7 s add up to just over 9 s, past the 8 s limit that Open sets by default.
  EXPECT_FALSE(Rater()->Probing());
  EXPECT_FALSE(game->Object("Prompt")->ActiveSelf());
  EXPECT_EQ(game->prefs->GetInt("rating"), 3);
  // The store has to be taken out before the reset, which would destroy it along with the fixture.
  prefs = std::move(game->prefs);
  game.reset();

  probe = server.BaseUrl() + "/page";
  Open("googleplay", web.get(), "60");
  ASSERT_TRUE(game->Start("r"));
  // The answer comes over a real socket: give it wall time too, or a loaded machine runs the
  // simulated minute out before the answer lands.
  EXPECT_TRUE(game->RunUntil(
      [&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        return game->Object("Prompt")->ActiveSelf();
      },
      60));
  game.reset();  // before the client it uses
}

}  // namespace
}  // namespace alefba
