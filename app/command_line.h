// The command line of the game binary (see --help).
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace alefba {

struct Screenshot {
  double time = 0;
  std::string file;
};

struct CommandLine {
  bool help = false;
  bool headless = false;
  std::optional<double> seconds;  // game seconds to run; window mode runs until closed without it
  std::filesystem::path dataDir;  // empty: the user's data folder
  std::filesystem::path contentDir;                           // empty: looked for beside the binary
  std::string scene;                                          // empty: the build's start-up scene
  std::vector<std::pair<std::string, std::string>> settings;  // --set KEY=VALUE
  int width = 1280, height = 720;
  bool fullscreen = false;
  bool offline = false;
  bool online = false;  // reachability forced on (tests against a local server)
  std::optional<int> hour;
  std::optional<std::string> os;
  std::filesystem::path inputFile;
  std::vector<Screenshot> screenshots;
  bool verbose = false;  // print the per-frame diagnostic lines too
  // `prefs ...`: the words after "prefs"
  bool prefs = false;
  std::vector<std::string> prefsArgs;
  std::string describe;           // --describe KIND: the fields KIND takes in scene files
  bool autoplay = false;          // --autoplay: the lesson plays itself from its stroke data
  bool autoplayMistakes = false;  // --autoplay-mistakes: wrong answers first on word pages
  // `check-content ...`: the words after "check-content"
  bool checkContent = false;
  std::vector<std::string> checkArgs;
};

// Parses argv; false with *error on a mistake (the message says how to mend it).
bool ParseCommandLine(const std::vector<std::string>& args, CommandLine& out, std::string* error);
std::string UsageText();

// $XDG_DATA_HOME/alefba, else ~/.local/share/alefba.
std::filesystem::path DefaultDataDir();

}  // namespace alefba
