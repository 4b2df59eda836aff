// The shipped letters written as a pen writes them: every form on the alphabet's writing page
// and every word lesson's letter to write, one motion per pen stroke along the ink's centre
// lines of content/writing/ink_paths.json with a small sideways wobble (never the tracing
// points' own places), each dot tapped. Which strokes make one pen stroke the player decides
// from the ink alone: those whose end and next start lie within the page's start tolerance.
// The cheats (a straight line from a pen stroke's start to its end, the pen stroke backwards, a
// scribble over the letter, taps on its points) are refused.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>

#include "activities/autoplay.h"
#include "activities/words/game_manager.h"
#include "activities/writing/tracing_part.h"
#include "activities/writing/writing_handler.h"
#include "engine/core/scene.h"
#include "engine/physics/physics.h"
#include "engine/render/camera.h"
#include "engine/text/text.h"
#include "tests/support/game_fixture.h"

namespace alefba {
namespace {
using nlohmann::json;
using test_support::GameFixture;

constexpr float kStep = 0.07f;       // world units the finger moves a frame
constexpr float kWobble = 0.06f;     // world units the finger strays either side of the ink
constexpr float kWavelength = 0.7f;  // world units between two strays to the same side

json ReadJson(const std::filesystem::path& p) {
  std::ifstream in(p);
  return json::parse(in);
}

const json& Ink() {
  static json ink = ReadJson(GameFixture::GameContentDir() / "writing" / "ink_paths.json");
  return ink;
}

std::vector<json> LetterFiles() {
  std::vector<std::filesystem::path> files;
  for (auto& e : std::filesystem::directory_iterator(GameFixture::GameContentDir() / "letters"))
    if (e.path().extension() == ".json") files.push_back(e.path());
  std::sort(files.begin(), files.end());
  std::vector<json> out;
  for (auto& f : files) out.push_back(ReadJson(f));
  return out;
}

// One form on the page: its object's name ("be", "be_final") and where it sits in the list.
struct PageForm {
  std::string entry, letter, form;
  int index;
};

std::vector<PageForm> PageForms() {
  std::vector<PageForm> out;
  for (const json& l : LetterFiles())
    for (const json& f : l["forms"]) {
      std::string name = l["name"], form = f["form"];
      out.push_back({form == "isolated" ? name : name + "_" + form, name, form, int(out.size())});
    }
  return out;
}

// A stroke's ink (em units, start to end; a dot is one point).
struct InkStroke {
  std::vector<Vec2> way;
  bool dot;
};

std::vector<InkStroke> InkOf(const std::string& letter, const std::string& form) {
  std::vector<InkStroke> out;
  json fills;
  for (const json& l : LetterFiles())
    if (l["name"] == letter)
      for (const json& f : l["forms"])
        if (f["form"] == form) fills = f["strokes"];
  const json& ways = Ink().at(letter).at(form);
  EXPECT_EQ(ways.size(), fills.size()) << letter << " " << form << ": ink_paths.json is stale";
  for (size_t k = 0; k < ways.size() && k < fills.size(); ++k) {
    InkStroke s{{}, fills[k]["fill"] == "point"};
    for (const json& p : ways[k]) s.way.push_back({p[0].get<float>(), p[1].get<float>()});
    out.push_back(s);
  }
  return out;
}

// Runs of stroke numbers (from 0) written in one motion each: consecutive body strokes whose
// ink end and next start lie within `tolerance` world units; a dot is a run of its own.
std::vector<std::vector<size_t>> PenStrokes(const std::vector<InkStroke>& ink, float em,
                                            float tolerance) {
  std::vector<std::vector<size_t>> out;
  for (size_t k = 0; k < ink.size(); ++k) {
    bool joins = k > 0 && !ink[k].dot && !ink[k - 1].dot && !out.empty() &&
                 ((ink[k - 1].way.back() - ink[k].way.front()) * em).Length() <= tolerance;
    if (joins)
      out.back().push_back(k);
    else
      out.push_back({k});
  }
  return out;
}

// A finger on the game's screen, in world units.
class Finger {
 public:
  explicit Finger(GameFixture& game) : game_(game) {}
  void Press(Vec2 w) { Do(&Input::PointerDown, w); }
  void MoveTo(Vec2 w) { Do(&Input::PointerMove, w); }
  void Lift(Vec2 w) { Do(&Input::PointerUp, w); }
  void Tap(Vec2 w) { Press(w), Lift(w); }
  // Pressed at the way's start, along it a step a frame wobbling sideways, lifted at its end.
  void Motion(const std::vector<Vec2>& way, float wobble = kWobble) {
    Press(way.front());
    float run = 0;
    for (size_t i = 1; i < way.size(); ++i) {
      Vec2 a = way[i - 1], b = way[i], d = b - a;
      float len = d.Length();
      if (len < 1e-5f) continue;
      Vec2 across{-d.y / len, d.x / len};
      int n = std::max(1, int(std::ceil(len / kStep)));
      for (int k = 1; k <= n; ++k) {
        float t = float(k) / float(n);
        float s = run + len * t;
        MoveTo(a + d * t + across * (wobble * std::sin(2 * 3.14159265f * s / kWavelength)));
      }
      run += len;
    }
    Lift(way.back());
    ++motions;
  }
  int motions = 0;

 private:
  void Do(void (Input::*what)(Vec2), Vec2 w) {
    (game_.engine->GetInput().*what)(game_.ScreenOf(w));
    game_.Frame();
  }
  GameFixture& game_;
};

// The letter a page shows, as the player sees it: where its ink lies and which strokes it has.
struct ShownLetter {
  WritingHandler* handler = nullptr;
  GameObject* letter = nullptr;
  Vec2 origin;
  float em = 0;
  std::vector<InkStroke> ink;
  std::vector<std::vector<size_t>> pens;

  Vec2 World(Vec2 em_point) const { return origin + em_point * em; }
  std::vector<Vec2> Way(const std::vector<size_t>& pen) const {
    std::vector<Vec2> out;
    for (size_t k : pen)
      for (Vec2 p : ink[k].way) out.push_back(World(p));
    return out;
  }
  TracingPart* Part(size_t k) const {
    GameObject* o = letter->FindPath("Stroke" + std::to_string(k + 1));
    return o ? o->Get<TracingPart>() : nullptr;
  }
  bool Written(const std::vector<size_t>& pen) const {
    return std::all_of(pen.begin(), pen.end(), [&](size_t k) { return Part(k)->succeded; });
  }
  bool AnyWritten(const std::vector<size_t>& pen) const {
    return std::any_of(pen.begin(), pen.end(), [&](size_t k) { return Part(k)->succeded; });
  }
};

ShownLetter Shown(WritingHandler* handler, const std::string& letter, const std::string& form) {
  ShownLetter s;
  s.handler = handler;
  s.letter = handler ? handler->CurrentLetter() : nullptr;
  if (!s.letter) return s;
  s.origin = s.letter->WorldPosition();
  s.em = s.letter->FindPath("Glyph")->Get<Text>()->fontSize;
  s.ink = InkOf(letter, form);
  s.pens = PenStrokes(s.ink, s.em, handler->startTolerance);
  return s;
}

// Writes every pen stroke in one motion and taps every dot, in the letter file's order; says
// which pen stroke was not taken.
void WriteLikeAPen(Finger& finger, const ShownLetter& s, const std::string& what) {
  for (size_t p = 0; p < s.pens.size(); ++p) {
    const std::vector<size_t>& pen = s.pens[p];
    if (s.ink[pen[0]].dot)
      finger.Tap(s.World(s.ink[pen[0]].way[0]));
    else
      finger.Motion(s.Way(pen));
    EXPECT_TRUE(s.Written(pen)) << what << ": pen stroke " << p + 1 << " (strokes "
                                << pen.front() + 1 << " to " << pen.back() + 1 << ") was not taken";
  }
}

class EveryPageForm : public ::testing::TestWithParam<PageForm> {
 protected:
  void SetUp() override { WritingHandler::currentLetterIndex = GetParam().index; }
  void TearDown() override { WritingHandler::currentLetterIndex = 0; }
  ShownLetter Open() {
    EXPECT_TRUE(game.Start("AlphabetWriting"));
    game.Frame();
    GameObject* letters = game.Object("Letters");
    ShownLetter s = Shown(letters ? letters->Get<WritingHandler>() : nullptr, GetParam().letter,
                          GetParam().form);
    EXPECT_TRUE(s.letter && s.letter->name == GetParam().entry) << "the page shows another letter";
    return s;
  }
  GameFixture game;
};

TEST_P(EveryPageForm, IsWrittenOneMotionAPenStroke) {
  ShownLetter s = Open();
  ASSERT_TRUE(s.letter);
  Finger finger(game);
  WriteLikeAPen(finger, s, GetParam().entry);
  EXPECT_TRUE(s.handler->letterDone);
  EXPECT_FALSE(game.FirstEvent("sound", "sounds/locked.ogg")) << "a stroke was judged wrong";
  EXPECT_TRUE(game.FirstEvent("sound", "sounds/cheer.ogg"));
  EXPECT_EQ(finger.motions, int(std::count_if(s.pens.begin(), s.pens.end(),
                                              [&](auto& pen) { return !s.ink[pen[0]].dot; })));
}

INSTANTIATE_TEST_SUITE_P(Shipped, EveryPageForm, ::testing::ValuesIn(PageForms()),
                         [](const auto& info) { return info.param.entry; });

// --- Cheats, each on the first pen stroke of every form where it is one (the pen strokes
// before it written first): of two points or more, and for the chord one that bends away from
// it by more than the start tolerance (nearer, the tolerance lets a stroke's first point go) ---

enum class Cheat { Chord, Backwards, Scribble, Taps };

struct CheatCase {
  Cheat cheat;
  PageForm form;
};

std::vector<CheatCase> CheatCases() {
  std::vector<CheatCase> out;
  for (Cheat c : {Cheat::Chord, Cheat::Backwards, Cheat::Scribble, Cheat::Taps})
    for (const PageForm& f : PageForms()) out.push_back({c, f});
  return out;
}

std::string CheatName(const ::testing::TestParamInfo<CheatCase>& info) {
  const char* names[] = {"chord", "backwards", "scribble", "taps"};
  return std::string(names[int(info.param.cheat)]) + "_" + info.param.form.entry;
}

class Cheats : public ::testing::TestWithParam<CheatCase> {
 protected:
  void SetUp() override { WritingHandler::currentLetterIndex = GetParam().form.index; }
  void TearDown() override { WritingHandler::currentLetterIndex = 0; }
  GameFixture game;
};

// The largest distance of the way from the straight line between its ends.
float Bulge(const std::vector<Vec2>& way) {
  Vec2 a = way.front(), d = way.back() - a;
  float len = d.Length(), most = 0;
  for (Vec2 p : way) {
    Vec2 r = p - a;
    float off = len < 1e-5f ? r.Length() : std::fabs(r.x * d.y - r.y * d.x) / len;
    most = std::max(most, off);
  }
  return most;
}

TEST_P(Cheats, AreRefused) {
  const CheatCase& c = GetParam();
  ASSERT_TRUE(game.Start("AlphabetWriting"));
  game.Frame();
  ShownLetter s = Shown(game.Object("Letters")->Get<WritingHandler>(), c.form.letter, c.form.form);
  ASSERT_TRUE(s.letter);
  ASSERT_FALSE(s.ink[s.pens.front()[0]].dot) << "a letter begins with its body";
  std::map<int, GameObject*> points;
  for (auto& p : s.letter->FindPath("Points")->Children())
    points[p->Get<TracingPoint>()->index] = p.get();
  auto pointsOf = [&](const std::vector<size_t>& pen) {
    std::vector<int> order;
    for (size_t k : pen)
      for (int i : s.Part(k)->order)
        if (order.empty() || order.back() != i) order.push_back(i);
    return order;
  };
  auto bends = [&](const std::vector<size_t>& pen) {
    std::vector<Vec2> way = s.Way(pen);
    for (int i : pointsOf(pen))
      if (Bulge({way.front(), points[i]->WorldPosition(), way.back()}) > s.handler->startTolerance)
        return true;
    return false;
  };
  auto fits = [&](const std::vector<size_t>& pen) {
    return !s.ink[pen[0]].dot && pointsOf(pen).size() >= 2 &&
           (c.cheat != Cheat::Chord || bends(pen));
  };
  size_t which = 0;
  while (which < s.pens.size() && !fits(s.pens[which])) ++which;
  if (which == s.pens.size()) GTEST_SKIP() << "no pen stroke of the letter is one for this cheat";
  Finger finger(game);
  for (size_t p = 0; p < which; ++p)
    if (s.ink[s.pens[p][0]].dot)
      finger.Tap(s.World(s.ink[s.pens[p][0]].way[0]));
    else
      finger.Motion(s.Way(s.pens[p]));
  const std::vector<size_t>& pen = s.pens[which];
  std::vector<Vec2> way = s.Way(pen);
  std::vector<int> order = pointsOf(pen);
  switch (c.cheat) {
    case Cheat::Chord:
      finger.Motion({way.front(), way.back()}, 0);
      break;
    case Cheat::Backwards:
      finger.Motion(std::vector<Vec2>(way.rbegin(), way.rend()));
      break;
    case Cheat::Scribble: {
      // From the pen stroke's start, back and forth across the letter top to bottom.
      GameObject* body = s.letter->FindPath("Body");
      Vec2 size = body->Get<Collider>()->size, at = body->WorldPosition();
      Rect box{at.x - size.x / 2, at.y - size.y / 2, size.x, size.y};
      std::vector<Vec2> zigzag{way.front()};
      for (int row = 0; row <= 8; ++row) {
        float y = box.y + box.h - 0.1f - (box.h - 0.2f) * row / 8.f;
        zigzag.push_back({row % 2 ? box.x + 0.1f : box.x + box.w - 0.1f, y});
      }
      finger.Motion(zigzag, 0);
      break;
    }
    case Cheat::Taps:
      // Each tracing point of the pen stroke in turn, by its own place.
      for (int i : order) finger.Tap(points[i]->WorldPosition());
      break;
  }
  game.Frame();
  EXPECT_FALSE(s.Written(pen)) << "the whole pen stroke was taken";
  EXPECT_FALSE(s.handler->letterDone);
}

INSTANTIATE_TEST_SUITE_P(Shipped, Cheats, ::testing::ValuesIn(CheatCases()), CheatName);

// --- The word lessons' letters to write ---

struct WordLetter {
  std::string scene, letter;  // letter: the letter file's name
};

std::vector<WordLetter> WordLetters() {
  json curriculum = ReadJson(GameFixture::GameContentDir() / "curriculum.json");
  json words = ReadJson(GameFixture::GameContentDir() / "words.json");
  std::vector<WordLetter> out;
  for (auto& l : curriculum["levels"]) {
    if (l["kind"] != "word") continue;
    for (auto& e : words["lessons"])
      if (e["level"] == l["number"])
        for (const json& f : LetterFiles())
          if (f["letter"] == e["letter"]) out.push_back({l["scene"], f["name"]});
  }
  return out;
}

class EveryWordLetter : public ::testing::TestWithParam<WordLetter> {};

// The automatic player plays the first three parts; the pen takes over on the writing page.
// A backwards first pen stroke costs a heart, then the letter is written with no more lost.
TEST_P(EveryWordLetter, IsWrittenOneMotionAPenStrokeAndABackwardsOneCostsAHeart) {
  GameFixture game;
  ASSERT_TRUE(game.Start(GetParam().scene));
  Autoplayer player(*game.engine);
  GameObject* page = nullptr;
  Camera* cam = nullptr;
  ASSERT_TRUE(game.RunUntil(
      [&] {
        page = game.Object("Pages/Part4");
        cam = game.engine->MainCamera();
        bool there =
            page && page->ActiveInHierarchy() && cam &&
            std::fabs(page->WorldPosition().x - cam->gameObject()->WorldPosition().x) < 0.01f;
        if (!there) player.BeforeFrame();
        return there;
      },
      120))
      << "the writing page never came";
  game.RunFor(0.5);  // settled
  auto* handler = game.Object("Pages/Part4/Writing/Letters")->Get<WritingHandler>();
  auto* gm = game.Object("Pages/Part4/GameManager")->Get<GameManager>();
  ShownLetter s = Shown(handler, GetParam().letter, "isolated");
  ASSERT_TRUE(s.letter);
  Finger finger(game);
  int hearts = gm->heart;
  // Begun on the pen stroke's last point (a loop's end, off its points, begins nothing).
  std::vector<Vec2> way = s.Way(s.pens.front()), back;
  int last = s.Part(s.pens.front().back())->order.back();
  for (auto& p : s.letter->FindPath("Points")->Children())
    if (p->Get<TracingPoint>()->index == last) back.push_back(p->WorldPosition());
  back.insert(back.end(), way.rbegin(), way.rend());
  finger.Motion(back);
  EXPECT_EQ(gm->heart, hearts - 1) << "the backwards pen stroke";
  WriteLikeAPen(finger, s, GetParam().scene + " " + GetParam().letter);
  EXPECT_TRUE(handler->letterDone);
  EXPECT_EQ(gm->heart, hearts - 1) << "the pen's strokes cost hearts";
}

INSTANTIATE_TEST_SUITE_P(Shipped, EveryWordLetter, ::testing::ValuesIn(WordLetters()),
                         [](const auto& info) {
                           return "lesson" + info.param.scene + "_" + info.param.letter;
                         });

}  // namespace
}  // namespace alefba
