// The app controller: store and client id, the 5.5 s gate, the update box and the offers.
#include "menu/main_app_controller.h"

#include <gtest/gtest.h>

#include "engine/core/scene.h"
#include "tests/support/game_fixture.h"
#include "tests/support/param_name.h"

namespace alefba {
namespace {

using test_support::GameFixture;
using test_support::TempContent;

// The requests add their query after this, so the fake web matches and counts them by this prefix.
const char* kInit = "https://account.test/service/account/init";

// Builds the "main" scene with the given store name and clear flag put into the JSON as they are.
// application_id is 7 and picks the seventh entry of each link list, so a mistake of one in the
// index would open "b6" or the like and fail the test.
std::string ManagerScene(const std::string& store = "Bazar", bool clearData = false) {
  return R"({"objects": [
    {"name": "manager", "components": [
      {"type": "MainAppController", "application_id": 7, "mystore": ")" +
         store + R"(",
       "mainMenuName": "menu", "clearData": )" +
         (clearData ? "true" : "false") + R"(,
       "video": "Video", "boxUpdate": "UpdateBox"},
      {"type": "AppCatalog",
       "mylinkGoogle": ["g1", "g2", "g3", "g4", "g5", "g6", "https://play.test/7"],
       "myLinkBazar": ["b1", "b2", "b3", "b4", "b5", "b6", "https://bazaar.test/7"],
       "MylinkMyket": ["m1", "m2", "m3", "m4", "m5", "m6", "https://myket.test/7"]}]},
    {"name": "Video", "active": false},
    {"name": "UpdateBox", "active": false},
    {"name": "video_Btn"},
    {"name": "gift_Btn", "children": [
      {"name": "GiftBox", "active": false, "children": [{"name": "Button_gift"}]}]}
  ]})";
}

// A server answer for application 7. appStatus is sent as text and ends up as the integer
// "forceupdate": "1" lets the menu open and "4" demands an update.
std::string Answer(const std::string& appStatus) {
  return R"({"status": "ok", "interData": [{"status": "200", "name": "x"}],
             "applicationsData": [{"id": "7", "app_status": ")" +
         appStatus + R"(",
               "link_insta": "https://insta.test/a", "link_whatsapp": "https://wa.test/a",
               "link_telegram": "https://t.test/a", "show_gift": "1", "show_button_in_gift": "1",
               "gift_text": "هدیه", "gift_link": "https://gift.test", "show_video": "1",
               "video_link": "https://video.test"}]})";
}

// Writes both scenes and builds the game, but leaves Start to the tests, which first store
// settings and prepare the web answers.
class MainAppControllerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    content.WriteScene("main", ManagerScene());
    content.WriteScene("menu", R"({"objects": [{"name": "Menu"}]})");
    Make();
  }
  // Replaces the game with a new one. A test that rewrites "main" calls it again, and must do so
  // before touching prefs, since what was set on the former game is lost.
  void Make() {
    game = std::make_unique<GameFixture>(content.Dir());
    game->device.deviceId = "abc";
  }
  // -1 while the menu hasn't been opened, which the tests use to show that it was held back.
  double MenuTime() const { return game->SceneTime("menu"); }
  TempContent content;
  std::unique_ptr<GameFixture> game;
};

TEST_F(MainAppControllerTest,
       AFirstStartNamesTheStoreFormsTheClientIdAsksTheServerAndOpensTheMenuAtFiveAndAHalf) {
  // Must come before Start, because the request goes out within the first frame.
  game->fakeWeb.AnswerPrefix(kInit, 200, Answer("1"));
  ASSERT_TRUE(game->Start("main"));
  game->Frame();
  EXPECT_TRUE(game->Object("Video")->ActiveSelf());
  // Nothing is stored on a first start, so both offers are hidden after one frame although the
  // answer carries them.
  EXPECT_FALSE(game->Object("gift_Btn")->ActiveSelf());
  EXPECT_FALSE(game->Object("video_Btn")->ActiveSelf());
  EXPECT_EQ(game->prefs->GetInt("store"), 2);
  EXPECT_EQ(game->prefs->GetString("M_store"), "2");
  // The client id is "SN" followed by the device id "abc".
  EXPECT_EQ(game->prefs->GetString("m_sarial"), "SNabc");
  ASSERT_EQ(game->fakeWeb.CountCalls(kInit), 1u);
  EXPECT_EQ(game->fakeWeb.Urls()[0], std::string(kInit) +
                                         "?client_id=SNabc&application_id=7&device=test&"
                                         "currect_app_version=1.0.0&market_id=2");
  game->RunFor(6);
  // The menu may be late or early by one frame at 60 per second.
  EXPECT_NEAR(MenuTime(), 5.5, 1.0 / 60 + 1e-6);
  EXPECT_EQ(game->prefs->GetInt("forceupdate"), 1);
  EXPECT_EQ(game->prefs->GetString("linktelegram"), "https://t.test/a");
  // The controller survives into the menu.
  ASSERT_NE(MainAppController::instance, nullptr);
  EXPECT_EQ(MainAppController::instance->gameObject()->GetScene(),
            &game->engine->PersistentScene());
  // Still one request after the change of scene: the surviving controller doesn't ask again in the
  // menu.
  EXPECT_EQ(game->fakeWeb.CountCalls(kInit), 1u);
  EXPECT_TRUE(game->EventsOf("error").empty()) << game->EventsOf("error")[0].text;
}

TEST_F(MainAppControllerTest, NoStoredClientIdSendsTheKeyEmpty) {
  game->device.deviceId = "";
  ASSERT_TRUE(game->Start("main"));
  game->Frame();
  // Without a device id nothing is stored, not even a bare "SN", yet the request still goes out
  // with the parameter empty.
  EXPECT_FALSE(game->prefs->HasKey("m_sarial"));
  ASSERT_EQ(game->fakeWeb.CountCalls(kInit), 1u);
  // rfind with position 0 can match only at the start, so this asks whether the address begins
  // with the text.
  EXPECT_EQ(game->fakeWeb.Urls()[0].rfind(std::string(kInit) + "?client_id=&application_id=7&", 0),
            0u)
      << game->fakeWeb.Urls()[0];
}

// One row for each store name a scene can carry, with the code it must write and the page it must
// open.
struct StoreCase {
  const char* what;
  const char* mystore;
  int store;               // 0: not written
  const char* updatePage;  // what OpenLinkUpdate opens
};

class StoreDetection : public MainAppControllerTest,
                       public ::testing::WithParamInterface<StoreCase> {};

TEST_P(StoreDetection, WritesTheStoreCodeAndOpensThatStoresPage) {
  // SetUp has already built a game on the default store, so the scene is rewritten and the game
  // made anew before it starts.
  content.WriteScene("main", ManagerScene(GetParam().mystore));
  Make();
  ASSERT_TRUE(game->Start("main"));
  game->Frame();
  EXPECT_EQ(game->prefs->GetInt("store"), GetParam().store);
  // GetInt gives 0 for a missing key as well, so HasKey is what proves that an unknown store
  // writes nothing.
  EXPECT_EQ(game->prefs->HasKey("M_store"), GetParam().store != 0);
  if (GetParam().store)
    EXPECT_EQ(game->prefs->GetString("M_store"), std::to_string(GetParam().store));
  MainAppController::instance->OpenLinkUpdate();
  ASSERT_EQ(game->os.opened.size(), 1u);
  EXPECT_EQ(game->os.opened[0], GetParam().updatePage);
}

// Bazaar and Myket have link lists of their own. "AppStore" and the unknown "toop" fall back to
// the Google page, though the first still gets its code 4.
INSTANTIATE_TEST_SUITE_P(
    AllStores, StoreDetection,
    ::testing::Values(StoreCase{"GooglePlay", "googleplay", 1, "https://play.test/7"},
                      StoreCase{"Bazaar", "Bazar", 2, "https://bazaar.test/7"},
                      StoreCase{"Myket", "Mayket", 3, "https://myket.test/7"},
                      StoreCase{"AppStore", "AppStore", 4, "https://play.test/7"},
                      StoreCase{"NoStore", "toop", 0, "https://play.test/7"}),
    test_support::NameByWhat{});

TEST_F(MainAppControllerTest, ComingFromTheIntroLeavesTheVideoPanelHiddenAndClearsTheMark) {
  game->prefs->SetInt("he is in game", 1);
  ASSERT_TRUE(game->Start("main"));
  game->Frame();
  EXPECT_FALSE(game->Object("Video")->ActiveSelf());
  EXPECT_EQ(game->prefs->GetInt("he is in game"), 0);
}

TEST_F(MainAppControllerTest, AStoredForcedUpdateOfflineStopsOnTheUpdateBox) {
  game->prefs->SetInt("forceupdate", 4);
  // Status 0 with an error text is a failed request. It brings no configuration, so the stored 4
  // remains in force.
  game->fakeWeb.AnswerPrefix(kInit, FakeWebAnswer{0, "", "no network"});
  ASSERT_TRUE(game->Start("main"));
  // Just before the gate at 5.5 s. A stored demand doesn't show the box early, unlike one that
  // comes from the server during the wait.
  game->RunFor(5.4);
  EXPECT_TRUE(game->Object("Video")->ActiveSelf());
  EXPECT_FALSE(game->Object("UpdateBox")->ActiveSelf());
  // At 10.4 s the gate has passed: the box has taken the video panel's place and the menu was not
  // loaded.
  game->RunFor(5);
  EXPECT_EQ(game->engine->ActiveSceneName(), "main");
  EXPECT_TRUE(game->Object("UpdateBox")->ActiveSelf());
  EXPECT_FALSE(game->Object("Video")->ActiveSelf());
}

TEST_F(MainAppControllerTest,
       TheServerAskingForAnUpdateShowsTheBoxAtOnceAndKeepsTheMenuFromLoading) {
  // Keeps the answer back until Release, so the test decides when it arrives.
  game->fakeWeb.Hold(kInit);
  game->fakeWeb.AnswerPrefix(kInit, 200, Answer("4"));
  ASSERT_TRUE(game->Start("main"));
  game->RunFor(2);
  EXPECT_FALSE(game->Object("UpdateBox")->ActiveSelf());
  game->fakeWeb.Release(kInit);
  // The released answer is given two frames to reach the controller and show the box.
  game->Frame();
  game->Frame();
  EXPECT_TRUE(game->Object("UpdateBox")->ActiveSelf());
  EXPECT_TRUE(game->Object("Video")->ActiveSelf());  // still there until the gate
  // Brings the total just past 7 s, beyond the gate, which hides the video panel and leaves the
  // menu unopened.
  game->RunFor(5);
  EXPECT_EQ(MenuTime(), -1);
  EXPECT_FALSE(game->Object("Video")->ActiveSelf());
  EXPECT_EQ(game->prefs->GetInt("forceupdate"), 4);
}

TEST_F(MainAppControllerTest,
       ALaterConfigurationWithoutAnUpdateOpensTheMenuWhenItComesBeforeTheGate) {
  game->prefs->SetInt("forceupdate", 4);
  // The answer arrives long before 5.5 s and replaces the stored 4 with 1, so the gate finds no
  // demand and opens the menu on time.
  game->fakeWeb.AnswerPrefix(kInit, 200, Answer("1"));
  ASSERT_TRUE(game->Start("main"));
  game->RunFor(6);
  EXPECT_NEAR(MenuTime(), 5.5, 1.0 / 60 + 1e-6);
}

TEST_F(MainAppControllerTest,
       ALaterConfigurationAfterTheGateHidesTheBoxAndTheMenuWaitsForTheNextStart) {
  game->prefs->SetInt("forceupdate", 4);
  game->fakeWeb.Hold(kInit);
  game->fakeWeb.AnswerPrefix(kInit, 200, Answer("1"));
  ASSERT_TRUE(game->Start("main"));
  // The gate passes at 5.5 s with the stored 4 still in force, so the box is up and the one chance
  // to open the menu is gone.
  game->RunFor(6);
  EXPECT_TRUE(game->Object("UpdateBox")->ActiveSelf());
  game->fakeWeb.Release(kInit);
  game->RunFor(3);
  EXPECT_FALSE(game->Object("UpdateBox")->ActiveSelf());
  // The late answer hides the box but doesn't open the menu. The 1 it stores is what lets the next
  // start go through.
  EXPECT_EQ(MenuTime(), -1);
  EXPECT_EQ(game->prefs->GetInt("forceupdate"), 1);
}

TEST_F(MainAppControllerTest, ClearDataErasesEverythingThenWritesTheIdsAfresh) {
  content.WriteScene("main", ManagerScene("Mayket", true));
  Make();
  // "c1" must vanish and the old client id must be replaced. The store code alone would prove
  // nothing, since it is 3 both before and after.
  game->prefs->SetInt("c1", 3);
  game->prefs->SetInt("store", 3);
  game->prefs->SetString("m_sarial", "SNold");
  ASSERT_TRUE(game->Start("main"));
  game->Frame();
  EXPECT_FALSE(game->prefs->HasKey("c1"));
  EXPECT_EQ(game->prefs->GetInt("store"), 3);
  EXPECT_EQ(game->prefs->GetString("M_store"), "3");
  EXPECT_EQ(game->prefs->GetString("m_sarial"), "SNabc");
}

TEST_F(MainAppControllerTest, TheOfferButtonsFollowTheStoredFlagsAndEndWithTheirScene) {
  // No answer can arrive to overwrite the flags while the test sets them by hand.
  game->fakeWeb.Hold(kInit);
  ASSERT_TRUE(game->Start("main"));
  game->Frame();
  // The reference stays good after "main" is gone, because the controller lives in the persistent
  // scene.
  MainAppController& c = *MainAppController::instance;
  struct Flag {
    const char* value;
    bool shown;
  };
  // As with the menu's gift line, only the exact text "1" shows an offer.
  for (Flag f : {Flag{"1", true}, Flag{"true", false}, Flag{" 1", false}, Flag{"", false}}) {
    game->prefs->SetString("show_gift", f.value);
    game->prefs->SetString("show_video", f.value);
    // The flags are read again on each call, so one controller can go through all the cases.
    c.GiftController();
    c.videoController();
    EXPECT_EQ(game->Object("gift_Btn")->ActiveSelf(), f.shown) << "\"" << f.value << "\"";
    EXPECT_EQ(game->Object("video_Btn")->ActiveSelf(), f.shown) << "\"" << f.value << "\"";
  }
  game->prefs->SetString("show_gift", "1");
  // This flag governs the button inside the box alone: the offer and its box still show with "0".
  game->prefs->SetString("show_button_in_gift", "0");
  c.GiftController();
  c.createGiftBox();
  EXPECT_TRUE(game->Object("gift_Btn/GiftBox")->ActiveSelf());
  EXPECT_FALSE(game->Object("gift_Btn/GiftBox/Button_gift")->ActiveSelf());

  game->prefs->SetString("gift_link", "https://gift.test/x");
  c.openLinkGif();
  c.openLinkVideo();  // no "video_link": nothing to open
  EXPECT_EQ(game->os.opened, std::vector<std::string>{"https://gift.test/x"});

  game->RunFor(6);  // the menu replaces "main" and its buttons
  ASSERT_EQ(game->engine->ActiveSceneName(), "menu");
  // The button was destroyed with "main", and the controller's reference to it now tests false.
  EXPECT_FALSE(c.btnGift);
  // There is nothing left to check on screen; these calls pass by returning without touching the
  // destroyed objects.
  c.GiftController();
  c.videoController();
  c.checkUpdate(4);  // the box has gone with its scene
}

TEST_F(MainAppControllerTest, OneControllerForTheProcessWhateverScenesFollow) {
  ASSERT_TRUE(game->Start("main"));
  game->RunFor(6);
  MainAppController* first = MainAppController::instance;
  game->engine->LoadScene("main");  // a later "main" brings its own manager
  // Time for the second "main" to load and for its manager to find that one is already running.
  game->RunFor(0.1);
  EXPECT_EQ(MainAppController::instance, first);
  int managers = 0;
  // Survivors are moved under the persistent root, so a second controller that had stayed would be
  // counted here.
  for (auto& o : game->engine->PersistentScene().Root().Children())
    managers += o->name == "manager";
  EXPECT_EQ(managers, 1);
  // The second manager must give way before it sends a request of its own.
  EXPECT_EQ(game->fakeWeb.CountCalls(kInit), 1u);
}

TEST_F(MainAppControllerTest, TheLocalAddressIsStoredOrReportedMissing) {
  ASSERT_TRUE(game->Start("main"));
  game->Frame();
  // Set after the start, because the address is read when GetLocalIPAddress is called.
  game->device.localIPv4 = "10.0.0.5";
  EXPECT_EQ(MainAppController::instance->GetLocalIPAddress(), "10.0.0.5");
  EXPECT_EQ(game->prefs->GetString("ipaddress"), "10.0.0.5");
  // With no address the call returns an empty string and reports one error; it doesn't hand back
  // the address stored a moment ago.
  game->device.localIPv4 = "";
  EXPECT_EQ(MainAppController::instance->GetLocalIPAddress(), "");
  ASSERT_EQ(game->EventsOf("error").size(), 1u);
  EXPECT_EQ(game->EventsOf("error")[0].text,
            "No network adapters with an IPv4 address in the system!");
}

}  // namespace
}  // namespace alefba
