/*
 * Turns a text of timed events, one a line, into a list ordered by time, and plays single events
 * into Input. ReadInputScript loads a file of limited size and hands it to ParseInputScript, which
 * stops at the first bad line with a message that quotes it. ApplyEvent is the last step, called
 * once the run's clock has reached an event's time.
 */
#include "app/input_script.h"

#include <algorithm>
#include <fstream>
#include <sstream>

#include "app/one_line.h"

namespace alefba {

bool ParseInputScript(const std::string& text, std::vector<ScriptedEvent>& out,
                      std::string* error) {
  std::istringstream in(text);
  std::string line;
  int number = 0;
  while (std::getline(in, line)) {
    // Blank and comment lines count too, so the number matches what an editor shows.
    ++number;
    // The file is read in binary, so CRLF endings arrive here; a text event would otherwise type
    // the '\r'.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    size_t first = line.find_first_not_of(" \t");
    if (first == std::string::npos || line[first] == '#') continue;
    std::istringstream words(line);
    ScriptedEvent e{};
    std::string kind;
    auto bad = [&](const std::string& why) {
      if (error)
        *error = "input line " + std::to_string(number) + " \"" + OneLine(line) + "\": " + why;
      return false;
    };
    if (!(words >> e.time) || e.time < 0) return bad("starts with the time in seconds");
    if (!(words >> kind)) return bad("needs an event: down, move, up, key, text or window");
    if (kind == "down" || kind == "move" || kind == "up") {
      if (!(words >> e.position.x >> e.position.y)) return bad("needs X Y in screen pixels");
      e.kind = kind == "down"   ? ScriptedEvent::Kind::Down
               : kind == "move" ? ScriptedEvent::Kind::Move
                                : ScriptedEvent::Kind::Up;
    } else if (kind == "key") {
      std::string key;
      words >> key;
      if (key == "back")
        e.kind = ScriptedEvent::Kind::Back;
      else if (key == "space")
        e.kind = ScriptedEvent::Kind::Space;
      else if (key == "f11")
        e.kind = ScriptedEvent::Kind::Fullscreen;
      else
        return bad("keys are \"back\", \"space\" and \"f11\"");
    } else if (kind == "window") {
      if (!(words >> e.width >> e.height) || e.width < 16 || e.height < 16 || e.width > 8192 ||
          e.height > 8192)
        return bad("needs W H in window points, 16 to 8192");
      e.kind = ScriptedEvent::Kind::WindowSize;
    } else if (kind == "text") {
      e.kind = ScriptedEvent::Kind::Text;
      // The rest of the line is the text, inner spaces included. Just one separating space is
      // dropped: "2 text  hi" with two spaces types " hi", and "2 text" alone gives an empty text.
      std::getline(words, e.text);
      if (!e.text.empty() && e.text[0] == ' ') e.text.erase(0, 1);
    } else {
      return bad("unknown event \"" + OneLine(kind) +
                 "\"; use down, move, up, key, text or window");
    }
    // Text has already taken its whole line. For the others just white space may remain, so "1
    // down 10 20 5" is refused.
    if (e.kind != ScriptedEvent::Kind::Text && !(words >> std::ws).eof())
      return bad("has more after the event than it takes");
    out.push_back(std::move(e));
  }
  // Lines may come in any order, but RunScript::Feed walks the list once, forwards. Stability
  // keeps a down and an up at the same time in their written order. After a bad line, out keeps
  // the earlier events unsorted.
  std::stable_sort(out.begin(), out.end(), [](auto& a, auto& b) { return a.time < b.time; });
  return true;
}

bool ReadInputScript(const std::filesystem::path& path, std::vector<ScriptedEvent>& out,
                     std::string* error) {
  auto fail = [&](const std::string& why) {
    if (error) *error = "input file " + OneLine(path.string()) + " " + why;
    return false;
  };
  std::error_code ec;
  if (std::filesystem::is_directory(path, ec)) return fail("is a folder; give a script file");
  std::ifstream in(path, std::ios::binary);
  if (!in) return fail("cannot be read");
  // One byte more than allowed tells a file at the limit from a larger one.
  std::string text(kMaxInputScriptBytes + 1, '\0');
  in.read(text.data(), static_cast<std::streamsize>(text.size()));
  // A file shorter than the buffer also sets failbit, so just badbit counts as an error here;
  // gcount then gives the real length.
  if (in.bad()) return fail("cannot be read");
  text.resize(static_cast<size_t>(in.gcount()));
  if (text.size() > kMaxInputScriptBytes)
    return fail("is larger than " + std::to_string(kMaxInputScriptBytes >> 20) +
                " MB; a script is a short text of timed events");
  return ParseInputScript(text, out, error);
}

void ApplyEvent(const ScriptedEvent& e, Input& input) {
  switch (e.kind) {
    case ScriptedEvent::Kind::Down:
      input.PointerDown(e.position);
      break;
    case ScriptedEvent::Kind::Move:
      input.PointerMove(e.position);
      break;
    case ScriptedEvent::Kind::Up:
      input.PointerUp(e.position);
      break;
    case ScriptedEvent::Kind::Back:
      input.KeyBack();
      break;
    case ScriptedEvent::Kind::Space:
      // Press and release come together, so a script cannot hold the key down.
      input.KeySpace(true);
      input.KeySpace(false);
      break;
    case ScriptedEvent::Kind::Text:
      input.Type(e.text);
      break;
    // Feed gives these to the display when there is a window; in a headless run they end here
    // without effect.
    case ScriptedEvent::Kind::WindowSize:
    case ScriptedEvent::Kind::Fullscreen:
      break;
  }
}

}  // namespace alefba
