/*
 * Checks letter files, lesson scenes and the word list, and reports problems as lines of text.
 * RunCheckContent walks the levels of the curriculum, hands each tracing level's file to
 * CheckLetterFile, builds the level's scene and measures its dots with CheckDotSpacing.
 * CheckLetterFile lays the stroke regions of each form over the glyph the font draws, so a file is
 * judged against the font the shaper was created with. Problems are gathered in lists and printed
 * at the end, so one run can show many. Letter files use em units with y upwards and the origin at
 * the centre of the glyph's bitmap.
 */
#include "activities/content_check.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <functional>
#include <iostream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "activities/ink_centre.h"
#include "activities/point_to_point.h"
#include "activities/word_check.h"
#include "engine/core/engine.h"
#include "engine/core/scene.h"
#include "engine/physics/physics.h"
#include "engine/text/glyph_cut.h"
#include "engine/text/text_shaper.h"
#include "platform/preference_store.h"

namespace alefba {

namespace {
using nlohmann::json;

// Accepts exactly two finite numbers, each of magnitude below 5. `out` is written before the range
// test, so after a false result it may hold refused values and callers must go by the result.
bool ReadPoint(const json& j, Vec2& out) {
  if (!j.is_array() || j.size() != 2 || !j[0].is_number() || !j[1].is_number()) return false;
  out = {j[0].get<float>(), j[1].get<float>()};
  return std::isfinite(out.x) && std::isfinite(out.y) && std::fabs(out.x) < 5 &&
         std::fabs(out.y) < 5;
}

// A wrong type or count leaves `out` untouched, while a bad point leaves the points read before
// it. The contents are complete when the result is true.
bool ReadPolygon(const json& j, std::vector<Vec2>& out) {
  if (!j.is_array() || j.size() < 3 || j.size() > 64) return false;
  out.clear();
  for (auto& p : j) {
    Vec2 v;
    if (!ReadPoint(p, v)) return false;
    out.push_back(v);
  }
  return true;
}

const float kCheckPx = 160;  // raster size of the checks: fine enough for 1 % of coverage

// How far from the ink's centre line a dot may stand and still be on the letter (em).
const float kDotOffInk = 0.05f;

// Places on the letter's ink centre lines near `p`, as (stroke, em along it): one per segment
// within kDotOffInk, so a dot where strokes cross is found on each.
std::vector<std::pair<int, float>> InkPlaces(const std::vector<std::vector<Vec2>>& strokes, Vec2 p,
                                             float& nearest) {
  std::vector<std::pair<int, float>> out;
  nearest = 1e9f;
  for (size_t s = 0; s < strokes.size(); ++s) {
    const auto& line = strokes[s];
    float along = 0;
    for (size_t i = 0; i < line.size(); ++i) {
      // Without a next point the segment shrinks to the point itself, which lets a stroke of a
      // single point be matched.
      Vec2 a = line[i], b = i + 1 < line.size() ? line[i + 1] : line[i];
      Vec2 ab = b - a;
      float n = ab.x * ab.x + ab.y * ab.y;
      // Projects `p` onto the segment and holds the result between its ends. For a segment from
      // (0, 0) to (2, 0) and p = (0.5, 0.03), t is 1 / 4 and d is 0.03, so the place is recorded
      // 0.5 em along. The test on n avoids dividing by zero when both ends coincide.
      float t = n > 0 ? std::clamp(((p - a).x * ab.x + (p - a).y * ab.y) / n, 0.f, 1.f) : 0.f;
      float d = (p - (a + ab * t)).Length();
      nearest = std::min(nearest, d);
      if (d <= kDotOffInk) out.push_back({int(s), along + ab.Length() * t});
      along += ab.Length();
      // Ends after the last real segment, so the shrunken one is used for one-point strokes alone.
      if (line.size() > 1 && i + 2 == line.size()) break;
    }
  }
  // Orders the places by stroke and then by distance along it. The dot check takes the first place
  // after the previous dot and depends on this order.
  std::sort(out.begin(), out.end());
  return out;
}

// The letter's isolated ink centre lines from content/writing/ink_paths.json beside the letters'
// folder, in writing order; empty when there are none.
std::vector<std::vector<Vec2>> IsolatedInk(const std::filesystem::path& letterFile,
                                           const std::string& name) {
  // Two parent steps lead from a file such as content/letters/a.json to the content folder.
  std::ifstream in(letterFile.parent_path().parent_path() / "writing" / "ink_paths.json");
  if (!in) return {};
  // With exceptions turned off, a syntax error yields a discarded value, which the next test
  // catches, instead of a throw.
  json doc = json::parse(in, nullptr, false);
  if (doc.is_discarded() || !doc.contains(name) || !doc[name].is_object() ||
      !doc[name].contains("isolated") || !doc[name]["isolated"].is_array())
    return {};
  std::vector<std::vector<Vec2>> out;
  // Unreadable points are passed over and a stroke left without points is dropped, so stroke
  // numbers count the strokes that were kept.
  for (auto& stroke : doc[name]["isolated"]) {
    std::vector<Vec2> line;
    if (stroke.is_array())
      for (auto& q : stroke) {
        Vec2 v;
        if (ReadPoint(q, v)) line.push_back(v);
      }
    if (!line.empty()) out.push_back(line);
  }
  return out;
}

// The forms in the order a letter file lists them; "joined" is the initial form.
const std::vector<std::string> kFormNames = {"isolated", "joined", "medial", "final"};
const std::string kTatweel = "\u0640";  // the joining line the shaped forms' texts carry

// A reverse search from position 0 can match at the very start alone, so the rest of the text is
// not scanned.
bool StartsWith(const std::string& s, const std::string& p) { return s.rfind(p, 0) == 0; }
// The length test comes first because the unsigned subtraction would wrap around for a text
// shorter than `p`.
bool EndsWith(const std::string& s, const std::string& p) {
  return s.size() >= p.size() && s.compare(s.size() - p.size(), p.size(), p) == 0;
}

// Every letter has its isolated and final forms; one that joins the next letter has its joined
// and medial forms too. Each form is named once, in the order of kFormNames, and its text
// carries the joining lines of its place in a word, so the font shapes it as that form.
template <class Problem>
void CheckFormNames(const json& forms, const std::string& letter, Problem& problem) {
  std::vector<std::string> names;
  for (size_t f = 0; f < forms.size(); ++f) {
    std::string fw = "form " + std::to_string(f + 1);
    const json& form = forms[f];
    std::string n = form.is_object() && form.contains("form") && form["form"].is_string()
                        ? form["form"].get<std::string>()
                        : "";
    auto known = std::find(kFormNames.begin(), kFormNames.end(), n);
    if (known == kFormNames.end()) {
      problem(fw, "\"form\" must be isolated, joined, medial or final");
      continue;
    }
    // Compares positions in kFormNames with the last accepted name. An equal position is refused
    // as well, which catches repeats: "final" then "medial" fails, "isolated" then "final" passes.
    if (!names.empty() && std::find(kFormNames.begin(), kFormNames.end(), names.back()) >= known) {
      problem(fw, "\"" + n + "\" is listed after \"" + names.back() +
                      "\"; list the forms once each, as isolated, joined, medial, final");
      continue;
    }
    // Refused names do not get here, so the tests for missing forms at the end treat them as
    // absent.
    names.push_back(n);
    fw += " (" + n + ")";
    std::string text = form.is_object() && form.contains("text") && form["text"].is_string()
                           ? form["text"].get<std::string>()
                           : "";
    // The text is stored in reading order, right to left on screen, so a joining line at its start
    // appears to the right of the letter. A medial form needs one at each end and an isolated form
    // none.
    bool before = n == "medial" || n == "final", after = n == "joined" || n == "medial";
    bool hasBefore = StartsWith(text, kTatweel), hasAfter = EndsWith(text, kTatweel);
    // A missing or non-string text has become empty here and passes, because CheckLetterFile
    // reports it itself.
    if (!text.empty() && (before != hasBefore || after != hasAfter))
      problem(fw, "its text carries the joining line ـ " +
                      std::string(before && after ? "on both sides"
                                  : before        ? "on the right only"
                                  : after         ? "on the left only"
                                                  : "on neither side") +
                      ", as in \"" + (before ? kTatweel : "") + letter + (after ? kTatweel : "") +
                      "\"");
  }
  auto has = [&](const char* n) { return std::find(names.begin(), names.end(), n) != names.end(); };
  if (!has("isolated")) problem("forms", "list the \"isolated\" form first");
  if (!has("final"))
    problem("forms",
            "add the \"final\" form (ـ and the letter): every letter joins the one before it");
  if (has("joined") != has("medial"))
    problem("forms", std::string("a letter that joins the next one has both the \"joined\" and the "
                                 "\"medial\" form; add the ") +
                         (has("joined") ? "medial" : "joined") + " form");
}
}  // namespace

// Returns lines that begin with the file's name; an empty list means nothing was found. An
// unreadable file, broken JSON or an unusable "forms" list ends the check, since nothing further
// could be examined. A bad form or stroke is merely skipped, so the others are still checked.
std::vector<std::string> CheckLetterFile(const std::filesystem::path& file, TextShaper& shaper) {
  std::vector<std::string> problems;
  std::string name = file.filename().string();
  auto problem = [&](const std::string& where, const std::string& what) {
    problems.push_back(name + ": " + where + ": " + what);
  };
  std::ifstream in(file);
  if (!in) return {name + ": cannot be read"};
  json doc = json::parse(in, nullptr, false);
  if (doc.is_discarded() || !doc.is_object()) return {name + ": is not a JSON object"};
  if (!doc.contains("letter") || !doc["letter"].is_string())
    problem("letter", "give the letter as text, e.g. \"ب\"");
  // The comma expression adds the line and then returns the list.
  if (!doc.contains("forms") || !doc["forms"].is_array() || doc["forms"].empty() ||
      doc["forms"].size() > kFormNames.size())
    return problems.push_back(name + ": \"forms\" must list one to four forms"), problems;
  CheckFormNames(doc["forms"], doc.value("letter", std::string("ب")), problem);
  for (size_t f = 0; f < doc["forms"].size(); ++f) {
    const json& form = doc["forms"][f];
    std::string fw = "form " + std::to_string(f + 1);
    if (!form.is_object() || !form.contains("text") || !form["text"].is_string() ||
        !form.contains("strokes") || !form["strokes"].is_array() || form["strokes"].empty()) {
      problem(fw, "needs \"text\" and a non-empty \"strokes\" list");
      continue;
    }
    if (form.contains("form") && form["form"].is_string())
      fw += " (" + form["form"].get<std::string>() + ")";
    auto mask = GetGlyphMask(shaper, form["text"].get<std::string>(), kCheckPx);
    if (mask->bitmap.width == 0) {
      problem(fw, "the font draws nothing for its text");
      continue;
    }
    // Collects the readable regions for the leftover test below. A stroke refused later for its
    // points still counts as cutting its ink, while one refused for its fill or region does not.
    std::vector<std::vector<Vec2>> regions;
    for (size_t s = 0; s < form["strokes"].size(); ++s) {
      const json& st = form["strokes"][s];
      std::string sw = fw + " stroke " + std::to_string(s + 1);
      if (!st.is_object()) {
        problem(sw, "is not an object");
        continue;
      }
      std::string fill = st.value("fill", "");
      if (fill != "radial" && fill != "linear" && fill != "point") {
        problem(sw, "\"fill\" must be radial, linear or point");
        continue;
      }
      std::vector<Vec2> region;
      if (!st.contains("region") || !ReadPolygon(st["region"], region)) {
        problem(sw, "\"region\" must be a polygon of 3 to 64 [x, y] points in em units (|v| < 5)");
        continue;
      }
      regions.push_back(region);
      // The stroke is the ink its region cuts out: it must cut some.
      float ink = 0, mine = 0;
      Rect b = mask->Bounds();
      float stepEm = 1.f / kCheckPx;
      // Samples the mask once per pixel, 1 / 160 = 0.00625 em apart. Coverage is summed rather
      // than counted, so soft edges weigh in by their share.
      for (float y = b.y; y < b.y + b.h; y += stepEm)
        for (float x = b.x; x < b.x + b.w; x += stepEm) {
          float c = mask->Coverage({x, y});
          ink += c;
          if (InsidePolygon({x, y}, region)) mine += c;
        }
      // The floor is 0.2 % of the whole glyph: if its ink sums to 5000, the region must hold at
      // least 10. It is that low because a dot or mark can be a small part of a letter.
      if (mine < 0.002f * ink)
        problem(sw, "its region cuts almost none of the letter's ink; move it onto the letter");
      if (st.contains("complete")) {
        if (!st["complete"].is_number() || !(st["complete"].get<float>() > 0.2f) ||
            st["complete"].get<float>() > 1)
          problem(
              sw,
              "\"complete\" is the share of the stroke that completes it, above 0.2 and at most 1");
      }
      Vec2 start;
      bool haveStart = false;
      if (fill == "linear") {
        Vec2 a, z;
        if (!st.contains("from") || !st.contains("to") || !ReadPoint(st["from"], a) ||
            !ReadPoint(st["to"], z) || (z - a).Length() < 0.02f) {
          problem(sw, "a linear stroke needs distinct \"from\" and \"to\" points");
          continue;
        }
        // A flipped stroke is traced from `to` towards `from`, so its start is `to`.
        start = st.value("flip", false) ? z : a;
        haveStart = true;
      } else if (fill == "radial") {
        Vec2 c;
        if (!st.contains("centre") || !ReadPoint(st["centre"], c) || !st.contains("start") ||
            !ReadPoint(st["start"], start)) {
          problem(sw, "a radial stroke needs \"centre\" and \"start\" points");
          continue;
        }
        haveStart = true;
        float sweep = st.value("sweep", 0.f);
        if (!(sweep >= 30 && sweep <= 360)) problem(sw, "\"sweep\" must be 30 to 360 degrees");
        std::string turn = st.value("turn", "");
        if (turn != "cw" && turn != "ccw") problem(sw, "\"turn\" must be cw or ccw");
        // The start point gives the sweep its radius, and below 0.03 em there is hardly a
        // direction to measure an angle from.
        if ((start - c).Length() < 0.03f)
          problem(sw, "its start is on its centre; a sweep needs a radius");
      } else if (st.contains("start")) {
        // A point stroke may leave out its start; the ink test below then does not apply to it.
        haveStart = ReadPoint(st["start"], start);
        if (!haveStart) problem(sw, "\"start\" must be [x, y]");
      }
      if (haveStart) {
        // A child presses where the stroke is: on ink inside the region (or next to it).
        float best = 0;
        // Tries a 5 by 5 grid reaching 0.03 em to each side, so a start just off the edge passes
        // if a neighbour inside the region is at least half covered. The bound of 0.031 keeps the
        // last row and column from being lost to rounding.
        for (float dy = -0.03f; dy <= 0.031f; dy += 0.015f)
          for (float dx = -0.03f; dx <= 0.031f; dx += 0.015f)
            if (InsidePolygon(start + Vec2{dx, dy}, region))
              best = std::max(best, mask->Coverage(start + Vec2{dx, dy}));
        if (best < 0.5f)
          problem(sw, "its start point is not on its own stroke's ink; move it onto the stroke");
      }
    }
    // Every bit of ink belongs to a stroke, so the finished letter is the whole letter.
    if (!regions.empty()) {
      float ink = 0, left = 0;
      Rect b = mask->Bounds();
      float stepEm = 1.f / kCheckPx;
      for (float y = b.y; y < b.y + b.h; y += stepEm)
        for (float x = b.x; x < b.x + b.w; x += stepEm) {
          float c = mask->Coverage({x, y});
          if (c <= 0) continue;
          ink += c;
          // Regions may overlap, since a sample counts as cut as soon as one of them holds it.
          bool in = std::any_of(regions.begin(), regions.end(), [&](auto& r) {
            return InsidePolygon({x, y}, r);
          });
          if (!in) left += c;
        }
      // A wedge of ink no stroke cuts stays the untraced colour once the letter is done.
      if (left > 0.01f * ink) {
        char share[16];
        std::snprintf(share, sizeof share, "%.1f", 100 * left / ink);
        problem(fw, std::string("its strokes leave ") + share +
                        "% of the letter's ink uncut; widen the regions");
      }
    }
  }
  if (doc.contains("dots")) {
    const json& dots = doc["dots"];
    if (!dots.is_array() || dots.empty() || dots.size() > 4)
      problem("dots", "list 1 to 4 [x, y] points");
    else {
      std::vector<Vec2> places;
      // A single unreadable point turns off the position and order test, which needs a real place
      // for every dot.
      bool readable = true;
      for (auto& d : dots) {
        Vec2 p;
        if (!ReadPoint(d, p)) problem("dots", "each dot is [x, y] in em units"), readable = false;
        places.push_back(p);
      }
      // On the letter and in the order it is written, so drawing through them draws it.
      auto ink = IsolatedInk(file, doc.value("name", ""));
      // Sorts before every real place, as strokes count from 0 and pairs compare by stroke first,
      // then by distance along it.
      std::pair<int, float> last{-1, 0};
      // When no centre lines are found for the name, the loop does not run and the dots are judged
      // by their number and format alone.
      for (size_t i = 0; readable && i < places.size() && !ink.empty(); ++i) {
        std::string dw = "dots: dot " + std::to_string(i + 1);
        float nearest;
        auto at = InkPlaces(ink, places[i], nearest);
        if (at.empty()) {
          char off[32];
          std::snprintf(off, sizeof off, "%.3f", nearest);
          problem(dw, std::string("is ") + off +
                          " em off the letter's ink centre line; move it onto the letter "
                          "(scripts/place_dots places the dots on the ink)");
          // Stops at the first dot that fails, because `last` would no longer be a sound starting
          // point for those after it.
          break;
        }
        // Takes the earliest place after the previous dot, leaving the rest of the line for the
        // dots that follow. Where strokes cross, a dot has several places: with last = (0, 0.6)
        // and the places (0, 0.2) and (1, 0.1), the second one is chosen.
        auto next = std::find_if(at.begin(), at.end(), [&](auto& a) { return a > last; });
        if (next == at.end() || (i > 0 && *next == last)) {
          problem(dw, "comes before dot " + std::to_string(i) +
                          " in the letter's writing order; number the dots in the order the "
                          "strokes are written (scripts/place_dots)");
          break;
        }
        last = *next;
      }
    }
  }
  return problems;
}

namespace {
// The letter as text art: '#' ink, '+' faint ink, digits where a stroke's region holds ink.
void Show(const std::filesystem::path& file, TextShaper& shaper, std::ostream& out) {
  std::ifstream in(file);
  // An argument that is no readable JSON gives a discarded value, which is not an object and so
  // leads to the glyph branch below.
  json doc = json::parse(in, nullptr, false);
  // Pairs each form's text with one region per stroke. An unreadable region is kept as an empty
  // entry so that the digits drawn later still match the stroke numbers.
  std::vector<std::pair<std::string, std::vector<std::vector<Vec2>>>> forms;
  if (doc.is_object() && doc.contains("forms") && doc["forms"].is_array()) {
    for (auto& f : doc["forms"]) {
      std::vector<std::vector<Vec2>> regions;
      if (f.contains("strokes") && f["strokes"].is_array())
        for (auto& s : f["strokes"]) {
          std::vector<Vec2> r;
          if (s.is_object() && s.contains("region") && ReadPolygon(s["region"], r))
            regions.push_back(r);
          else
            regions.push_back({});
        }
      forms.push_back({f.value("text", ""), regions});
    }
  } else {
    forms.push_back({file.string(), {}});  // a glyph given on the command line
  }
  const float cell = 0.02f;
  for (auto& [text, regions] : forms) {
    auto mask = GetGlyphMask(shaper, text, 200);
    Rect b = mask->Bounds();
    out << text << "  box x " << b.x << ".." << b.x + b.w << "  y " << b.y << ".." << b.y + b.h
        << " (em)\n";
    {
      // The separate pieces of ink (body, dots, marks) with their boxes.
      const TextBitmap& bm = mask->bitmap;
      std::vector<int> seen(size_t(bm.width) * bm.height, 0);
      int piece = 0;
      for (int y0 = 0; y0 < bm.height; ++y0)
        for (int x0 = 0; x0 < bm.width; ++x0) {
          size_t i0 = size_t(y0) * bm.width + x0;
          if (seen[i0] || bm.alpha[i0] < 128) continue;
          // Flood fill over the pixels that are at least half opaque. It keeps its own stack
          // instead of recursing, so a large piece of ink cannot exhaust the call stack.
          std::vector<std::pair<int, int>> stack{{x0, y0}};
          seen[i0] = 1;
          int minx = x0, maxx = x0, miny = y0, maxy = y0, count = 0;
          while (!stack.empty()) {
            auto [x, y] = stack.back();
            stack.pop_back();
            ++count;
            minx = std::min(minx, x), maxx = std::max(maxx, x), miny = std::min(miny, y),
            maxy = std::max(maxy, y);
            // Four neighbours are followed, so pixels that meet just at a corner do not by
            // themselves join two pieces.
            for (auto [dx, dy] : {std::pair{1, 0}, {-1, 0}, {0, 1}, {0, -1}}) {
              int nx = x + dx, ny = y + dy;
              if (nx < 0 || ny < 0 || nx >= bm.width || ny >= bm.height) continue;
              size_t ni = size_t(ny) * bm.width + nx;
              if (seen[ni] || bm.alpha[ni] < 128) continue;
              // Marked when pushed, not when popped, so that a pixel reached from two sides enters
              // the stack and the count once.
              seen[ni] = 1;
              stack.push_back({nx, ny});
            }
          }
          float k = mask->pixelsPerEm;
          char line[160];
          // Turns pixel columns and rows into em; rows count downwards, so y is subtracted from
          // half the height. The extra 1 takes in the far edge of the last pixel: in a bitmap 100
          // wide at 200 pixels per em, columns 50 to 69 span x 0 to 0.1.
          std::snprintf(
              line, sizeof line, "  piece %d: x %.3f..%.3f  y %.3f..%.3f  centre %.3f %.3f\n",
              ++piece, (minx - bm.width / 2.f) / k, (maxx + 1 - bm.width / 2.f) / k,
              (bm.height / 2.f - maxy - 1) / k, (bm.height / 2.f - miny) / k,
              (minx + maxx + 1 - bm.width) / 2.f / k, (bm.height - miny - maxy - 1) / 2.f / k);
          out << line;
        }
    }
    // Only the rows and columns with ink, with a margin.
    float x0 = 1e9f, x1 = -1e9f, y0 = 1e9f, y1 = -1e9f;
    for (float y = b.y; y < b.y + b.h; y += cell / 2)
      for (float x = b.x; x < b.x + b.w; x += cell / 2)
        if (mask->Coverage({x, y}) > 0.1f)
          x0 = std::min(x0, x), x1 = std::max(x1, x), y0 = std::min(y0, y), y1 = std::max(y1, y);
    // Rounds down to a tenth and adds a tenth of margin: -0.23 becomes -0.3 and then -0.4.
    // Starting on a tenth puts the columns on multiples of the cell size, which the header digits
    // and the axis mark rely on.
    x0 = std::floor(x0 / 0.1f) * 0.1f - 0.1f, y0 = std::floor(y0 / 0.1f) * 0.1f - 0.1f;
    out << "      ";
    for (float x = x0; x <= x1 + 0.1f; x += cell) {
      // Five cells of 0.02 make a tenth, so x = 0.3 is k = 15 and prints 3. The sign is dropped,
      // and the digits start again from 0 at a whole em.
      int k = int(std::lround(x / cell));
      out << (k % 5 == 0 ? char('0' + (std::abs(k / 5) % 10)) : ' ');
    }
    out << "   (columns: tenths of an em; '|' marks x = 0)\n";
    // Rows are printed from the top down, so y falls from line to line.
    for (float y = y1 + 0.1f; y >= y0; y -= cell) {
      char label[16];
      std::snprintf(label, sizeof label, "%5.2f ", y);
      out << label;
      for (float x = x0; x <= x1 + 0.1f; x += cell) {
        float c = mask->Coverage({x, y});
        // Later marks replace earlier ones: first the axis or a grid dot, then the ink sign, then
        // a stroke's digit.
        char ch = std::lround(x / cell) == 0 ? '|' : (std::lround(y / cell) % 5 == 0 ? '.' : ' ');
        if (c > 0.5f)
          ch = '#';
        else if (c > 0.15f)
          ch = '+';
        // There is no break in the loop, so where regions overlap the highest stroke number shows.
        // Empty placeholder regions are passed over by the size test.
        if (c > 0.15f)
          for (size_t r = 0; r < regions.size(); ++r)
            if (regions[r].size() >= 3 && InsidePolygon({x, y}, regions[r])) ch = char('1' + r);
        out << ch;
      }
      out << '\n';
    }
  }
}

// False covers both a file that cannot be opened and broken JSON. Any valid JSON value passes, so
// callers test for the type they need.
bool ReadJsonFile(const std::filesystem::path& p, json& out) {
  std::ifstream in(p);
  if (!in) return false;
  out = json::parse(in, nullptr, false);
  return !out.is_discarded();
}
}  // namespace

// Compares every pair of dots in a built scene. Just the objects with both a PointTopoint and a
// circle collider take part, and `letterFile` serves for the messages alone.
std::vector<std::string> CheckDotSpacing(Scene& scene, const std::string& letterFile) {
  struct Dot {
    int button;
    Vec2 at;
    float radius;
  };
  std::vector<Dot> dots;
  // Held in a std::function so that the lambda can call itself for the children.
  std::function<void(GameObject&)> walk = [&](GameObject& o) {
    for (auto& c : o.Children()) {
      auto* d = c->Get<PointTopoint>();
      auto* col = c->Get<Collider>();
      if (d && col && col->shape == Collider::Shape::Circle) {
        // The collider's radius is local, so it is multiplied by the larger axis scale of the
        // object and of each ancestor. A radius of 0.5 under scales of 2 and 0.8 becomes 0.8 in
        // the world.
        float scale = 1;
        for (GameObject* up = c.get(); up; up = up->Parent())
          scale *= std::max(std::fabs(up->transform.scale.x), std::fabs(up->transform.scale.y));
        dots.push_back({d->button, c->WorldPosition(), col->radius * scale});
      }
      walk(*c);
    }
  };
  walk(scene.Root());
  std::vector<std::string> out;
  for (size_t i = 0; i < dots.size(); ++i)
    for (size_t j = i + 1; j < dots.size(); ++j) {
      float d = (dots[i].at - dots[j].at).Length(), need = dots[i].radius + dots[j].radius;
      // Circles that merely touch are accepted. With radii of 0.4 and 0.5, dots 1.0 apart pass and
      // dots 0.8 apart are reported.
      if (d >= need) continue;
      char line[320];
      std::snprintf(line, sizeof line,
                    "%s: dots %d and %d of the dot-to-dot page are %.2f world units apart, closer "
                    "than two touch radii (%.2f), so one finger covers both; move them apart in "
                    "its \"dots\" (scripts/place_dots) and run scripts/make_lesson_scenes",
                    letterFile.c_str(), std::min(dots[i].button, dots[j].button),
                    std::max(dots[i].button, dots[j].button), d, need);
      out.push_back(line);
    }
  return out;
}

// Returns 2 when no font can be set up or the arguments are not understood, 1 when the curriculum
// is unusable or problems were found, and 0 otherwise. The --centre-lines option passes on the
// result of PrintCentreLines.
int RunCheckContent(const std::vector<std::string>& args, const std::filesystem::path& content,
                    std::ostream& out, std::ostream& err) {
  std::string error;
  auto shaper = TextShaper::Create(content / "fonts.json", content, &error);
  if (!shaper) {
    err << "alefba check-content: no font: " << error << "\n";
    return 2;
  }
  if (args.size() == 2 && args[0] == "--centre-lines") {
    std::filesystem::path f = args[1];
    // The path is tried as given first and then below the content folder. If neither exists it is
    // handed on unchanged.
    if (!std::filesystem::exists(f) && std::filesystem::exists(content / f)) f = content / f;
    return PrintCentreLines(f, *shaper, out, err);
  }
  if (args.size() == 2 && args[0] == "--show") {
    std::filesystem::path f = args[1];
    // An argument that names no file stays as typed, which is how a bare glyph reaches Show.
    if (!std::filesystem::exists(f) && std::filesystem::exists(content / f)) f = content / f;
    Show(f, *shaper, out);
    return 0;
  }
  if (!args.empty()) {
    err << "alefba check-content: takes no words, or --show LETTER_FILE\n";
    return 2;
  }
  json curriculum;
  if (!ReadJsonFile(content / "curriculum.json", curriculum) || !curriculum.is_object() ||
      !curriculum.contains("levels") || !curriculum["levels"].is_array()) {
    err << "alefba check-content: content/curriculum.json is missing or not {\"levels\": [...]}\n";
    return 1;
  }
  std::vector<std::string> problems;
  // Scenes are built as a load would build them, without running them.
  EngineOptions options;
  options.contentDir = content;
  options.lazyPictures = true;
  // `services` gets a raw pointer to the store, so `prefs` must outlive the engine. Declaring it
  // first ensures that, as locals are destroyed in reverse order.
  auto prefs = MakeMemoryPreferenceStore();
  Services services;
  services.prefs = prefs.get();
  Engine engine(options, services);
  int letters = 0, scenes = 0, pending = 0;
  for (auto& level : curriculum["levels"]) {
    if (!level.is_object() || !level.contains("number") || !level.contains("scene") ||
        !level["scene"].is_string()) {
      problems.push_back("curriculum.json: a level lacks \"number\" or \"scene\"");
      continue;
    }
    // dump() turns the number into text whatever its JSON type, so a level numbered with a string
    // does not throw here.
    std::string number = level["number"].dump(), scene = level["scene"].get<std::string>();
    bool tracing = level.value("kind", "") == "tracing";
    if (tracing) {
      std::string lf = level.value("letter_file", "");
      if (lf.empty() || !std::filesystem::exists(content / lf)) {
        problems.push_back("level " + number + ": letter file \"" + lf + "\" does not exist");
      } else {
        ++letters;
        for (auto& p : CheckLetterFile(content / lf, *shaper)) problems.push_back(p);
      }
    }
    // A tracing level without its scene is a problem. For any other level a missing scene is
    // counted as still to come and does not change the exit code.
    if (!engine.SceneExists(scene)) {
      if (tracing)
        problems.push_back("level " + number + ": scene \"" + scene +
                           "\" does not exist; run scripts/make_lesson_scenes");
      else
        ++pending;
      continue;
    }
    std::string why;
    auto built = engine.BuildScene(scene, &why);
    if (!built) {
      problems.push_back("level " + number + ": scene \"" + scene + "\" does not load: " + why);
      continue;
    }
    ++scenes;
    // Touch radii and dot distances are compared in world units, so this needs the built scene,
    // unlike the checks of the letter file in em.
    if (tracing)
      for (auto& p : CheckDotSpacing(*built, level.value("letter_file", scene + ".json")))
        problems.push_back("level " + number + ": " + p);
  }
  int words = 0;
  // The word list is optional: without the file the count stays 0 and no problem is added.
  if (std::filesystem::exists(content / "words.json")) {
    for (auto& p : CheckWordsFile(content / "words.json", curriculum, content / "twemoji"))
      problems.push_back(p);
    json doc;
    // Read again here just to count the lessons for the summary; a file of the wrong shape leaves
    // the count at 0.
    if (ReadJsonFile(content / "words.json", doc) && doc.is_object() && doc.contains("lessons") &&
        doc["lessons"].is_array())
      words = int(doc["lessons"].size());
  }
  for (auto& p : problems) out << p << "\n";
  out << "check-content: " << letters << " letter files, " << words << " words, " << scenes
      << " lesson scenes load, " << pending << " word lessons still to come, " << problems.size()
      << " problems\n";
  return problems.empty() ? 0 : 1;
}

}  // namespace alefba
