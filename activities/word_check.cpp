/*
 * Checks a word lessons document against the curriculum and returns the problems as text, with an
 * empty list when it finds none. CheckWordsFile reads and parses the file, then hands it to
 * CheckWords, which first learns from the curriculum which letters each word level knows and which
 * was traced last before it. It then checks the lessons one by one, recording the letters their
 * words use, and last compares that record with the letters known at the final word level. An
 * unusable document or curriculum ends the check with a single message, while problems inside
 * lessons add up so that one run can report many.
 */
#include "activities/word_check.h"

#include <algorithm>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <set>

#include "engine/scenes/assets.h"

namespace alefba {

namespace {
using nlohmann::json;

// Splits UTF-8 text into its code points, each kept as its UTF-8 bytes; "" on a broken byte.
std::vector<std::string> CodePoints(const std::string& s, bool* ok) {
  std::vector<std::string> out;
  *ok = true;
  for (size_t i = 0; i < s.size();) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    // The top bits of the lead byte give the length: 0xD8 shifted right by 5 is 6, so two bytes. A
    // continuation byte such as 0x80 matches no case and yields 0, which also keeps the loop from
    // standing still.
    size_t n = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
    // The length is tested before the continuation bytes are read, so a sequence cut off at the
    // end of the text is not read past. The code points split so far are returned with ok false.
    if (n == 0 || i + n > s.size()) return *ok = false, out;
    // Continuation bytes have the form 10xxxxxx, so their top two bits must equal 2.
    for (size_t k = 1; k < n; ++k)
      if ((static_cast<unsigned char>(s[i + k]) >> 6) != 2) return *ok = false, out;
    out.push_back(s.substr(i, n));
    i += n;
  }
  return out;
}

bool IsLetter(const std::string& cp) {
  // The whole string must equal one list entry, so an empty string or two letters together are
  // refused. This lets callers use it as the "exactly one letter" test.
  const auto& all = PersianLetters();
  return std::find(all.begin(), all.end(), cp) != all.end();
}

// Arabic code points that look like Persian letters but are other characters.
const std::map<std::string, std::string>& LookAlikeCodePoints() {
  static const std::map<std::string, std::string> m = {
      {"\xD9\x8A", "ی (U+06CC, Persian yeh), not ي (U+064A)"},
      {"\xD9\x89", "ی (U+06CC, Persian yeh), not ى (U+0649)"},
      {"\xD9\x83", "ک (U+06A9, keheh), not ك (U+0643)"},
      {"\xDB\x95", "ه (U+0647), not ە (U+06D5)"},
      {"\xDB\x81", "ه (U+0647), not ہ (U+06C1)"},
  };
  return m;
}

constexpr size_t kMaxLine =
    80;  // bytes of a maani / jomle line: about 40 letters, one line on screen
}  // namespace

const std::vector<std::string>& PersianLetters() {
  // Split once, on the first call, and shared by reference afterwards. Alef with madde is not in
  // the list, so callers turn it into plain alef before asking IsLetter.
  static const std::vector<std::string> letters = [] {
    const std::string all = "ابپتثجچحخدذرزژسشصضطظعغفقکگلمنوهی";
    bool ok;
    return CodePoints(all, &ok);
  }();
  return letters;
}

namespace {
// The picture as the game opens it: the SVG, or the PNG the build cooked for it.
bool StagedPicture(const std::filesystem::path& dir, const std::string& svg) {
  if (std::filesystem::exists(dir / svg)) return true;
  // One cooked size is enough; the others are not required.
  for (int side : kCookedSides)
    if (std::filesystem::exists(dir / CookedName(svg, side))) return true;
  return false;
}
}  // namespace

std::vector<std::string> CheckWords(const json& doc, const json& curriculum,
                                    const std::string& file,
                                    const std::filesystem::path& pictures) {
  std::vector<std::string> problems;
  auto problem = [&](const std::string& where, const std::string& what) {
    problems.push_back(file + ": " + where + ": " + what);
  };
  if (!doc.is_object() || !doc.contains("lessons") || !doc["lessons"].is_array())
    return {file + ": must be {\"lessons\": [...]}, one entry per word lesson"};
  // Word levels, their known letters, and each level's letter traced last before it.
  std::map<int, std::string> known;
  // Filled together with known, so every level in known has an entry here, empty when no tracing
  // level came before it.
  std::map<int, std::string> lastTraced;
  std::string traced;
  std::string lastKnown;
  // The order of the list counts, not the level numbers: traced carries the latest tracing letter
  // forward to the word levels after it. Tracing "ا", tracing "ب", then word level 3 gives
  // lastTraced[3] = "ب". lastKnown likewise ends as the letters of the word level listed last.
  if (curriculum.is_object() && curriculum.contains("levels") && curriculum["levels"].is_array())
    for (auto& l : curriculum["levels"]) {
      // Malformed curriculum entries are passed over without a message, since the problems
      // reported here are about the words document.
      if (!l.is_object() || !l.contains("number") || !l["number"].is_number_integer()) continue;
      int n = l["number"].get<int>();
      if (l.value("kind", "") == "tracing" && l.contains("letter") && l["letter"].is_string())
        traced = l["letter"];
      if (l.value("kind", "") == "word" && l.contains("letters_known") &&
          l["letters_known"].is_string()) {
        known[n] = l["letters_known"].get<std::string>();
        lastTraced[n] = traced;
        lastKnown = known[n];
      }
    }
  // Without this stop, each lesson would be reported as belonging to no word level, hiding the one
  // real cause.
  if (known.empty()) return {file + ": the curriculum lists no word levels with \"letters_known\""};
  std::set<int> seen;
  std::map<std::string, int> usedBy;  // letter -> the first level whose word uses it
  const json& lessons = doc["lessons"];
  for (size_t i = 0; i < lessons.size(); ++i) {
    const json& e = lessons[i];
    // The position in the list names the lesson until its level is known to be a whole number;
    // after that the level does.
    std::string where = "lesson " + std::to_string(i + 1);
    if (!e.is_object() || !e.contains("level") || !e["level"].is_number_integer()) {
      problem(where, "needs \"level\": the number of a word level of curriculum.json");
      continue;
    }
    int level = e["level"].get<int>();
    where = "lesson " + std::to_string(level);
    // Skipping here also protects the map: known[level] further down would add an entry for an
    // unknown level, and both the isGuide check and the final size comparison rely on known
    // holding curriculum levels only.
    if (!known.count(level)) {
      problem(where, "level " + std::to_string(level) + " is not a word level of curriculum.json");
      continue;
    }
    // A repeated entry is reported and still checked in full. The set counts its level once, which
    // the comparison at the end needs.
    if (!seen.insert(level).second) problem(where, "is listed twice; keep one entry per level");
    bool ok;
    auto knownLetters = CodePoints(known[level], &ok);
    auto isKnown = [&](const std::string& cp) {
      return std::find(knownLetters.begin(), knownLetters.end(), cp) != knownLetters.end();
    };
    std::string word =
        e.contains("kalame") && e["kalame"].is_string() ? e["kalame"].get<std::string>() : "";
    // From here to the end of the lesson, ok tells whether the word's bytes could be decoded. A
    // missing or non-text "kalame" is an empty word, which decodes but fails the length test
    // below.
    auto cps = CodePoints(word, &ok);
    // The taught letter as the word holds it (آ is taught with ا).
    std::vector<std::string> wordLetters;
    for (auto& cp : cps) wordLetters.push_back(cp == "آ" ? "ا" : cp);
    // Counts every code point of a word of valid length, including ones reported as wrong, so the
    // piece count is still compared with the word as written. It stays 0 for a rejected word,
    // which switches that comparison off.
    int letters = 0;
    if (!ok || cps.size() < 2 || cps.size() > 6) {
      problem(where, "\"kalame\" must be a word of 2 to 6 letters");
    } else {
      for (auto& cp : cps) {
        std::string c = cp == "آ" ? "ا" : cp;  // alef with madde is taught with alef
        // Tested before IsLetter, because the look-alikes are not in the letter list and would
        // otherwise get the general message without the right character to type.
        if (LookAlikeCodePoints().count(c)) {
          problem(where, "word \"" + word + "\" uses an Arabic code point; write " +
                             LookAlikeCodePoints().at(c));
        } else if (!IsLetter(c)) {
          problem(where, "word \"" + word + "\" holds \"" + cp +
                             "\", which is not a Persian letter; spell it with letters only");
        } else if (!isKnown(c)) {
          problem(where, "word \"" + word + "\" uses the letter \"" + cp +
                             "\", which is not traced before level " + std::to_string(level) +
                             "; use only " + known[level]);
        } else {
          // emplace keeps the first level recorded for a letter. Only letters that passed the
          // checks get here, and alef with madde is recorded as plain alef, so "آب" counts as a
          // use of "ا" and "ب".
          usedBy.emplace(c, level);
        }
        ++letters;
      }
    }
    // The limit is in bytes, not letters: 40 two-byte letters make exactly 80 and pass, and one
    // more space is refused.
    for (const char* f : {"maani", "jomle", "maaniJomle"}) {
      if (!e.contains(f) || !e[f].is_string() || e[f].get<std::string>().empty())
        problem(where, std::string("\"") + f + "\" must be a line of text");
      else if (e[f].get<std::string>().size() > kMaxLine)
        problem(where, std::string("\"") + f + "\" is longer than one line on screen; shorten it");
    }
    // What the narration says in a line's place, where espeak-ng misreads the line.
    if (e.contains("spoken")) {
      static const std::set<std::string> kSpokenFields = {"kalame", "maani", "jomle", "maaniJomle"};
      if (!e["spoken"].is_object()) {
        problem(where, "\"spoken\" must be {\"jomle\": \"the spelling espeak-ng reads right\"}");
      } else {
        for (auto& item : e["spoken"].items()) {
          std::string at = "\"spoken\" \"" + item.key() + "\"";
          if (!kSpokenFields.count(item.key()))
            problem(where, at + " is not a spoken line; use kalame, maani, jomle or maaniJomle");
          else if (!item.value().is_string() || item.value().get<std::string>().empty())
            problem(where, at + " must be the line as espeak-ng should read it");
          else if (e.contains(item.key()) && e[item.key()] == item.value())
            problem(where, at + " is the line itself; remove it");
        }
      }
    }
    std::string pic =
        e.contains("picture") && e["picture"].is_string() ? e["picture"].get<std::string>() : "";
    // The hyphen is allowed for pictures made of several code points. With only these characters
    // accepted, the name can hold no slash or dot when it is joined to the pictures folder below.
    // "1f34e" passes and "1F34E" does not.
    bool hex = !pic.empty() && pic.size() <= 32 && std::all_of(pic.begin(), pic.end(), [](char c) {
      return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || c == '-';
    });
    // An empty pictures path turns the lookup on disk off, leaving only the form of the name
    // checked.
    if (!hex)
      problem(where, "\"picture\" must be a Twemoji code point in lower-case hex, e.g. \"1f34e\"");
    else if (!pictures.empty() && !StagedPicture(pictures, pic + ".svg"))
      problem(where, "\"picture\" " + pic + " is not a Twemoji picture (no " + pic + ".svg)");
    std::string letter =
        e.contains("letter") && e["letter"].is_string() ? e["letter"].get<std::string>() : "";
    // The tests run from general to specific and stop at the first failure, so a lesson gets at
    // most one message about its letter. The last one looks in wordLetters, where alef with madde
    // is already plain alef, and is skipped when the word is empty or could not be decoded.
    if (!IsLetter(letter))
      problem(where, "\"letter\" must be one Persian letter");
    else if (!isKnown(letter))
      problem(where,
              "\"letter\" \"" + letter + "\" is not traced before level " + std::to_string(level));
    else if (letter != lastTraced[level])
      problem(where, "\"letter\" should be \"" + lastTraced[level] +
                         "\", the letter traced just before the lesson");
    else if (!word.empty() && ok &&
             std::find(wordLetters.begin(), wordLetters.end(), letter) == wordLetters.end())
      problem(where, "word \"" + word + "\" does not hold the lesson's letter \"" + letter +
                         "\", which part 3 asks for and part 4 writes; choose a word with \"" +
                         letter + "\" spelled only from " + known[level]);
    // Holds the accepted look-alikes, each once. Its size later limits Part3 of a "catch" lesson,
    // so refused or repeated entries do not raise that limit.
    std::set<std::string> alikes;
    if (!e.contains("lookalikes") || !e["lookalikes"].is_array() || e["lookalikes"].size() < 2 ||
        e["lookalikes"].size() > 4) {
      problem(where, "\"lookalikes\" must list 2 to 4 letters");
    } else {
      for (auto& a : e["lookalikes"]) {
        if (!a.is_string() || !IsLetter(a.get<std::string>()))
          problem(where, "\"lookalikes\" holds something that is not one Persian letter");
        else if (a.get<std::string>() == letter)
          problem(where, "\"lookalikes\" holds the lesson's own letter \"" + letter + "\"");
        else if (!alikes.insert(a.get<std::string>()).second)
          problem(where, "\"lookalikes\" lists \"" + a.get<std::string>() + "\" twice");
      }
    }
    std::string part3 = e.value("part3", "");
    if (part3 != "catch" && part3 != "find")
      problem(where, "\"part3\" must be \"catch\" or \"find\"");
    const json* pc =
        e.contains("PuzzleCount") && e["PuzzleCount"].is_object() ? &e["PuzzleCount"] : nullptr;
    // A missing or non-integer count becomes -1, which lies outside every accepted range, so it
    // gets the same message as a wrong number.
    auto count = [&](const char* part) {
      return pc && pc->contains(part) && (*pc)[part].is_number_integer() ? (*pc)[part].get<int>()
                                                                         : -1;
    };
    if (!pc) {
      problem(where,
              "\"PuzzleCount\" must be {\"Part1\": n, \"Part2\": 1, \"Part3\": n, \"Part4\": 1}");
    } else {
      if (letters > 0 && count("Part1") != letters)
        problem(where, "\"PuzzleCount\" Part1 must be " + std::to_string(letters) +
                           ", one piece per letter of \"" + word + "\"");
      if (count("Part2") != 1)
        problem(where, "\"PuzzleCount\" Part2 must be 1: the one right picture");
      // In a "catch" lesson two look-alikes plus the letter give 3, so Part3 may be 2 or 3. Four
      // look-alikes would give 5, which the min with 4 cuts back.
      int most = part3 == "catch" ? int(alikes.size()) + 1 : 4;
      if (count("Part3") < 2 || count("Part3") > std::min(4, most))
        problem(
            where,
            "\"PuzzleCount\" Part3 must be 2 to " + std::to_string(std::min(4, most)) +
                (part3 == "catch" ? " (the letter and its look-alikes each have one basket)" : ""));
      if (count("Part4") != 1)
        problem(where, "\"PuzzleCount\" Part4 must be 1: the written letter");
    }
    if (!e.contains("heart") || !e["heart"].is_number_integer() || e["heart"].get<int>() < 1 ||
        e["heart"].get<int>() > 5)
      problem(where, "\"heart\" must be the hearts each part starts with, 1 to 5");
    // The map is sorted by level, so its first key is the lowest word level. The flag must be true
    // there and false at the other levels; a true elsewhere and a false there give the same
    // message.
    if (!e.contains("isGuide") || !e["isGuide"].is_boolean())
      problem(where, "\"isGuide\" must be true or false");
    else if (e["isGuide"].get<bool>() != (level == known.begin()->first))
      problem(where, "\"isGuide\" is true for the first word lesson only");
  }
  // Together the words use every letter the last word lesson knows, but those listed with the
  // reason no word can hold them.
  std::set<std::string> excused;
  const char* kExcused = "letters_without_a_word";
  // The list is optional. It is read after the lessons because it needs the complete record of
  // used letters.
  if (doc.contains(kExcused)) {
    if (!doc[kExcused].is_object()) {
      problems.push_back(file + ": \"" + kExcused +
                         "\" must be {\"letter\": \"why no word holds it\", ...}");
    } else {
      bool ok;
      auto lastLetters = CodePoints(lastKnown, &ok);
      for (auto& item : doc[kExcused].items()) {
        const std::string& letter = item.key();
        const json& why = item.value();
        std::string at = file + ": \"" + kExcused + "\" \"" + letter + "\": ";
        // A letter is excused only if it passes each test. An excuse for a letter that some word
        // does use is itself a problem, so the list has to shrink when a new word covers the
        // letter.
        if (!IsLetter(letter))
          problems.push_back(at + "is not one Persian letter");
        else if (std::find(lastLetters.begin(), lastLetters.end(), letter) == lastLetters.end())
          problems.push_back(at + "is not traced before the last word lesson; remove it");
        else if (usedBy.count(letter))
          problems.push_back(at + "the word of lesson " + std::to_string(usedBy[letter]) +
                             " uses it; remove it from the list");
        else if (!why.is_string() || why.get<std::string>().empty())
          problems.push_back(at + "give the reason no word holds it");
        else
          excused.insert(letter);
      }
    }
  }
  // seen holds curriculum word levels only, so equal sizes mean that each one has a lesson. With
  // two of three lessons written the check is skipped, as the third word might still bring the
  // letters that seem unused.
  if (seen.size() == known.size()) {
    bool ok;
    std::string missing;
    // A letter that was refused in its word was not recorded as used, so it can turn up here as
    // well.
    for (auto& cp : CodePoints(lastKnown, &ok))
      if (!usedBy.count(cp) && !excused.count(cp)) missing += cp;
    if (!missing.empty())
      problems.push_back(file + ": no word uses " + missing + "; choose words that do, or list " +
                         "the letter under \"" + kExcused + "\" with the reason none can");
  }
  return problems;
}

std::vector<std::string> CheckWordsFile(const std::filesystem::path& file, const json& curriculum,
                                        const std::filesystem::path& pictures) {
  // Messages carry the bare file name, without its folder.
  std::string name = file.filename().string();
  std::ifstream in(file);
  if (!in) return {name + ": cannot be read"};
  // With exceptions turned off, a syntax error gives a discarded value instead of a throw, and the
  // next line turns that into a message.
  json doc = json::parse(in, nullptr, false);
  if (doc.is_discarded()) return {name + ": is not valid JSON"};
  return CheckWords(doc, curriculum, name, pictures);
}

}  // namespace alefba
