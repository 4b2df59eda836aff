// What the backend switches without a release: the update panel, server texts, the in-app
// message, gift offers; and the two reports the game sends it.
#include <gtest/gtest.h>

#include "engine/text/text.h"
#include "online/add_result_to_server.h"
#include "online/force_update.h"
#include "online/get_text_sprite.h"
#include "online/gift_controller.h"
#include "online/read_json_file.h"
#include "online/savename.h"
#include "online/server_requests_helper.h"
#include "online/server_text.h"
#include "tests/support/game_fixture.h"

namespace alefba {
namespace {

using test_support::GameFixture;
using test_support::TempContent;

constexpr const char* kHost = "http://svc.test";

// Runs one small scene at a time against canned web answers. The preference store goes back and
// forth: prefs holds it while no game runs, and the game owns it from Open on, so tests read
// game->prefs once a scene is open.
class ServerDriven : public ::testing::Test {
 protected:
  // Starts the scene without running further frames, so a test can still set its canned answers
  // between this call and the first RunFor.
  void Open(const std::string& objectsJson) {
    content.WriteScene("s", std::string(R"({"objects": [)") + objectsJson + "]}");
    game = std::make_unique<GameFixture>(content.Dir(), std::move(prefs));
    game->engine->GetServices().settings["service_host"] = kHost;
    ASSERT_TRUE(game->Start("s"));
  }
  // Leaves the scene and opens it again with the same stored settings (a new visit).
  void Reopen(const std::string& objectsJson) {
    // The store is taken out before the game is destroyed, since the game owns it. The new game
    // also has a new fake web, so recorded calls start from none and canned answers have to be set
    // again.
    prefs = std::move(game->prefs);
    game.reset();
    Open(objectsJson);
  }
  std::string Label(const std::string& path) { return game->Object(path)->Get<Text>()->text; }

  TempContent content;
  std::unique_ptr<PreferenceStore> prefs = MakeMemoryPreferenceStore();
  std::unique_ptr<GameFixture> game;
};

// The scene's version is the number 2.1, and the panel starts hidden. Two of the tests below
// switch it on by replacing the first "active": false in this text, so the panel has to stay the
// first object with that field.
const char* kForceScene = R"(
  {"name": "Panel", "active": false},
  {"name": "Msg", "components": [{"type": "Text", "text": "scene text"}]},
  {"name": "FU", "components": [{"type": "ForceUpdate", "VersionName": 2.1, "forceupdate": "Panel",
                                 "forcetext": "Msg"}]})";

TEST_F(ServerDriven, UpdatePanelComparesVersionsExactly) {
  struct Case {
    const char* newest;
    bool shows;
  };
  // Versions compare as decimal numbers, not as dotted parts: 2.10 equals 2.1, 2.09 is older, and
  // 21e-1 is 2.1 written another way. Spaces around the number are ignored.
  const Case cases[] = {{"2.1", false}, {" 2.1 ", false}, {"2.10", false}, {"2.2", true},
                        {"3", true},    {"2.09", false},  {"21e-1", false}};
  for (const Case& c : cases) {
    prefs = MakeMemoryPreferenceStore();
    content.WriteScene("s", std::string(R"({"objects": [)") + kForceScene + "]}");
    game = std::make_unique<GameFixture>(content.Dir(), std::move(prefs));
    game->engine->GetServices().settings["service_host"] = kHost;
    // The scene is built by hand here because the answer has to be in place before Start, and Open
    // leaves no room for that.
    game->fakeWeb.Answer(std::string(kHost) + "/service/forceUpdate.php", 200, c.newest);
    ASSERT_TRUE(game->Start("s"));
    game->RunFor(0.5);
    // Shown two seconds after the answer, when newer.
    EXPECT_EQ(game->Object("Panel")->ActiveSelf(), false) << c.newest;
    // Together with the half second above this makes 2.5 seconds, past the two-second delay. The
    // check before it shows that a newer version does not open the panel early.
    game->RunFor(2.0);
    EXPECT_EQ(game->Object("Panel")->ActiveSelf(), c.shows) << c.newest;
  }
}

TEST_F(ServerDriven, UpdatePanelOfTheSameVersionIsHiddenAtOnce) {
  std::string scene = kForceScene;
  // The 15 is the length of the replaced "active": false. Starting with the panel visible makes
  // the hiding something the test can see.
  scene.replace(scene.find("\"active\": false"), 15, "\"active\": true");
  content.WriteScene("s", "{\"objects\": [" + scene + "]}");
  game = std::make_unique<GameFixture>(content.Dir());
  game->engine->GetServices().settings["service_host"] = kHost;
  game->fakeWeb.Answer(std::string(kHost) + "/service/forceUpdate.php", 200, "2.1");
  ASSERT_TRUE(game->Start("s"));
  // A tenth of a second is enough: the two-second delay belongs to showing the panel, not to
  // hiding it.
  game->RunFor(0.1);
  EXPECT_FALSE(game->Object("Panel")->ActiveSelf());
}

// Each of the three requests goes wrong in its own way: the version is no number, the text comes
// with status 500, and the link is held back. The panel and the message must keep what the scene
// gave them.
TEST_F(ServerDriven, UpdatePanelKeepsItsSceneStateWithoutAnAnswerAndItsButtonWaitsForTheLink) {
  std::string scene = kForceScene;
  scene.replace(scene.find("\"active\": false"), 15, "\"active\": true");
  content.WriteScene("s", "{\"objects\": [" + scene + "]}");
  game = std::make_unique<GameFixture>(content.Dir());
  game->engine->GetServices().settings["service_host"] = kHost;
  game->fakeWeb.Answer(std::string(kHost) + "/service/forceUpdate.php", 200, "abc");
  game->fakeWeb.Answer(std::string(kHost) + "/service/forcetext.php", 500, "error page");
  // Held before Start, so the link is requested but its answer does not arrive until Release. The
  // first press falls in that gap and must open nothing.
  game->fakeWeb.Hold(std::string(kHost) + "/service/linkforce.php");
  game->fakeWeb.Answer(std::string(kHost) + "/service/linkforce.php", 200,
                       "https://store.test/app");
  ASSERT_TRUE(game->Start("s"));
  // Longer than the two-second delay, so a late change to the panel would be caught as well.
  game->RunFor(3);
  EXPECT_TRUE(game->Object("Panel")->ActiveSelf());
  EXPECT_EQ(Label("Msg"), "scene text");
  auto* fu = game->Object("FU")->Get<ForceUpdate>();
  fu->butten();
  EXPECT_TRUE(game->os.opened.empty());
  game->fakeWeb.Release(std::string(kHost) + "/service/linkforce.php");
  game->RunFor(0.1);
  fu->butten();
  EXPECT_EQ(game->os.opened, std::vector<std::string>{"https://store.test/app"});
}

TEST(FillPositionPlaceholders, OnlyTheTwoPlaceholdersAreFilled) {
  struct Case {
    const char* text;
    const char* shown;
  };
  // Braces are not escapes as they are in format functions: {{0}} becomes {1.5}, with the outer
  // pair kept. Percent signs, other placeholders and a lone brace pass through, so a text from the
  // server cannot break the filling. The numbers appear without trailing zeros, -2 and not -2.0.
  const Case cases[] = {{"x={0} y={1}", "x=1.5 y=-2"},
                        {"no braces", "no braces"},
                        {"{2} {x} {", "{2} {x} {"},
                        {"%s %n {{0}}", "%s %n {1.5}"},
                        {"{0}{0}", "1.51.5"}};
  for (const Case& c : cases)
    EXPECT_EQ(FillPositionPlaceholders(c.text, 1.5f, -2.f), c.shown) << c.text;
}

TEST_F(ServerDriven, ServerTextOrTheOfflineNotice) {
  // The parent's position [3, 4] supplies the two numbers that appear in the filled text.
  const char* scene = R"({"name": "P", "position": [3, 4], "children": [
      {"name": "T", "components": [{"type": "Text", "text": "old"},
                                   {"type": "GetTextSprite", "link": "http://svc.test/texts/a"}]}]})";
  game = nullptr;
  content.WriteScene("s", std::string(R"({"objects": [)") + scene + "]}");
  game = std::make_unique<GameFixture>(content.Dir());
  game->fakeWeb.Answer("http://svc.test/texts/a", 200, "در {0} و {1}");
  ASSERT_TRUE(game->Start("s"));
  game->RunFor(0.2);
  EXPECT_EQ(Label("P/T"), "در 3 و 4");

  // Replacing the game starts the same scene afresh, with its old text and a new fake web, so the
  // first answer plays no part in the second half.
  game = std::make_unique<GameFixture>(content.Dir());
  game->fakeWeb.Answer("http://svc.test/texts/a", 404, "not found page");
  ASSERT_TRUE(game->Start("s"));
  game->RunFor(0.2);
  // The word is searched for in joined letter forms and in visual order, which is how the notice
  // is held.
  EXPECT_NE(Label("P/T").find("ﺖﻧﺮﺘﻨﯾﺍ"), std::string::npos);
  // The notice already has its final letter forms, so shaping must be off or they would be
  // processed a second time.
  EXPECT_FALSE(game->Object("P/T")->Get<Text>()->shape);
}

TEST_F(ServerDriven, InAppMessageTakesTheLastGoodEntryAndIgnoresWhatIsNoAnswer) {
  const char* scene =
      R"({"name": "R", "components": [{"type": "ReadJsonFile", "MyJsonUrl": "http://svc.test/m"}]})";
  Open(scene);
  auto* r = game->Object("R")->Get<ReadJsonFile>();
  // The bodies are handed straight to the parser, without the web. The entry with status 500 sits
  // between two good ones: it must neither be stored nor keep the one after it from being read.
  r->processJsonData(R"({"interData": [
      {"status": "200", "inappmessage": "a", "TitleInappMessage": "ta", "inappmessageTime": 1},
      {"status": "500", "inappmessage": "no", "TitleInappMessage": "no", "inappmessageTime": 9},
      {"status": "200", "inappmessage": "b", "TitleInappMessage": "tb", "inappmessageTime": 2}]})");
  EXPECT_EQ(game->prefs->GetString("inappmessage"), "b");
  EXPECT_EQ(game->prefs->GetString("titleinappmessage"), "tb");
  EXPECT_EQ(game->prefs->GetInt("inappmessageTime"), 2);
  // An empty body, a list, plain text and an interData that is not a list each leave the stored
  // message as it was.
  for (const char* bad : {"", "[1,2]", "not json", R"({"interData": "x"})"}) {
    r->processJsonData(bad);
    EXPECT_EQ(game->prefs->GetString("inappmessage"), "b") << bad;
  }
}

TEST_F(ServerDriven, InAppMessageFieldsOfTheWrongTypeKeepWhatIsStored) {
  Open(
      R"({"name": "R", "components": [{"type": "ReadJsonFile", "MyJsonUrl": "http://svc.test/m"}]})");
  auto* r = game->Object("R")->Get<ReadJsonFile>();
  r->processJsonData(
      R"({"interData": [{"status": "200", "inappmessage": "a", "TitleInappMessage": "ta",
      "inappmessageTime": 1}]})");
  // The status is good, so the entry itself counts, but each field has the wrong type. The text
  // "9" is not taken as the number 9, and a null does not erase the title.
  r->processJsonData(
      R"({"interData": [{"status": "200", "inappmessage": 5, "TitleInappMessage": null,
      "inappmessageTime": "9"}]})");
  EXPECT_EQ(game->prefs->GetString("inappmessage"), "a");
  EXPECT_EQ(game->prefs->GetString("titleinappmessage"), "ta");
  EXPECT_EQ(game->prefs->GetInt("inappmessageTime"), 1);
}

const char* kReportScene = R"({"name": "H", "components": [{"type": "ServerRequestsHelper",
    "serverdevise": "android", "whereFrom": "bazaar"}]})";

// Follows one store through four visits: offline, a failing server, a working server, and one
// more. Reopen gives each visit a new fake web, so the counts are per visit.
TEST_F(ServerDriven, InstallReportGoesOutOnceAndAgainAfterAFailedTry) {
  std::string prefix = std::string(kHost) + "/service/addPhone.php";
  // Offline: nothing is sent, nothing is marked.
  content.WriteScene("s", std::string(R"({"objects": [)") + kReportScene + "]}");
  game = std::make_unique<GameFixture>(content.Dir(), std::move(prefs));
  game->engine->GetServices().settings["service_host"] = kHost;
  game->device.reachability = Reachability::None;
  ASSERT_TRUE(game->Start("s"));
  game->RunFor(0.2);
  EXPECT_EQ(game->fakeWeb.CountCalls(prefix), 0u);
  // HasKey and not a value check: offline the key must not be written at all.
  EXPECT_FALSE(game->prefs->HasKey("send"));

  // Online, the server fails: sent once, not marked as sent.
  Reopen(kReportScene);
  game->fakeWeb.AnswerPrefix(prefix, 500, "error");
  game->RunFor(0.2);
  // One call in 0.2 seconds of frames shows that a failed report is not repeated within the same
  // visit; the next try waits for the next start.
  EXPECT_EQ(game->fakeWeb.CountCalls(prefix), 1u);
  EXPECT_EQ(game->fakeWeb.Urls().back(),
            prefix + "?clientid=SNtest-device&mobile=0000000000&device=android&where=bazaar");
  EXPECT_NE(game->prefs->GetInt("send"), 1);
  // This key is set even though the report failed, so it cannot be used to tell whether the server
  // has it. Only send at 1 says that.
  EXPECT_EQ(game->prefs->GetInt("phoneee"), 1);

  // Next start: sent again, and this time marked.
  Reopen(kReportScene);
  game->fakeWeb.AnswerPrefix(prefix, 200, "ok");
  game->RunFor(0.2);
  EXPECT_EQ(game->fakeWeb.CountCalls(prefix), 1u);
  EXPECT_EQ(game->prefs->GetInt("send"), 1);

  // And never again.
  Reopen(kReportScene);
  game->RunFor(0.2);
  EXPECT_EQ(game->fakeWeb.CountCalls(prefix), 0u);
}

TEST_F(ServerDriven, ResultUploadCarriesTheCoinsEveryVisit) {
  const char* scene = R"({"name": "U", "components": [{"type": "addResultToServer"}]})";
  prefs->SetInt("coins", 35);
  prefs->SetString("m_sarial", "SNxyz");
  Open(scene);
  game->RunFor(0.1);
  Reopen(scene);
  game->RunFor(0.1);
  std::string want = std::string(kHost) + "/service/addresult.php?clientid=SNxyz&result=35&phone=";
  // The list holds the second visit's call alone, because Reopen replaced the fake web. Finding it
  // there shows that, unlike the install report, the result goes out again at each visit. The
  // phone is empty because none is stored.
  EXPECT_EQ(game->fakeWeb.Urls(), std::vector<std::string>{want});
  prefs = MakeMemoryPreferenceStore();
  Reopen(scene);
  // The store is emptied while the scene is open and Start is called by hand, so the component
  // reads its coins again from nothing. A missing total must give the text "0", not an empty one.
  game->prefs->DeleteAll();
  game->Object("U")->Get<addResultToServer>()->Start();
  EXPECT_EQ(game->Object("U")->Get<addResultToServer>()->FinalResult, "0");
}

// Three states are told apart: a name never saved shows the placeholder, a saved one shows itself,
// and a cleared one shows an empty label. Clearing therefore does not lead back to the
// placeholder.
TEST_F(ServerDriven, SavedNameShowsAPlaceholderTheNameOrNothingAfterClear) {
  const char* scene = R"(
    {"name": "Canvas", "components": [{"type": "Canvas"}], "children": [
      {"name": "In", "components": [{"type": "InputField"}]},
      {"name": "L", "components": [{"type": "Text", "text": "x"}]}]},
    {"name": "S", "components": [{"type": "savename", "username": "Canvas/In", "nameOfuser": "Canvas/L",
                                   "nameOfText": "kidName", "classSave": "kidSaved"}]})";
  Open(scene);
  game->Frame();
  EXPECT_EQ(Label("Canvas/L"), "no name");
  game->Object("Canvas/In")->Get<InputField>()->SetText("Sara");
  game->Object("S")->Get<savename>()->SaveUsername();
  EXPECT_EQ(Label("Canvas/L"), "no name");  // shows at the next start
  Reopen(scene);
  game->Frame();
  EXPECT_EQ(Label("Canvas/L"), "Sara");
  game->Object("S")->Get<savename>()->Clear();
  Reopen(scene);
  game->Frame();
  EXPECT_EQ(Label("Canvas/L"), "");
}

TEST_F(ServerDriven, GiftOfferFollowsTheFlagAndKeepsItsTextOnAnErrorPage) {
  const char* scene = R"(
    {"name": "Gift", "active": false},
    {"name": "GT", "components": [{"type": "Text", "text": "scene gift text"}]},
    {"name": "G", "components": [{"type": "GiftController", "Gift": "Gift", "GiftText": "GT"}]})";
  struct Case {
    const char* flag;
    int status;
    bool shown;
  };
  // The flag is read as a number that must equal 1, so "1.0" shows the offer while "0.5", "2" and
  // "yes" do not. In the last case the text is right but the status is 503, and the error decides.
  const Case cases[] = {{"1", 200, true},  {"1.0", 200, true},  {"0", 200, false},
                        {"2", 200, false}, {"0.5", 200, false}, {"yes", 200, false},
                        {"1", 503, false}};
  for (const Case& c : cases) {
    prefs = MakeMemoryPreferenceStore();
    Open(scene);
    game->fakeWeb.Answer(std::string(kHost) + "/service/Gift.php", c.status, c.flag);
    game->fakeWeb.Answer(std::string(kHost) + "/service/GiftText.php", 500, "<html>error</html>");
    game->RunFor(0.2);
    EXPECT_EQ(game->Object("Gift")->ActiveSelf(), c.shown) << c.flag << " " << c.status;
    // The text request fails in each case, even when the offer is shown, and the error page must
    // not take the place of the scene's text.
    EXPECT_EQ(Label("GT"), "scene gift text");
  }
  Reopen(scene);
  game->fakeWeb.Answer(std::string(kHost) + "/service/GiftText.php", 200, "یک هدیه");
  game->fakeWeb.Answer(std::string(kHost) + "/service/GiftLink.php", 200, "https://gift.test");
  auto* g = game->Object("G")->Get<GiftController>();
  // The link has been given a canned answer, but no frame has run since, so it has not arrived. A
  // press now must open nothing; the same press after 0.2 seconds opens it.
  g->openLinkGift();
  EXPECT_TRUE(game->os.opened.empty());
  game->RunFor(0.2);
  g->openLinkGift();
  EXPECT_EQ(game->os.opened, std::vector<std::string>{"https://gift.test"});
  EXPECT_EQ(Label("GT"), "یک هدیه");
}

TEST(CapServerText, CutsAtAWholeCharacterWithinTheBound) {
  EXPECT_EQ(CapServerText("سلام", 100), "سلام");
  EXPECT_EQ(CapServerText("سلام", 3), "س");  // 2-byte letters: the half letter goes
  EXPECT_EQ(CapServerText("سلام", 4), "سل");
  EXPECT_EQ(CapServerText("", 0), "");
  EXPECT_EQ(ServerTextCutNote("x", "سلام", 100), "");
  // The note gives the size that was kept, not the limit: of 8 bytes with a limit of 3, one whole
  // two-byte letter remains, so it says 2. When the text fits, the note is empty and there is
  // nothing to log.
  EXPECT_EQ(ServerTextCutNote("x", "سلام", 3), "x: 8 bytes from the server, cut to the first 2");
}

// A server text far past any message (40 KB of combining marks) is cut where it is stored and
// where it is shown, with a log line naming it; the game plays on.
TEST_F(ServerDriven, AHugeServerTextIsCutWhereItIsStoredAndShownWithALogLine) {
  // Built from two-byte characters up to exactly 40000 bytes, the figure the log lines are
  // compared with. Marks that all attach to a single letter also make the text hard to draw, which
  // the frames at the end exercise.
  std::string marks = "ب";
  while (marks.size() < 40000) marks += "\u064E";
  const std::string quoted = "\"" + marks + "\"";
  struct Case {
    const char* what;
    const char* scene;
    const char* url;    // answered with the huge text
    const char* label;  // shown there, or nullptr
    const char* key;    // stored there, or nullptr
    const char* logged;
  };
  // Each row names a component, the address it reads and the place its text ends up. The first
  // three show the text on a label and store nothing, the last stores it and shows nothing, so one
  // of label and key is null in each row.
  const Case cases[] = {
      {"gift text",
       R"({"name": "GT", "components": [{"type": "Text", "text": ""}]},
          {"name": "G", "components": [{"type": "GiftController", "GiftText": "GT"}]})",
       "/service/GiftText.php", "GT", nullptr, "gift text: 40000 bytes from the server"},
      {"update text",
       R"({"name": "Msg", "components": [{"type": "Text", "text": ""}]},
          {"name": "FU", "components": [{"type": "ForceUpdate", "VersionName": 2.1,
                                         "forcetext": "Msg"}]})",
       "/service/forcetext.php", "Msg", nullptr, "update text: 40000 bytes"},
      {"server text",
       R"({"name": "T", "components": [{"type": "Text", "text": ""},
           {"type": "GetTextSprite", "link": "http://svc.test/texts/a"}]})",
       "/texts/a", "T", nullptr, "server text: 40000 bytes"},
      {"in-app message",
       R"({"name": "R", "components": [{"type": "ReadJsonFile", "MyJsonUrl": "http://svc.test/m"}]})",
       "/m", nullptr, "inappmessage", "inappmessage: "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    prefs = MakeMemoryPreferenceStore();
    content.WriteScene("s", std::string(R"({"objects": [)") + c.scene + "]}");
    game = std::make_unique<GameFixture>(content.Dir(), std::move(prefs));
    game->engine->GetServices().settings["service_host"] = kHost;
    // The in-app message travels inside JSON, with the same huge text as message and title, while
    // the other three answers are the bare text.
    const std::string body = c.key ? R"({"interData": [{"status": "200", "inappmessage": )" +
                                         quoted + R"(, "TitleInappMessage": )" + quoted + "}]}"
                                   : marks;
    game->fakeWeb.Answer(std::string(kHost) + c.url, 200, body);
    ASSERT_TRUE(game->Start("s"));
    game->RunFor(0.3);
    if (c.label) {
      const std::string shown = Label(c.label);
      EXPECT_LE(shown.size(), kMaxServerTextBytes);
      // Ten bytes are the letter and its first four marks, so the comparison ends between
      // characters. It shows that the beginning of the text is what is kept.
      EXPECT_EQ(shown.substr(0, 10), marks.substr(0, 10));
    }
    if (c.key) {
      EXPECT_LE(game->prefs->GetString(c.key).size(), kMaxServerTextBytes);
      // The lower bound rules out a text that was dropped or cut far too short.
      EXPECT_GT(game->prefs->GetString(c.key).size(), 4000u);
      EXPECT_LE(game->prefs->GetString("titleinappmessage").size(), kMaxServerTextBytes);
    }
    bool logged = false;
    for (const auto& e : game->events)
      logged |= e.kind == "log" && e.text.find(c.logged) != std::string::npos;
    EXPECT_TRUE(logged);
    game->RunFor(0.2);  // and frames go on drawing it
  }
}

}  // namespace
}  // namespace alefba
