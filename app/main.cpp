// alefba: entry point. Parses the command line and runs the game, headless or in a window,
// or the settings tool.
#include <iostream>

#include "activities/content_check.h"
#include "app/command_line.h"
#include "app/content_dir.h"
#include "app/game_setup.h"
#include "app/prefs_command.h"
#include "app/reminders_command.h"
#include "engine/scenes/describe.h"

// The modes are tried in a fixed order and the first one that applies returns, so help wins over
// describe, describe over prefs and prefs over the content check; the game runs when none of them
// was asked for.
int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  // Handled before ParseCommandLine, which therefore sees none of these words. The --data option
  // counts only directly after "reminders": from `reminders --data DIR list` the erase leaves just
  // `list`.
  if (!args.empty() && args[0] == "reminders") {
    std::vector<std::string> words(args.begin() + 1, args.end());
    std::filesystem::path dir = alefba::DefaultDataDir();
    if (words.size() >= 2 && words[0] == "--data") {
      dir = words[1];
      words.erase(words.begin(), words.begin() + 2);
    }
    // The link is resolved here because the path ends up in a unit file, where /proc/self/exe
    // would mean whichever process reads it.
    return alefba::RunRemindersCommand(words, dir, std::filesystem::canonical("/proc/self/exe"),
                                       std::cout, std::cerr);
  }
  alefba::CommandLine cl;
  std::string error;
  if (!alefba::ParseCommandLine(args, cl, &error)) {
    std::cerr << "alefba: " << error << "\n";
    return 2;
  }
  if (cl.help) {
    std::cout << alefba::UsageText();
    return 0;
  }
  if (!cl.describe.empty()) {
    std::string text;
    if (!alefba::DescribeKind(cl.describe, text, &error)) {
      std::cerr << "alefba: " << error << "\n";
      return 2;
    }
    std::cout << text;
    return 0;
  }
  if (cl.prefs) {
    auto dir = cl.dataDir.empty() ? alefba::DefaultDataDir() : cl.dataDir;
    return alefba::RunPrefsCommand(cl.prefsArgs, dir / "settings.db", std::cout, std::cerr);
  }
  if (cl.checkContent) {
    auto content = alefba::FindContentDir(cl.contentDir, &error);
    if (content.empty()) {
      std::cerr << "alefba: " << error << "\n";
      return 2;
    }
    return alefba::RunCheckContent(cl.checkArgs, content, std::cout, std::cerr);
  }
  return alefba::RunGame(cl, std::cout, std::cerr);
}
