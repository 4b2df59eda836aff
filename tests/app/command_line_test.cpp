// Parsing of the game's command line and of scripted input.
#include "app/command_line.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "app/input_script.h"

namespace alefba {
namespace {

// Feeds argument lists to ParseCommandLine and script texts to ParseInputScript and
// ReadInputScript, then checks the parsed values or the wording of the refusal. Mistakes come back
// as false plus a message in the error string; some parses expected to succeed pass nullptr for
// it. Parsed events go one by one through ApplyEvent into an Input, whose state is read after
// BeginFrame. The tests share no state, since each builds its own CommandLine or event list.
TEST(CommandLineTest, ReadsEveryOption) {
  CommandLine cl;
  std::string error;
  ASSERT_TRUE(ParseCommandLine({"--headless",   "--seconds",
                                "16",           "--offline",
                                "--data",       "/tmp/d",
                                "--scene",      "intro",
                                "--set",        "media_host=http://127.0.0.1:9/x?a=b",
                                "--size",       "1024x768",
                                "--hour",       "20",
                                "--os",         "Android OS 11 / API-30",
                                "--input",      "in.txt",
                                "--screenshot", "3.5:a.png",
                                "--screenshot", "6:b.png"},
                               cl, &error))
      << error;
  EXPECT_TRUE(cl.headless);
  EXPECT_DOUBLE_EQ(*cl.seconds, 16);
  EXPECT_TRUE(cl.offline);
  EXPECT_EQ(cl.dataDir, "/tmp/d");
  EXPECT_EQ(cl.scene, "intro");
  // The size is asserted, not just expected, because the next line indexes the list and must not
  // run on an empty one.
  ASSERT_EQ(cl.settings.size(), 1u);
  EXPECT_EQ(cl.settings[0].second, "http://127.0.0.1:9/x?a=b");  // only the first '=' splits
  EXPECT_EQ(cl.width, 1024);
  EXPECT_EQ(*cl.hour, 20);
  EXPECT_EQ(*cl.os, "Android OS 11 / API-30");
  // A repeated --screenshot adds to the list in the order given. Each value splits at the colon,
  // so "3.5:a.png" becomes time 3.5 and file "a.png".
  ASSERT_EQ(cl.screenshots.size(), 2u);
  EXPECT_DOUBLE_EQ(cl.screenshots[0].time, 3.5);
  EXPECT_EQ(cl.screenshots[1].file, "b.png");
}

TEST(CommandLineTest, OnlineForcesANetwork) {
  CommandLine cl;
  ASSERT_TRUE(ParseCommandLine({"--online"}, cl, nullptr));
  EXPECT_TRUE(cl.online);
  EXPECT_FALSE(cl.offline);
}

TEST(CommandLineTest, PrefsTakesTheRestOfTheLine) {
  CommandLine cl;
  // Options directly after "prefs" are still read as options, so "--data D" sets the folder.
  // Collecting starts at "set", and an argument with blanks in it stays one element.
  ASSERT_TRUE(
      ParseCommandLine({"prefs", "--data", "D", "set", "he is in game", "int", "1"}, cl, nullptr));
  EXPECT_TRUE(cl.prefs);
  EXPECT_EQ(cl.dataDir, "D");
  EXPECT_EQ(cl.prefsArgs, (std::vector<std::string>{"set", "he is in game", "int", "1"}));
}

TEST(CommandLineTest, MistakesAreRefusedWithAHint) {
  // Each row is a whole command line that must fail. Some are malformed, while others parse but
  // break a rule: --headless without --seconds, hour 24, or --offline together with --online.
  // 1e999 is too large for a double.
  std::vector<std::vector<std::string>> bad = {
      {"--headless"},
      {"--seconds", "x"},
      {"--size", "10x10"},
      {"--size", "wide"},
      {"--hour", "24"},
      {"--set", "novalue"},
      {"--set", "=v"},
      {"--screenshot", "3.5"},
      {"--screenshot", "a:b"},
      {"--frobnicate"},
      {"--data"},
      {"--offline", "--online"},
      // Numbers that are no time, and empty folders and files.
      {"--seconds", "nan"},
      {"--seconds", "inf"},
      {"--seconds", "-1"},
      {"--seconds", "1e999"},
      {"--screenshot", "nan:a.png"},
      {"--screenshot", "inf:a.png"},
      {"--screenshot", "-1:a.png"},
      {"--data", ""},
      {"prefs", "--data", "", "dump"},
      {"--input", ""}};
  for (auto& args : bad) {
    CommandLine cl;
    std::string error;
    // The first argument labels a failure, so a row must hold at least one element.
    EXPECT_FALSE(ParseCommandLine(args, cl, &error)) << args[0];
    EXPECT_NE(error.find("--help"), std::string::npos) << error;
  }
}

TEST(InputScriptTest, ReadsEveryEventKindSortedByTime) {
  std::vector<ScriptedEvent> events;
  std::string error;
  // The times are written out of order on purpose. The events must come back as 1 down, 1.2 move,
  // 1.5 up, 2 back, 2.5 space, 3 text; the comment and the blank line yield none.
  ASSERT_TRUE(ParseInputScript(
      "# a tap and some typing\n1.5 up 10 20\n1 down 10 20\n\n2 key back\n2.5 key space\n"
      "3 text سلام بچه‌ها\n1.2 move 11 21\n",
      events, &error))
      << error;
  ASSERT_EQ(events.size(), 6u);
  EXPECT_EQ(events[0].kind, ScriptedEvent::Kind::Down);
  EXPECT_EQ(events[1].kind, ScriptedEvent::Kind::Move);
  EXPECT_EQ(events[2].kind, ScriptedEvent::Kind::Up);
  EXPECT_EQ(events[5].text, "سلام بچه‌ها");
}

TEST(InputScriptTest, ABadLineIsNamed) {
  for (const char* text : {"x down 1 2", "1 jump", "1 down 5", "1 key enter", "-1 up 1 1"}) {
    std::vector<ScriptedEvent> events;
    std::string error;
    EXPECT_FALSE(ParseInputScript(std::string("0 down 1 1\n") + text, events, &error)) << text;
    EXPECT_NE(error.find("line 2"), std::string::npos) << error;
  }
}

TEST(CommandLineTest, ControlCharactersInAMistakeAreWrittenOut) {
  CommandLine cl;
  std::string error;
  // Printed raw, the newline would let "1.000 quit" stand as a line of its own, and the escape
  // byte would reach the terminal as a control sequence.
  EXPECT_FALSE(ParseCommandLine({"--x\n1.000 quit\x1b[2J"}, cl, &error));
  EXPECT_EQ(error.find('\n'), std::string::npos) << error;
  EXPECT_EQ(error.find('\x1b'), std::string::npos) << error;
  EXPECT_NE(error.find("--x\\n1.000 quit\\x1b[2J"), std::string::npos) << error;
}

TEST(InputScriptTest, MoreThanAnEventTakesIsAMistake) {
  // The last row shows that # does not start a comment after an event; it counts as surplus like
  // any other word.
  for (const char* text : {"1 down 5 5 6", "1 key back now", "1 up 1 1 #"}) {
    std::vector<ScriptedEvent> events;
    std::string error;
    EXPECT_FALSE(ParseInputScript(text, events, &error)) << text;
    EXPECT_NE(error.find("more after the event"), std::string::npos) << error;
  }
  std::vector<ScriptedEvent> events;
  // Blanks after a finished event are ignored, but a text event keeps its inner double blank and
  // its trailing one.
  EXPECT_TRUE(ParseInputScript("1 down 5 5   \n2 text two  words \n", events, nullptr));
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events[1].text, "two  words ");
}

TEST(InputScriptTest, FilesThatAreNoScriptAreRefusedWithAReason) {
  const std::filesystem::path dir = std::filesystem::temp_directory_path();
  struct Case {
    std::filesystem::path path;
    const char* says;
  };
  // /dev/zero never reaches an end, so the reader has to stop at a size limit; reading until end
  // of file would not return.
  const Case cases[] = {
      {dir, "is a folder"},
      {"/dev/zero", "is larger than"},
      {dir / "alefba-no-such-script.txt", "cannot be read"},
  };
  for (const Case& c : cases) {
    std::vector<ScriptedEvent> events;
    std::string error;
    EXPECT_FALSE(ReadInputScript(c.path, events, &error)) << c.path;
    EXPECT_NE(error.find(c.says), std::string::npos) << error;
    EXPECT_NE(error.find(c.path.string()), std::string::npos) << error;
  }
}

TEST(InputScriptTest, ATapBetweenTwoFramesCountsAsPressAndRelease) {
  Input in;
  std::vector<ScriptedEvent> events;
  // All three events share time 0, so only their written order puts the press before the release.
  ASSERT_TRUE(ParseInputScript("0 down 5 5\n0 up 5 5\n0 key space\n", events, nullptr));
  for (auto& e : events) ApplyEvent(e, in);
  in.BeginFrame();
  EXPECT_TRUE(in.PointerPressed());
  EXPECT_TRUE(in.PointerReleased());
  EXPECT_TRUE(in.SpaceReleased());
  // Press and release last for one frame. With no new events the second BeginFrame drops the
  // press, and the pointer is not held because it was already released.
  in.BeginFrame();
  EXPECT_FALSE(in.PointerPressed());
  EXPECT_FALSE(in.PointerHeld());
}

}  // namespace
}  // namespace alefba
