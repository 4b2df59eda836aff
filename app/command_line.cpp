/*
 * Turns the argument list into a filled CommandLine, or into one error message that points to the
 * help text. A single pass over the arguments stores each option as soon as it is read, and the
 * rules that involve several options are checked after the pass. Number values go through two
 * strict converters that accept a text only if it is a number to its last character. The help text
 * and the default data folder are separate functions that the parser does not call.
 */
#include "app/command_line.h"

#include <charconv>
#include <cmath>
#include <cstdlib>

#include "app/one_line.h"

namespace alefba {

std::string UsageText() {
  return R"(alefba - a Persian alphabet game for young children

Usage:
  alefba [--data DIR] [--scene NAME] [--set KEY=VALUE]... [--fullscreen]   play in a window (1280x720)
  alefba --headless --seconds S [--data DIR] [--scene NAME] [--set KEY=VALUE]...
         [--size WxH] [--offline | --online] [--hour H] [--os TEXT] [--input FILE] [--screenshot T:FILE]...
  alefba prefs [--data DIR] dump | get KEY | set KEY int|float|string VALUE | delete KEY
  alefba check-content [--show LETTER_FILE | --centre-lines LETTER_FILE]
                                            check letter files, words and lesson scenes

Options:
  --data DIR          folder of the stored settings (default: $XDG_DATA_HOME/alefba)
  --content DIR       the game's content (default: content/ beside the binary, else
                      ../share/alefba from the binary's folder)
  --scene NAME        start in this scene instead of the start-up scene
  --set KEY=VALUE     override a setting of content/settings.json (hosts, probe address)
  --headless          run without a display on a simulated clock (60 frames a game second),
                      printing one line per event: <t> <kind> <text>
                      (kinds: scene, log, error, open, toast, quit, sound)
  --seconds S         game seconds to run (window mode too)
  --size WxH          screen size in pixels (default 1280x720)
  --fullscreen        the window fills the screen (F11 switches)
  --offline           the device reports no network (and no request leaves)
  --online            the device reports a network whatever its interfaces say
  --hour H            the local hour (0-23)
  --os TEXT           the operating-system description
  --input FILE        scripted input, one event a line: "T down X Y", "T move X Y", "T up X Y",
                      "T key back", "T key space", "T text WORDS" (screen pixels, T seconds);
                      in a window also "T window W H" (resize) and "T key f11"
  --screenshot T:FILE save the frame drawn at game time T as a PNG (repeatable)
  --describe KIND     print the fields KIND (a component, "object" or "rect") takes in scene files
  --autoplay          play the lesson on screen as a child would, from its stroke data
                      (word lessons: drags, touches, catches and writes page by page)
  --autoplay-mistakes as --autoplay, but first answer wrongly on every word page, enough
                      to lose its hearts (wrong releases, pictures, letters and strokes)
  --verbose           print the per-frame diagnostic lines too (kind: verbose)
  --help              this text
)";
}

// Only builds a path; it creates nothing and does not check that the folder exists. A variable
// that is set but empty counts as unset, so an empty HOME leads to the current folder rather than
// to a path starting at the root.
std::filesystem::path DefaultDataDir() {
  if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg)
    return std::filesystem::path(xdg) / "alefba";
  if (const char* home = std::getenv("HOME"); home && *home)
    return std::filesystem::path(home) / ".local/share/alefba";
  return std::filesystem::current_path() / ".alefba";
}

namespace {
// Finite numbers only: from_chars also takes "nan" and "inf".
bool ToDouble(const std::string& s, double& out) {
  auto r = std::from_chars(s.data(), s.data() + s.size(), out);
  // The end pointer must reach the end of the text because from_chars stops quietly at the first
  // character it can't use: "3.5s" would otherwise pass as 3.5. By then out may already hold that
  // 3.5, so callers use it only after true.
  return r.ec == std::errc() && r.ptr == s.data() + s.size() && std::isfinite(out);
}
// A number too large for int, an empty text, a leading space or a leading plus sign all give
// false.
bool ToInt(const std::string& s, int& out) {
  auto r = std::from_chars(s.data(), s.data() + s.size(), out);
  return r.ec == std::errc() && r.ptr == s.data() + s.size();
}
}  // namespace

// On failure, out keeps whatever was stored before the bad argument, so use it only after true.
// error may be null.
bool ParseCommandLine(const std::vector<std::string>& args, CommandLine& out, std::string* error) {
  auto fail = [&](const std::string& m) {
    if (error) *error = m + " (see alefba --help)";
    return false;
  };
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    // Takes the next argument as the option's value and moves i past it, so the loop doesn't read
    // it again as an option. The value is taken even if it begins with dashes.
    auto value = [&](std::string& v) {
      if (i + 1 >= args.size()) return false;
      v = args[++i];
      return true;
    };
    std::string v;
    if (a == "--help" || a == "-h") {
      // Parsing goes on after this, so a bad argument later in the list still fails.
      out.help = true;
    } else if (a == "prefs" && !out.prefs) {
      out.prefs = true;
      // Everything after "prefs" is its own, but --data may still come first.
      for (++i; i < args.size(); ++i) {
        // For example, "prefs --data d get k" sets the folder to d and leaves "get k"; once a word
        // has been collected, a later --data is passed on as a plain word.
        if (args[i] == "--data" && out.prefsArgs.empty()) {
          if (i + 1 >= args.size() || args[i + 1].empty()) return fail("--data needs a folder");
          out.dataDir = args[++i];
        } else {
          out.prefsArgs.push_back(args[i]);
        }
      }
    } else if (a == "check-content" && !out.checkContent && i == 0) {
      out.checkContent = true;
      // Everything after the command is handed over unparsed, which is why the command is
      // recognised only as the first argument.
      out.checkArgs.assign(args.begin() + 1, args.end());
      break;
    } else if (a == "--describe") {
      if (!value(out.describe) || out.describe.empty())
        return fail("--describe needs a kind, e.g. Sprite, object or rect");
    } else if (a == "--autoplay") {
      out.autoplay = true;
    } else if (a == "--autoplay-mistakes") {
      out.autoplay = out.autoplayMistakes = true;
    } else if (a == "--headless") {
      out.headless = true;
    } else if (a == "--fullscreen") {
      out.fullscreen = true;
    } else if (a == "--offline") {
      out.offline = true;
    } else if (a == "--verbose") {
      out.verbose = true;
    } else if (a == "--online") {
      out.online = true;
    } else if (a == "--seconds") {
      double s = 0;
      if (!value(v) || !ToDouble(v, s) || s < 0)
        return fail("--seconds needs a finite number of seconds, 0 or more");
      out.seconds = s;
    } else if (a == "--data") {
      if (!value(v) || v.empty()) return fail("--data needs a folder");
      out.dataDir = v;
    } else if (a == "--content") {
      if (!value(v) || v.empty()) return fail("--content needs a folder");
      out.contentDir = v;
    } else if (a == "--scene") {
      if (!value(v) || v.empty()) return fail("--scene needs a scene name");
      out.scene = v;
    } else if (a == "--set") {
      if (!value(v)) return fail("--set needs KEY=VALUE");
      // The first equals sign splits, so "a=b=c" gives key "a" and value "b=c". An empty value is
      // accepted, an empty key is not. Repeated options are kept in the order given.
      size_t eq = v.find('=');
      if (eq == std::string::npos || eq == 0)
        return fail("--set needs KEY=VALUE, got \"" + OneLine(v) + "\"");
      out.settings.push_back({v.substr(0, eq), v.substr(eq + 1)});
    } else if (a == "--size") {
      if (!value(v)) return fail("--size needs WxH");
      size_t x = v.find('x');
      int w = 0, h = 0;
      // The test for a missing x must come first, since the substr calls rely on a real position.
      // "1280x720x2" fails because its second part, "720x2", is not a whole number. Both limits,
      // 16 and 8192, are themselves allowed.
      if (x == std::string::npos || !ToInt(v.substr(0, x), w) || !ToInt(v.substr(x + 1), h) ||
          w < 16 || h < 16 || w > 8192 || h > 8192)
        return fail("--size needs WxH such as 1280x720");
      out.width = w;
      out.height = h;
    } else if (a == "--hour") {
      int h = 0;
      if (!value(v) || !ToInt(v, h) || h < 0 || h > 23)
        return fail("--hour needs an hour from 0 to 23");
      out.hour = h;
    } else if (a == "--os") {
      if (!value(v)) return fail("--os needs a text");
      out.os = v;
    } else if (a == "--input") {
      if (!value(v) || v.empty()) return fail("--input needs a file");
      out.inputFile = v;
    } else if (a == "--screenshot") {
      if (!value(v)) return fail("--screenshot needs T:FILE");
      // The first colon ends the time, so the file name may contain colons: "3.5:a:b.png" saves
      // "a:b.png" at 3.5. "3.5:" is refused for its empty name.
      size_t colon = v.find(':');
      double t = 0;
      if (colon == std::string::npos || !ToDouble(v.substr(0, colon), t) || t < 0 ||
          colon + 1 >= v.size())
        return fail("--screenshot needs T:FILE such as 3.5:loading.png");
      out.screenshots.push_back({t, v.substr(colon + 1)});
    } else {
      return fail("unknown option \"" + OneLine(a) + "\"");
    }
  }
  // Checked after the loop so that --seconds may stand before or after --headless. Help, prefs and
  // check-content are exempt.
  if (out.headless && !out.seconds && !out.prefs && !out.help && !out.checkContent)
    return fail("--headless needs --seconds S");
  if (out.offline && out.online)
    return fail("--offline and --online contradict each other; give one");
  return true;
}

}  // namespace alefba
