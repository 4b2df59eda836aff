// The game binary run as an author or a check runs it: headless, with a data folder.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "tests/support/run_game.h"

namespace {

using alefba::test_support::EventTime;
using alefba::test_support::Outcome;
using alefba::test_support::RunGame;

// Runs the game binary as a command and judges it by exit code, printed event lines and the files
// it leaves. Each test gets a fresh folder under /tmp for its data, so stored prefs carry over
// from one run to the next inside a test but not between tests. EventTime takes the time of a
// named event from the output, which lets the tests check the simulated timeline.
class HeadlessRun : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/alefba-cli-XXXXXX";
    dir = mkdtemp(tmpl);
  }
  void TearDown() override { std::filesystem::remove_all(dir); }
  std::string dir;
};

TEST_F(HeadlessRun, OfflineRoadReachesTheMenuAndClearsTheLaunchFlags) {
  // Flags from an earlier launch that the intro must clear.
  ASSERT_EQ(RunGame("prefs --data " + dir + " set phoneee int 1").code, 0);
  ASSERT_EQ(RunGame("prefs --data " + dir + " set Issayhello int 1").code, 0);
  // 21 s has to cover the whole road: intro begins before 4.5 s, main follows more than 9.5 s
  // later, and the menu about 5.5 s after that.
  Outcome r = RunGame("--headless --seconds 21 --offline --data " + dir);
  ASSERT_EQ(r.code, 0) << r.out;
  double intro = EventTime(r.out, "scene intro");
  double main = EventTime(r.out, "scene main");
  // Two waits (4 s, then 1.5 s), each ending on a frame, from a start that is not on a whole
  // second: up to two frames late.
  EXPECT_NEAR(EventTime(r.out, "scene menu"), main + 5.5 + 1.0 / 60, 1.0 / 60 + 1e-6) << r.out;
  EXPECT_NEAR(EventTime(r.out, "sound sounds/drop.ogg"), 0.4, 1e-9) << r.out;
  EXPECT_GE(intro, 3.0) << r.out;
  EXPECT_LT(intro, 4.5) << "the load of intro took long: " << r.out;
  EXPECT_GT(main, intro + 9.5) << r.out;
  EXPECT_EQ(r.out.find(" error"), std::string::npos) << r.out;
  // The prefs command prints the value and a newline, so the comparison includes both.
  EXPECT_EQ(RunGame("prefs --data " + dir + " get Issayhello").out, "0\n");
  EXPECT_EQ(RunGame("prefs --data " + dir + " get phoneee").out, "0\n");
  // The intro's loader marks the way in; the app controller reads and clears the mark.
  EXPECT_EQ(RunGame("prefs --data " + dir + " get \"he is in game\"").out, "0\n");
  EXPECT_EQ(RunGame("prefs --data " + dir + " get store").out, "2\n");
}

TEST_F(HeadlessRun, ScreenshotsAreSavedAtTheirTimes) {
  std::string a = dir + "/loading.png", b = dir + "/intro.png";
  // The run ends at 6.1 s, just after the second shot, so both times fall inside it.
  Outcome r = RunGame("--headless --seconds 6.1 --offline --data " + dir +
                      " --screenshot 3.5:" + a + " --screenshot 6:" + b + " --size 640x360");
  ASSERT_EQ(r.code, 0) << r.out;
  for (auto& f : {a, b}) {
    ASSERT_TRUE(std::filesystem::exists(f)) << f;
    std::ifstream in(f, std::ios::binary);
    char sig[8] = {};
    in.read(sig, 8);
    // A PNG file starts with a non-letter byte followed by the letters PNG, hence the offset of
    // one.
    EXPECT_EQ(std::string(sig + 1, 3), "PNG");
    // The signature alone would also pass for a file cut off after its header, so a minimum size
    // is required too.
    EXPECT_GT(std::filesystem::file_size(f), 2000u);
  }
}

TEST_F(HeadlessRun, ScriptedInputAndMistakesOnTheCommandLine) {
  std::ofstream(dir + "/taps.txt") << "0.5 down 640 360\n0.55 up 640 360\n";
  Outcome tap = RunGame("--headless --seconds 3 --offline --scene intro --data " + dir +
                        " --input " + dir + "/taps.txt");
  ASSERT_EQ(tap.code, 0) << tap.out;
  // A tap shows the level-loader object at once, which opens "main".
  EXPECT_NE(tap.out.find("scene main"), std::string::npos) << tap.out;

  Outcome unknownScene = RunGame("--headless --seconds 1 --scene nowhere --data " + dir);
  EXPECT_NE(unknownScene.code, 0);
  EXPECT_NE(unknownScene.out.find("nowhere"), std::string::npos);
  Outcome badSet = RunGame("--headless --seconds 1 --set media_hots=x --data " + dir);
  EXPECT_EQ(badSet.code, 2);
  EXPECT_NE(badSet.out.find("media_host"), std::string::npos) << badSet.out;
  // A number the scenes' fields cannot hold is refused before the run, not met on the intro.
  for (const char* bad : {"application_id=1e308", "application_id=0", "application_id=seven",
                          "application_id=4294967297"}) {
    Outcome r =
        RunGame(std::string("--headless --seconds 1 --offline --set ") + bad + " --data " + dir);
    EXPECT_EQ(r.code, 2) << bad << "\n" << r.out;
    EXPECT_NE(r.out.find(std::string("--set ") + bad + ": needs"), std::string::npos) << r.out;
  }
  Outcome help = RunGame("--help");
  EXPECT_EQ(help.code, 0);
  EXPECT_NE(help.out.find("--screenshot T:FILE"), std::string::npos);
}

TEST_F(HeadlessRun, BadInputEndsWithAMessageAndAFailingCode) {
  struct Case {
    std::string args;
    const char* says;
  };
  // The rows fail at different stages: some while options or the script are read, others only when
  // a screenshot is saved. /dev/full can be opened but refuses writes for lack of space, so the
  // save must check its writes as well as the opening.
  const Case cases[] = {
      {"--seconds nan", "--seconds needs a finite number"},
      {"--seconds 1 --input /dev/zero", "is larger than"},
      {"--seconds 1 --input " + dir, "is a folder"},
      {"--seconds 1 --data ''", "--data needs a folder"},
      {"--seconds 0.5 --screenshot 0.2:/dev/full", "could not save screenshot /dev/full"},
      {"--seconds 0.5 --screenshot 0.2:" + dir + "/no/such/folder/x.png",
       "could not save screenshot"},
  };
  for (const Case& c : cases) {
    // The row's arguments come last, so "--data ''" follows a valid --data and must still be
    // refused.
    Outcome r = RunGame("--headless --offline --scene startup --data " + dir + "/d " + c.args);
    EXPECT_NE(r.code, 0) << c.args << "\n" << r.out;
    EXPECT_NE(r.out.find(c.says), std::string::npos) << c.args << "\n" << r.out;
  }
}

TEST_F(HeadlessRun, WithoutADisplayTheWindowModeSaysSoInOneLine) {
  // Without --headless the game wants a window, and env removes the variables that would lead it
  // to a display or choose a video driver.
  Outcome r = RunGame("--data " + dir, "env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER");
  EXPECT_NE(r.code, 0);
  EXPECT_NE(r.out.find("no display"), std::string::npos) << r.out;
  // Exactly one newline means the message is the entire output, with no library chatter around it.
  EXPECT_EQ(std::count(r.out.begin(), r.out.end(), '\n'), 1) << r.out;
}

}  // namespace
