// The whole launch road against a real server on 127.0.0.1, run through the command line:
// the clip time decides the intro's clip, the start-up configuration decides the menu.
#include <gtest/gtest.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <filesystem>

#include "tests/support/local_http_server.h"
#include "tests/support/run_game.h"

namespace alefba {
namespace {

using test_support::EventTime;
using test_support::LocalHttpServer;
using test_support::RunGame;

// A printf format: the one %s takes app_status, so a literal percent sign added to this text would
// have to be doubled. Its id "1" matches the application_id=1 that the game sends, which is what
// makes this entry the one to pick.
const char* kOurs = R"({"id": "1", "app_status": "%s", "link_insta": "https://insta.test/ours",
  "link_whatsapp": "https://wa.test/ours", "link_telegram": "https://t.test/ours", "show_gift": "1",
  "show_button_in_gift": "1", "gift_text": "یک هدیه", "gift_link": "https://gift.test/ours",
  "show_video": "1", "video_link": "https://video.test/ours"})";
// A decoy that differs from kOurs in every field a test reads back, apart from the status when
// that is "4". Its own status is "4", so a game that took this entry would keep the menu closed
// even where ours says "1".
const char* kOther = R"({"id": "2", "app_status": "4", "link_insta": "https://insta.test/other",
  "link_whatsapp": "https://wa.test/other", "link_telegram": "https://t.test/other", "show_gift": "0",
  "show_button_in_gift": "0", "gift_text": "other", "gift_link": "https://gift.test/other",
  "show_video": "0", "video_link": "https://video.test/other"})";

// Puts the decoy first in applicationsData, so that taking the first entry instead of matching the
// id gives the wrong links.
std::string Configuration(const std::string& appStatus) {
  char ours[1024];
  std::snprintf(ours, sizeof ours, kOurs, appStatus.c_str());
  return std::string(
             R"({"status": "ok", "interData": [{"status": "200"}], "applicationsData": [)") +
         kOther + ", " + ours + "]}";
}

// Each test gets its own server and data directory, so stored values cannot pass from one test to
// the next. A test routes the configuration answer itself before it calls Run.
class OnlineRoad : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(server.Ok());
    char tmpl[] = "/tmp/alefba-online-XXXXXX";
    // mkdtemp fills in the X's in place, so it needs a writable array; the std::string copy
    // outlives that local array.
    dir = mkdtemp(tmpl);
    server.Route("/zarvesh/cliptime.php", 200, "12.5");
  }
  void TearDown() override { std::filesystem::remove_all(dir); }
  // Both hosts are the one local server, so every path the game asks for must be routed there. The
  // single quotes keep the spaces and parentheses of a system name in one argument, so `os` must
  // not hold a single quote itself.
  test_support::Outcome Run(double seconds, const std::string& os) {
    return RunGame("--headless --online --seconds " + std::to_string(seconds) + " --data " + dir +
                   " --os '" + os + "' --set media_host=" + server.BaseUrl() +
                   " --set account_host=" + server.BaseUrl());
  }
  // The stored value as `prefs get` prints it; "(missing)" when the key was never written.
  std::string Stored(const std::string& key) {
    // A second process reads the same data directory, so this sees what the finished run left on
    // disk. An empty stored value comes back as "", distinct from "(missing)"; otherwise the last
    // character, the line's end, is cut off.
    test_support::Outcome r = RunGame("prefs --data " + dir + " get " + key);
    if (r.code == 3) return "(missing)";
    return r.out.empty() ? r.out : r.out.substr(0, r.out.size() - 1);
  }
  LocalHttpServer server;
  std::string dir;
};

// A few frames of slack: the requests cross a real socket while the clock is simulated.
constexpr double kSlack = 4.0 / 60;

TEST_F(OnlineRoad, OnAListedSystemTheClipPlaysForTheClipTimeThenTheMenuFollows) {
  server.Route("/service/account/init", 200, Configuration("1"));
  // By the times checked below, the menu comes 17.5 + 5.5 = 23 s after the intro, so 28 s leaves
  // room for it.
  auto r = Run(28, "Android OS 11 / API-30 (RKQ1.201217.002)");
  ASSERT_EQ(r.code, 0) << r.out;
  double intro = EventTime(r.out, "scene intro"), main = EventTime(r.out, "scene main");
  double clip = EventTime(r.out, "log clip time is  12.5");
  // EventTime gives -1 for a line that is not in the output, so this stops the test before the
  // differences below are taken from a missing time.
  ASSERT_GT(clip, 0) << r.out;
  EXPECT_NEAR(clip - intro, 5, kSlack) << r.out;
  EXPECT_GT(EventTime(r.out, "sound video/intro.mp4"), 0) << "the clip plays with its sound\n"
                                                          << r.out;
  EXPECT_NEAR(main - clip, 12.5, kSlack) << r.out;
  EXPECT_NEAR(main - intro, 17.5, kSlack) << r.out;
  EXPECT_NEAR(EventTime(r.out, "scene menu") - main, 5.5, kSlack) << r.out;
  EXPECT_EQ(r.out.find(" error "), std::string::npos) << r.out;
}

TEST_F(OnlineRoad, OnAnUnlistedSystemNoClipPlaysAndMainOpensAfterTheBubbles) {
  server.Route("/service/account/init", 200, Configuration("1"));
  auto r = Run(20, "Android OS 12 / API-31 (SP1A.210812.016)");
  ASSERT_EQ(r.code, 0) << r.out;
  double intro = EventTime(r.out, "scene intro"), main = EventTime(r.out, "scene main");
  EXPECT_GT(EventTime(r.out,
                      "log your SDK verion is Android OS 12 / API-31 (SP1A.210812.016) so you cant "
                      "see the movie"),
            0)
      << r.out;
  EXPECT_EQ(EventTime(r.out, "sound video/intro.mp4"), -1) << r.out;
  // The server still offers 12.5 s here; 10.8 s instead of 17.5 s shows that no clip time is
  // waited for.
  EXPECT_NEAR(main - intro, 10.8, kSlack) << r.out;
}

TEST_F(OnlineRoad, AnUpdateDemandKeepsTheMenuClosedAndOnlyOurEntryIsStored) {
  // A store code from an earlier start and no client id: the id is not formed again.
  ASSERT_EQ(RunGame("prefs --data " + dir + " set store int 2").code, 0);
  server.Route("/service/account/init", 200, Configuration("4"));
  // Without the demand the menu would come about 10.8 + 5.5 = 16.3 s after the intro, so 26 s is
  // long enough for its absence to mean something.
  auto r = Run(26, "Android OS 12 / API-31");
  ASSERT_EQ(r.code, 0) << r.out;
  EXPECT_GT(EventTime(r.out, "scene main"), 0) << r.out;
  EXPECT_EQ(EventTime(r.out, "scene menu"), -1) << r.out;
  EXPECT_EQ(Stored("forceupdate"), "4");
  // Both entries have status "4" in this test, so the links and gift fields are what tell ours
  // from the other.
  EXPECT_EQ(Stored("linkinsta"), "https://insta.test/ours");
  EXPECT_EQ(Stored("linkWhatsapp"), "https://wa.test/ours");
  EXPECT_EQ(Stored("linktelegram"), "https://t.test/ours");
  EXPECT_EQ(Stored("show_gift"), "1");
  EXPECT_EQ(Stored("show_button_in_gift"), "1");
  EXPECT_EQ(Stored("gift_text"), "یک هدیه");
  EXPECT_EQ(Stored("gift_link"), "https://gift.test/ours");
  EXPECT_EQ(Stored("show_video"), "1");
  EXPECT_EQ(Stored("video_link"), "https://video.test/ours");
  // Stays empty if no such request came, and then the prefix check below fails too. With several
  // requests the last one is kept.
  std::string init;
  for (const auto& target : server.Requests())
    if (target.rfind("/service/account/init?", 0) == 0) init = target;
  EXPECT_EQ(init.rfind("/service/account/init?client_id=&application_id=1&device=", 0), 0u) << init;
  // The market_id is the store code set before the run.
  EXPECT_NE(init.find("&currect_app_version=1.0.0&market_id=2"), std::string::npos) << init;
}

TEST_F(OnlineRoad, ServerTextsCannotForgeEventLinesOrReachTheTerminalRaw) {
  // Takes the place of the fixture's 12.5. Printed raw, its second line would read as a quit event
  // at 1.000.
  server.Route("/zarvesh/cliptime.php", 200, "x\n1.000 quit\r\x1b[2J\x07");
  server.Route("/service/account/init", 200, Configuration("1"));
  auto r = Run(6, "Android OS 11 / API-30\x1b[31m");
  ASSERT_EQ(r.code, 0) << r.out;
  EXPECT_EQ(EventTime(r.out, "quit"), -1) << r.out;
  EXPECT_EQ(r.out.find("\n1.000 quit"), std::string::npos) << r.out;
  // Searches the whole output, so the escape character in the --os text is covered as well as
  // those from the server. The message shows the character's code, 27 for \x1b.
  for (char c : {'\x1b', '\x07', '\r'})
    EXPECT_EQ(r.out.find(c), std::string::npos) << int(c) << r.out;
  // In a raw string the backslashes are literal: the log must hold a backslash and an n where the
  // server sent a line break.
  EXPECT_NE(r.out.find(R"(log clip time is not a number: "x\n1.000 quit\r\x1b[2J\x07")"),
            std::string::npos)
      << r.out;
}

TEST_F(OnlineRoad, AnErrorPageIsNoConfigurationAndTheDeviceIsSentAsAKindOnly) {
  // A 500 page whose body would ask for an update.
  server.Route("/service/account/init", 500, Configuration("4"));
  auto r = Run(20, "Android OS 12 / API-31");
  ASSERT_EQ(r.code, 0) << r.out;
  EXPECT_GT(EventTime(r.out, "log start-up configuration: no answer (HTTP 500); nothing stored"), 0)
      << r.out;
  // Had the body been taken, its status "4" would have kept the menu closed.
  EXPECT_GT(EventTime(r.out, "scene menu"), 0) << r.out;
  EXPECT_EQ(Stored("forceupdate"), "(missing)");
  EXPECT_EQ(Stored("linkinsta"), "(missing)") << "never written";
  std::string init;
  for (const auto& target : server.Requests())
    if (target.rfind("/service/account/init?", 0) == 0) init = target;
  utsname u{};
  ASSERT_EQ(uname(&u), 0);
  // On 64-bit Linux this is "&device=Linux%20x86_64&"; the closing & makes sure nothing more is
  // sent after the machine kind.
  const std::string device = "&device=" + std::string(u.sysname) + "%20" + u.machine + "&";
  EXPECT_NE(init.find(device), std::string::npos) << init;
  // Zeroed and filled to one byte less than its size, so the name is terminated even if it was cut
  // short.
  char host[256] = {};
  ASSERT_EQ(gethostname(host, sizeof host - 1), 0);
  // A host that is itself named "Linux", say, would rightly be found in the device text, so the
  // check is left out for it.
  if (std::string(host) != u.sysname && std::string(host) != u.machine)
    EXPECT_EQ(init.find(host), std::string::npos) << init;
}

}  // namespace
}  // namespace alefba
