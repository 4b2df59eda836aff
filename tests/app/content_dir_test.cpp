// Where the game looks for its content, and the game run from an install prefix.
#include "app/content_dir.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "tests/support/run_game.h"

namespace alefba {
namespace {

namespace fs = std::filesystem;
using test_support::Outcome;
using test_support::RunCommand;
using test_support::RunGame;

// Checks where the game finds its content, first through ContentDirCandidates and FindContentDir,
// then by running the binary. InstalledGame builds a temporary prefix and starts the game from its
// bin folder, so places derived from the binary fall inside that prefix. The last test uses the
// built game directly to check which screenshot times get a frame. Runs are judged by exit code,
// output and files.
TEST(ContentDir, TheFlagAloneElseBesideTheBinaryThenTheInstallPrefix) {
  EXPECT_EQ(ContentDirCandidates("/some/where", "/opt/x/bin/alefba"),
            std::vector<fs::path>{"/some/where"});
  // Order is part of the contract: the folder beside the binary comes before the prefix's share
  // folder. For /opt/x/bin/alefba that is /opt/x/bin/content, then /opt/x/share/alefba.
  EXPECT_EQ(ContentDirCandidates("", "/opt/x/bin/alefba"),
            (std::vector<fs::path>{"/opt/x/bin/content", "/opt/x/share/alefba"}));
  EXPECT_TRUE(ContentDirCandidates("", "").empty()) << "an unknown binary place is no place";
}

TEST(ContentDir, AFlagNamingNoContentIsRefused) {
  std::string error;
  // An empty path is the sign of failure, with the reason left in the error string.
  EXPECT_TRUE(FindContentDir("/nonexistent/content", &error).empty());
  EXPECT_NE(error.find("--content /nonexistent/content"), std::string::npos) << error;
  EXPECT_EQ(FindContentDir(ALEFBA_CONTENT_DIR, &error), fs::path(ALEFBA_CONTENT_DIR));
}

// A prefix of its own, bin/alefba a hard link of the built game (a copy where links fail), so
// the game sees itself there.
class InstalledGame : public ::testing::Test {
 protected:
  void SetUp() override {
    // The prefix is made next to the built binary to stay on the same file system, which a hard
    // link requires. mkdtemp replaces the X's in place, so it needs a writable string.
    std::string tmpl = (fs::path(ALEFBA_BINARY).parent_path() / "prefix-test-XXXXXX").string();
    ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
    prefix = tmpl;
    fs::create_directories(prefix / "bin");
    fs::create_directories(prefix / "data");
    std::error_code ec;
    // The error_code form reports a failed link instead of throwing, which leaves room for the
    // copy below.
    fs::create_hard_link(ALEFBA_BINARY, prefix / "bin/alefba", ec);
    if (ec) fs::copy_file(ALEFBA_BINARY, prefix / "bin/alefba");
  }
  // remove_all deletes a symbolic link without following it, so the real content behind
  // share/alefba survives.
  void TearDown() override { fs::remove_all(prefix); }
  Outcome Run(const std::string& args) {
    return RunCommand((prefix / "bin/alefba").string() +
                      " --headless --offline --seconds 0.5 --data " + (prefix / "data").string() +
                      " " + args);
  }
  fs::path prefix;
};

TEST_F(InstalledGame, FindsShareAlefbaOrTheFlagOrSaysWhereItLooked) {
  // This run must come before share/alefba is created below, as it expects the search to find
  // nothing.
  Outcome none = Run("");
  EXPECT_EQ(none.code, 2) << none.out;
  EXPECT_NE(none.out.find("no game content found"), std::string::npos) << none.out;
  EXPECT_NE(none.out.find((prefix / "share/alefba").string()), std::string::npos) << none.out;

  Outcome flag = Run(std::string("--content ") + ALEFBA_CONTENT_DIR);
  EXPECT_EQ(flag.code, 0) << flag.out;
  EXPECT_NE(flag.out.find("scene startup"), std::string::npos) << flag.out;

  fs::create_directories(prefix / "share");
  fs::create_directory_symlink(ALEFBA_CONTENT_DIR, prefix / "share/alefba");
  Outcome installed = Run("");
  EXPECT_EQ(installed.code, 0) << installed.out;
  EXPECT_NE(installed.out.find("scene startup"), std::string::npos) << installed.out;
  EXPECT_EQ(installed.out.find(" error"), std::string::npos) << installed.out;
}

TEST(HeadlessScreenshots, OneAtTheLastSecondIsDrawnAndOneLaterHasNoFrame) {
  char tmpl[] = "/tmp/alefba-end-XXXXXX";
  ASSERT_NE(mkdtemp(tmpl), nullptr);
  fs::path dir = tmpl;
  // The end is inclusive: a shot at 2 s in a 2 s run still gets its frame.
  Outcome end = RunGame("--headless --offline --seconds 2 --size 320x180 --data " + dir.string() +
                        " --screenshot 2:" + (dir / "end.png").string());
  EXPECT_EQ(end.code, 0) << end.out;
  EXPECT_TRUE(fs::exists(dir / "end.png")) << end.out;
  EXPECT_EQ(end.out.find("no frame"), std::string::npos) << end.out;

  // 2.5 s lies past the 2 s end, so the run must report the missed shot and exit with 1, leaving
  // no file.
  Outcome late = RunGame("--headless --offline --seconds 2 --size 320x180 --data " + dir.string() +
                         " --screenshot 2.5:" + (dir / "late.png").string());
  EXPECT_EQ(late.code, 1) << late.out;
  EXPECT_NE(late.out.find("no frame at 2.5 s"), std::string::npos) << late.out;
  EXPECT_FALSE(fs::exists(dir / "late.png"));
  fs::remove_all(dir);
}

}  // namespace
}  // namespace alefba
