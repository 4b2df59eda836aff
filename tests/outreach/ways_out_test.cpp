// Sharing, the other apps, the support links and the desktop's app lookup.
#include <dirent.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>

#include "engine/text/text.h"
#include "menu/lock_levels_manager.h"
#include "outreach/outward.h"
#include "outreach/share_and_rate.h"
#include "outreach/social.h"
#include "platform/desktop_os_actions.h"
#include "tests/support/game_fixture.h"
#include "tests/support/local_http_server.h"
#include "tests/support/param_name.h"

namespace alefba {
namespace {

using test_support::GameFixture;
using test_support::PercentDecode;
using test_support::TempContent;

// The lists inside one component run in parallel: position i in packages, in the three link lists
// and in desktopIds means the same app. Position 2 is ir.maker.colors with links g2, b2 and m2,
// and it alone has a desktop id. The link lists hold eleven entries, so 10 is the last valid
// position.
const char* kScene = R"({"objects": [
  {"name": "Share", "components": [{"type": "ShareAndRate", "sheet": "Sheet", "sheetText": "Sheet/Text"},
                                   {"type": "social"}]},
  {"name": "Sheet", "children": [{"name": "Text", "components": [{"type": "Text"}]}]},
  {"name": "MainMenuController", "components": [
    {"type": "LockLevelsManager", "storsBtn": ["P", "B", "M"], "gifts": "Gift",
     "eventName": ["app_a", "app_b", "app_c"], "desktopIds": ["", "", "org.maker.colors"]},
    {"type": "AppCatalog",
     "mylinkGoogle": ["g0", "g1", "g2", "g3", "g4", "g5", "g6", "g7", "g8", "g9", "g10"],
     "myLinkBazar": ["b0", "b1", "b2", "b3", "b4", "b5", "b6", "b7", "b8", "b9", "b10"],
     "MylinkMyket": ["m0", "m1", "m2", "m3", "m4", "m5", "m6", "m7", "m8", "m9", "m10"],
     "packages": ["ir.maker.a", "ir.maker.b", "ir.maker.colors", "", "", "", "", "", "", "", "ir.maker.k"]}]},
  {"name": "P"}, {"name": "B"}, {"name": "M"}, {"name": "Gift", "components": [{"type": "Text"}]}]})";

// Fixture with a small scene and the settings that the outward links are built from. SetUp
// prepares the game without starting it; a test first sets its prefs and installed apps, then
// calls Begin.
class WaysOut : public ::testing::Test {
 protected:
  // Can be called again inside a test: it writes the scene once more and replaces the game, so
  // nothing set on the previous one carries over.
  void SetUp() override {
    content.WriteScene("w", kScene);
    game = std::make_unique<GameFixture>(content.Dir());
    auto& s = game->engine->GetServices().settings;
    s["app_identifier"] = "ir.alefba.game";
    s["share_page_google"] = "https://play.example/details?id=";
    s["share_page_bazaar"] = "https://bazaar.example/app/";
    s["share_page_myket"] = "https://myket.example/app/";
    // Spaces and the dash are deliberate: the call test expects them gone from the tel address,
    // while the leading plus stays.
    s["support_phone"] = "+98 21 0000-0000";
    s["support_whatsapp"] = "989000000000";
  }
  void Begin() {
    // A failed ASSERT here leaves Begin but not the calling test, which still sees the failure
    // recorded.
    ASSERT_TRUE(game->Start("w"));
    game->Frame();
  }
  ShareAndRate* Sharer() { return game->Object("Share")->Get<ShareAndRate>(); }
  // Declared before game, so it is destroyed after it: the scene folder outlives the game that
  // reads from it.
  TempContent content;
  std::unique_ptr<GameFixture> game;
};

// Each store number picks its page prefix and the app identifier is appended. Store 0 gets the
// same page as store 1.
TEST_F(WaysOut, TheInvitationCarriesTheStorePageOfTheBuildAfterFourSeconds) {
  struct Case {
    int store;
    const char* page;
  };
  for (Case c : {Case{1, "https://play.example/details?id=ir.alefba.game"},
                 Case{2, "https://bazaar.example/app/ir.alefba.game"},
                 Case{3, "https://myket.example/app/ir.alefba.game"},
                 Case{0, "https://play.example/details?id=ir.alefba.game"}}) {
    // A fresh game per case restarts the four-second wait as well as the prefs. The store has to
    // be set before Begin, so the scene starts with it.
    SetUp();
    game->prefs->SetInt("store", c.store);
    Begin();
    game->RunFor(3.8);
    EXPECT_EQ(Sharer()->body, "") << "no address in the first 4 s";
    // 3.8 + 0.3 = 4.1 s, just past the moment at which the body is filled.
    game->RunFor(0.3);
    std::string text = Sharer()->Invitation();
    EXPECT_EQ(text.substr(0, Sharer()->subject.size()), "بازی کلورا رو نصب کن با هم بازی کنیم");
    // The address must stand alone on the last line, so everything after the final newline is
    // compared.
    EXPECT_EQ(text.substr(text.rfind('\n') + 1), c.page) << "store " << c.store;
  }
}

TEST_F(WaysOut, TheShareSheetShowsTheInvitationAndCopiesOrMailsIt) {
  Begin();
  // The wait comes first because the invitation has no body until four seconds have passed.
  game->RunFor(4.1);
  GameObject* sheet = game->Object("Sheet");
  EXPECT_FALSE(sheet->ActiveSelf());
  Sharer()->OnAndroidTextSharingClick();
  EXPECT_FALSE(sheet->ActiveSelf()) << "the sheet opens at the end of the frame";
  game->Frame();
  ASSERT_TRUE(sheet->ActiveSelf());
  // The panel leaves the emoji to its pictures; the copied text keeps them.
  std::string panel = Sharer()->Invitation();
  // If the emoji were missing from the invitation, find would give npos and erase would throw, so
  // this line also checks that they are there.
  panel.erase(panel.find("😍😍😍"), std::string("😍😍😍").size());
  EXPECT_EQ(game->Object("Sheet/Text")->Get<Text>()->text, panel);
  EXPECT_EQ(Sharer()->PanelInvitation(), panel);
  // Copying takes the full text with its emoji, shows one toast and closes the sheet, and it must
  // not open an address.
  Sharer()->CopyInvitation();
  EXPECT_EQ(game->os.copied, std::vector<std::string>{Sharer()->Invitation()});
  EXPECT_EQ(game->os.toasts.size(), 1u);
  EXPECT_FALSE(sheet->ActiveSelf());
  EXPECT_TRUE(game->os.opened.empty());

  Sharer()->MailInvitation();
  ASSERT_EQ(game->os.opened.size(), 1u);
  const std::string& mail = game->os.opened[0];
  // rfind with position 0 can match nowhere but at the start, so this is a starts-with test.
  ASSERT_EQ(mail.rfind("mailto:?subject=", 0), 0u) << mail;
  size_t bodyAt = mail.find("&body=");
  ASSERT_NE(bodyAt, std::string::npos);
  EXPECT_EQ(mail.find_first_of(" \n#"), std::string::npos) << "every part of the text is encoded";
  // The 6 skips "&body=" itself. Decoding the rest must give back the whole invitation, emoji and
  // line breaks included.
  EXPECT_EQ(PercentDecode(mail.substr(bodyAt + 6)), Sharer()->Invitation());

  // No store was set in this test, so rating goes to the same market as store 1.
  Sharer()->RateUs();
  EXPECT_EQ(game->os.opened.back(), "market://details?id=ir.alefba.game");
}

// One launch: the store and list position going in, the app ids present on the device, then the
// ids launched, the addresses opened and the event name expected.
struct LaunchCase {
  const char* what;
  int store, select;
  std::vector<std::string> installed;
  std::vector<std::string> launched, opened;
  const char* event;
};

class Launch : public WaysOut, public ::testing::WithParamInterface<LaunchCase> {};

// An app that is present is launched and no page opens; otherwise its link from the list of the
// current store opens. One event is sent in either case, even for position 40, where nothing is
// launched or opened.
TEST_P(Launch, OpensTheInstalledAppElseItsStorePage) {
  const LaunchCase& c = GetParam();
  game->prefs->SetInt("store", c.store);
  // Installed ids are put in place before the scene starts, as is the store.
  for (const auto& id : c.installed) game->os.installed.insert(id);
  Begin();
  LockLevelsManager::instance->launch(c.select);
  EXPECT_EQ(game->os.launched, c.launched);
  EXPECT_EQ(game->os.opened, c.opened);
  ASSERT_EQ(game->analytics.events.size(), 1u);
  EXPECT_EQ(game->analytics.events[0].name, c.event);
  ASSERT_EQ(game->analytics.events[0].params.size(), 1u);
  // The single parameter is a count of 1, held as long long; std::get throws if the variant holds
  // another type.
  EXPECT_EQ(std::get<long long>(game->analytics.events[0].params[0].second), 1);
}

INSTANTIATE_TEST_SUITE_P(
    Entries, Launch,
    ::testing::Values(
        LaunchCase{"installed", 1, 1, {"ir.maker.b"}, {"ir.maker.b"}, {}, "more_app"},
        LaunchCase{
            "by_its_desktop_id", 1, 2, {"org.maker.colors"}, {"org.maker.colors"}, {}, "more_app"},
        LaunchCase{"missing_google_play", 1, 2, {}, {}, {"g2"}, "more_app"},
        LaunchCase{"missing_bazaar", 2, 2, {"ir.maker.colors"}, {}, {"b2"}, "more_app"},
        LaunchCase{"myket_build", 3, 0, {}, {}, {"m0"}, "more_app"},
        LaunchCase{"no_store_page", 1, 3, {}, {}, {"g3"}, "more_app"},
        LaunchCase{"persian_list", 4, 10, {}, {}, {"g10"}, "more_App_persian"},
        LaunchCase{"past_the_list", 1, 40, {}, {}, {}, "more_App_persian"}),
    test_support::NameByWhat());

TEST_F(WaysOut, SupportCallsAndChatsWithAnEncodedMessage) {
  Begin();
  social* s = game->Object("Share")->Get<social>();
  s->call();
  // The message holds the characters that would end or split a query value: a space, &, = and #.
  s->openwhatsappnew("سلام & phone=1#x");
  ASSERT_EQ(game->os.opened.size(), 2u);
  EXPECT_EQ(game->os.opened[0], "tel://+982100000000");
  const std::string& chat = game->os.opened[1];
  ASSERT_EQ(chat.rfind("whatsapp://send?phone=989000000000&text=", 0), 0u) << chat;
  // Everything after "&text=" belongs to the message, so a raw separator found in it would mean
  // the encoding let one through.
  std::string text = chat.substr(chat.find("&text=") + 6);
  EXPECT_EQ(text.find_first_of("&=# "), std::string::npos)
      << "the message cannot add to the address";
  EXPECT_EQ(PercentDecode(text), "سلام & phone=1#x");

  // A number that is not one opens nothing and says which setting to fix.
  game->engine->GetServices().settings["support_phone"] = "123&x=1";
  // The settings are changed while the game runs, and the next call must already see them. The
  // count of opened addresses therefore stays at the two from before.
  game->engine->GetServices().settings["support_whatsapp"] = "+98900";
  s->call();
  s->openwhatsappnew("hi");
  EXPECT_EQ(game->os.opened.size(), 2u);
  bool named = false;
  // Other errors may be logged too, so it is enough that one of them names the setting.
  for (const auto& e : game->EventsOf("error"))
    named |= e.text.find("support_whatsapp") != std::string::npos;
  EXPECT_TRUE(named);
}

TEST(DesktopEntry, FoundInTheUserOrSystemFoldersAndNeverOutsideThem) {
  // The process id in the name keeps test runs going on at the same time out of each other's
  // folders.
  auto root =
      std::filesystem::temp_directory_path() / ("alefba-apps-" + std::to_string(::getpid()));
  std::filesystem::create_directories(root / "home/applications");
  std::filesystem::create_directories(root / "sys/applications");
  std::ofstream(root / "home/applications/ir.maker.a.desktop") << "[Desktop Entry]\n";
  std::ofstream(root / "sys/applications/ir.maker.b.desktop") << "[Desktop Entry]\n";
  std::ofstream(root / "secret.desktop") << "[Desktop Entry]\n";
  setenv("XDG_DATA_HOME", (root / "home").c_str(), 1);
  // The first system folder does not exist; the lookup must pass over it and go on to the next one
  // in the colon-separated list.
  setenv("XDG_DATA_DIRS", ("/nonexistent:" + (root / "sys").string()).c_str(), 1);
  EXPECT_TRUE(FindDesktopEntry("ir.maker.a"));
  EXPECT_TRUE(FindDesktopEntry("ir.maker.b"));
  EXPECT_FALSE(FindDesktopEntry("ir.maker.c"));
  for (const char* bad : {"../secret", "..", "", "a/b", "-x", "a b"})
    EXPECT_FALSE(FindDesktopEntry(bad)) << bad;
  DesktopOsActions os(false);
  EXPECT_TRUE(os.LaunchApp("ir.maker.b"));
  EXPECT_FALSE(os.LaunchApp("ir.maker.c"));
  // An app without an entry must be left out of the launched list, not merely reported as false.
  EXPECT_EQ(os.launched, std::vector<std::string>{"ir.maker.b"});
  unsetenv("XDG_DATA_HOME");
  unsetenv("XDG_DATA_DIRS");
  std::filesystem::remove_all(root);
}

// This process's children that have ended and were never reaped.
int Zombies() {
  // Walks /proc and reads the state and parent of each process. If /proc cannot be opened the loop
  // does not run and the result is 0.
  int n = 0;
  DIR* proc = opendir("/proc");
  while (dirent* e = proc ? readdir(proc) : nullptr) {
    std::ifstream stat(std::string("/proc/") + e->d_name + "/stat");
    std::string line;
    // Entries that are not processes have no stat file and are skipped, as are processes that end
    // during the walk.
    if (!std::getline(stat, line) || line.rfind(')') == std::string::npos) continue;
    // The program name stands in parentheses and may itself hold spaces or a ')'. Reading on from
    // the last ')' makes the next two fields the state and the parent id: "12 (a) b) Z 7" gives Z
    // and 7.
    std::istringstream rest(line.substr(line.rfind(')') + 1));
    char state = 0;
    int parent = 0;
    rest >> state >> parent;
    n += state == 'Z' && parent == getpid();
  }
  if (proc) closedir(proc);
  return n;
}

// Every address goes through the real check and, when allowed, to the opener (a script standing
// for xdg-open, given the address as one argument); each opener is reaped when it ends.
TEST(DesktopLinks, OnlyAllowedAddressesReachTheOpenerAndNoneLeavesAZombie) {
  const auto dir =
      std::filesystem::temp_directory_path() / ("alefba-opener-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  const auto script = dir / "opener", seen = dir / "seen";
  // Each run appends its first argument as one line, so an address split at its space would show
  // up as a different line.
  std::ofstream(script) << "#!/bin/sh\nprintf '%s\\n' \"$1\" >> '" << seen.string() << "'\n";
  std::filesystem::permissions(script, std::filesystem::perms::owner_all);
  struct Case {
    const char* address;
    bool opens;
  };
  const Case cases[] = {
      {"https://alefba.example/a b", true},
      {"http://alefba.example/", true},
      {"mailto:help@alefba.example", true},
      {"tel:+989120000000", true},
      {"whatsapp://send?phone=98912&text=سلام", true},
      {"market://details?id=ir.alefba.game", true},
      {"bazaar://details?id=ir.alefba.game", true},
      {"myket://comment?id=ir.alefba.game", true},
      {"file:///etc/passwd", false},
      {"javascript:alert(1)", false},
      {"/usr/bin/xterm", false},
      {"--help", false},
      {"HTTPS://alefba.example/", false},
      {"ftp://alefba.example/", false},
      {"https://alefba.example/\n--new-window", false},
      {"https://alefba.example/\r", false},
      {"", false},
  };
  std::vector<std::string> expected;
  {
    // The block destroys os before the polling below, so openers still running then must be reaped
    // without it being there.
    DesktopOsActions os(true, script.string());
    for (const Case& c : cases) {
      EXPECT_EQ(IsOpenableAddress(c.address), c.opens) << c.address;
      os.OpenUrl(c.address);
      if (c.opens) expected.push_back(c.address);
    }
  }
  std::vector<std::string> got;
  // Starts at -1 so that a count never taken cannot pass for zero zombies.
  int zombies = -1;
  // The openers run on their own, so the result is polled for at most 500 waits of 10 ms, about 5
  // s, ending early once all lines are in and no zombie is left.
  for (int i = 0; i < 500; ++i) {
    got.clear();
    std::ifstream in(seen);
    for (std::string line; std::getline(in, line);) got.push_back(line);
    zombies = Zombies();
    if (got.size() >= expected.size() && zombies == 0) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  // Openers may finish in any order, so both lists are sorted before they are compared.
  std::sort(got.begin(), got.end());
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(got, expected);
  EXPECT_EQ(zombies, 0);
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace alefba
