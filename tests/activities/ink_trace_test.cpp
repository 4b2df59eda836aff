// The shipped tracing lessons judged with inputs they were not built from. A player that walks
// the middle of the font's ink (as the screen shows it) with a child's wobble and stops short of
// each end finishes every letter, lifting between strokes or writing a pen stroke in one
// motion; a table of cheats (straight lines, scribbles, circles inside a bowl, lines off the
// screen, taps on the ends) earns nothing; the guiding hand walks on the ink; and a finished
// letter leaves no ink untraced.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <sstream>
#include <thread>

#include "activities/ink_centre.h"
#include "activities/my_shape_manager.h"
#include "activities/path.h"
#include "activities/shape.h"
#include "engine/core/scene.h"
#include "engine/physics/physics.h"
#include "engine/text/glyph_cut.h"
#include "engine/text/text_shaper.h"
#include "tests/activities/ink_follower.h"
#include "tests/support/game_fixture.h"
#include "tests/support/offscreen_screen.h"
#include "tests/support/require_fonts.h"

namespace alefba {
namespace {
using test_support::GameFixture;
using test_support::InkField;

constexpr int kWidth = 1280, kHeight = 720;

struct Lesson {
  int number;
  std::string scene, letter, letterFile;
};

void PrintTo(const Lesson& l, std::ostream* os) { *os << "lesson " << l.number; }

std::vector<Lesson> TracingLessons() {
  std::ifstream in(GameFixture::GameContentDir() / "curriculum.json");
  auto doc = nlohmann::json::parse(in);
  std::vector<Lesson> out;
  for (auto& l : doc["levels"])
    if (l["kind"] == "tracing")
      out.push_back({l["number"], l["scene"], l["letter"], l["letter_file"]});
  return out;
}

TextShaper* Shaper() {
  static std::unique_ptr<TextShaper> shaper = [] {
    std::string error;
    auto dir = GameFixture::GameContentDir();
    return TextShaper::Create(dir / "fonts.json", dir, &error);
  }();
  return shaper.get();
}

// Drives one lesson by screen pixels, as fingers do.
class Player {
 public:
  explicit Player(GameFixture& game) : game_(game) {}

  float PixelsPerUnit() const { return (game_.ScreenOf({0, 1}) - game_.ScreenOf({0, 0})).Length(); }
  void Down(Vec2 world) {
    game_.engine->GetInput().PointerDown(game_.ScreenOf(world));
    game_.Frame();
  }
  void Up(Vec2 world) {
    game_.engine->GetInput().PointerUp(game_.ScreenOf(world));
    game_.Frame();
  }
  // Moves through `way` at about a child's pace (five pixels a frame).
  void Through(const std::vector<Vec2>& way) {
    if (way.empty()) return;
    float perFrame = 5 / PixelsPerUnit(), carried = 0;
    Input& in = game_.engine->GetInput();
    for (size_t i = 1; i < way.size(); ++i) {
      carried += (way[i] - way[i - 1]).Length();
      in.PointerMove(game_.ScreenOf(way[i]));
      if (carried >= perFrame || i + 1 == way.size()) {
        game_.Frame();
        carried = 0;
      }
    }
  }
  void Line(Vec2 from, Vec2 to) {
    std::vector<Vec2> way;
    for (int k = 0; k <= 64; ++k) way.push_back(from + (to - from) * (k / 64.f));
    Through(way);
  }

 private:
  GameFixture& game_;
};

// What the screen shows of a stroke: its picture's ink, its ring, which way its fill runs.
struct SeenStroke {
  Path* path = nullptr;
  bool dot = false;
  Vec2 ring;                // world
  std::vector<Vec2> way;    // world: the middle of the ink from the ring on
  float inkWidth = 0;       // world, measured from the ink
  std::vector<Vec2> emWay;  // the same way in the letter's own units
  std::shared_ptr<const InkField> field;
  Vec2 origin;
  float em = 1;
};

// Where the letter's author says each stroke ends (em), by form and stroke: the way is found
// from the ring to there.
struct AuthorsEnd {
  Vec2 at;
  bool loop = false;  // comes round near its own start
};
using Ends = std::vector<std::vector<std::optional<AuthorsEnd>>>;
Ends AuthorsEnds(const std::string& letterFile) {
  std::ifstream in(GameFixture::GameContentDir() / letterFile);
  auto doc = nlohmann::json::parse(in);
  Ends out;
  for (auto& form : doc["forms"]) {
    std::string f = form.value("form", "");
    if (f != "isolated" && f != "joined") continue;
    out.emplace_back();
    for (auto& st : form["strokes"]) {
      std::optional<AuthorsEnd> end;
      if (st["fill"] == "linear") {
        auto& e = st.value("flip", false) ? st["from"] : st["to"];
        end = AuthorsEnd{{e[0].get<float>(), e[1].get<float>()}};
      } else if (st["fill"] == "radial") {
        Vec2 c{st["centre"][0].get<float>(), st["centre"][1].get<float>()};
        Vec2 s{st["start"][0].get<float>(), st["start"][1].get<float>()};
        float sweep = st["sweep"].get<float>();
        end = AuthorsEnd{c + Rotate(s - c, st.value("turn", "cw") == "cw" ? -sweep : sweep),
                         sweep >= 270};
      }
      out.back().push_back(end);
    }
  }
  return out;
}

// The ink's distance field of a letter's glyph, made once per glyph.
std::shared_ptr<const InkField> FieldOf(const std::string& glyph) {
  static std::map<std::string, std::shared_ptr<const InkField>> fields;
  auto& f = fields[glyph];
  if (!f) f = std::make_shared<InkField>(GetGlyphMask(*Shaper(), glyph, 400));
  return f;
}

SeenStroke See(Path* p, std::optional<AuthorsEnd> end = std::nullopt) {
  SeenStroke s;
  s.path = p;
  s.dot = p->fillMethod == FillMethod::Point;
  Collider* start = p->StartCollider();
  s.ring = start ? start->gameObject()->WorldPosition() : p->gameObject()->WorldPosition();
  auto* sprite = dynamic_cast<GlyphSprite*>(p->FillImage());
  if (s.dot || !sprite || !sprite->letter || !Shaper()) return s;
  s.origin = sprite->letter->WorldPosition();
  s.em = sprite->em;
  s.field = FieldOf(sprite->glyph);
  Vec2 heading;
  if (p->fillMethod == FillMethod::Radial) {
    Vec2 r = s.ring - p->gameObject()->WorldPosition();
    heading = sprite->fillClockwise ? Vec2{r.y, -r.x} : Vec2{-r.y, r.x};
  } else {
    auto [a, b] = p->LinearEnds();
    heading = p->flip ? a - b : b - a;
  }
  // The way is found again from the font, from the ring, with no end given: nothing of the
  // scene's own centre line is read.
  InkCentreQuery q;
  q.region = sprite->region;
  q.exclude = sprite->exclude;
  q.start = (s.ring - s.origin) * (1 / s.em);
  q.snapToTip = false;  // a child starts on the ring
  q.trimEnds = false;   // and goes on to where the ink ends
  q.heading = heading;
  if (end) q.hasEnd = true, q.end = end->at, q.loop = end->loop;
  s.emWay = InkCentreLine(*GetGlyphMask(*Shaper(), sprite->glyph, 300), q);
  // The stroke's width: twice the typical depth along its way (junctions run deeper).
  std::vector<float> depths;
  for (Vec2 q : s.emWay) {
    s.way.push_back(s.origin + q * s.em);
    depths.push_back(s.field->Depth(q));
  }
  if (!depths.empty()) {
    std::nth_element(depths.begin(), depths.begin() + long(depths.size() / 2), depths.end());
    s.inkWidth = 2 * depths[depths.size() / 2] * s.em;
  }
  return s;
}

// Of `points` (world), how many lie within `px` screen pixels of the middle of the stroke's ink
// across it, by the ink's own distance field; `measured` counts those that could be judged
// (junctions and tips, where the ink runs on across, cannot).
int NearTheMiddle(const SeenStroke& s, const std::vector<Vec2>& points, float ppu, float px,
                  int& measured) {
  int near = 0;
  measured = 0;
  // Wider than the stroke across: a corner or junction, where no one middle is.
  const float widest = 1.5f * s.inkWidth / s.em;
  for (Vec2 w : points) {
    Vec2 em = (w - s.origin) * (1 / s.em);
    // Across the stroke: square to the nearest piece of its way.
    Vec2 dir{1, 0};
    float best = 1e9f;
    for (size_t i = 1; i < s.emWay.size(); ++i) {
      Vec2 a = s.emWay[i - 1], d = s.emWay[i] - a;
      float dd = d.x * d.x + d.y * d.y;
      if (dd <= 0) continue;
      float t = std::clamp(((em - a).x * d.x + (em - a).y * d.y) / dd, 0.f, 1.f);
      float dist = (a + d * t - em).Length();
      if (dist < best) best = dist, dir = d;
    }
    if (s.field->Depth(em) <= 0) {
      ++measured;  // off the ink altogether
      continue;
    }
    float off = s.field->OffCentre(em, Vec2{-dir.y, dir.x}, widest);
    if (off < 0) continue;
    ++measured;
    near += off * s.em * ppu <= px;
  }
  return near;
}

struct Form {
  MyShapeManager* manager;
  Shape* shape;
  std::vector<std::optional<AuthorsEnd>> ends;  // by stroke, from the letter file
};

// The forms of the lesson in the order they are traced, with where their strokes end.
std::vector<Form> Forms(GameFixture& game, const std::string& letterFile) {
  Ends ends = AuthorsEnds(letterFile);
  std::vector<Form> out;
  for (int i = 1;; ++i) {
    GameObject* o = game.Object("Tracing/Trace" + std::to_string(i));
    if (!o || !o->Get<MyShapeManager>()) break;
    out.push_back(
        {o->Get<MyShapeManager>(), o->Get<MyShapeManager>()->shape.Get(), ends.at(size_t(i - 1))});
  }
  return out;
}

bool WaitForForm(GameFixture& game, const Form& f) {
  return game.RunUntil([&] { return f.shape && f.shape->gameObject()->ActiveInHierarchy(); }, 10);
}

// Traces one stroke as a careful child: from the ring along the middle of the ink, wobbling by
// `wobblePx`, lifting `shortPx` before the end. With `keepDown` the finger stays down.
void Trace(Player& player, const SeenStroke& s, float wobblePx, float shortPx, bool pressed,
           bool keepDown) {
  float ppu = player.PixelsPerUnit();
  if (s.dot) {
    player.Down(s.ring);
    player.Up(s.ring);
    return;
  }
  auto way = test_support::Wobbled(s.way, 2 / ppu, wobblePx / ppu, 60 / ppu, shortPx / ppu);
  if (way.empty()) return;
  if (!pressed) player.Down(way.front());
  player.Through(way);
  if (!keepDown) player.Up(way.back());
}

// Plays every form; returns what went wrong.
std::string PlayLesson(GameFixture& game, const std::string& letterFile, float wobblePx,
                       float shortPx, bool oneMotion) {
  Player player(game);
  std::ostringstream faults;
  for (const Form& f : Forms(game, letterFile)) {
    if (!WaitForForm(game, f)) return "a form never showed";
    game.RunFor(0.3);
    bool down = false;
    for (size_t i = 0; i < f.shape->paths.size(); ++i) {
      Path* p = f.shape->paths[i].Get();
      SeenStroke s = See(p, f.ends.at(i));
      if (!s.dot && s.way.size() < 2) {
        faults << " " << f.shape->gameObject()->name << " stroke " << i + 1 << ": no ink seen;";
        continue;
      }
      // The player's way is the middle of the ink by the ink's own measure (all but the odd
      // point where a bend or a tooth's tip leaves the middle ill-defined).
      int measured = 0;
      int near = s.dot ? 0 : NearTheMiddle(s, s.way, player.PixelsPerUnit(), 4, measured);
      if (!s.dot && near < 0.85 * measured)
        faults << " " << f.shape->gameObject()->name << " stroke " << i + 1 << ": the way found "
               << "keeps to the middle of the ink at " << near << " of " << measured << " points;";
      Path* next = i + 1 < f.shape->paths.size() ? f.shape->paths[i + 1].Get() : nullptr;
      SeenStroke n = next ? See(next, f.ends.at(i + 1)) : SeenStroke{};
      // One motion: the next stroke starts about where this one ends.
      bool carry = oneMotion && next && !s.dot && !n.dot &&
                   (n.ring - s.way.back()).Length() * player.PixelsPerUnit() < 30;
      if (down && !s.dot) player.Line(s.ring, s.way.front());
      Trace(player, s, wobblePx, shortPx, down, carry);
      if (!carry) game.RunFor(0.2);
      if (!p->completed) {
        faults << " " << f.shape->gameObject()->name << " stroke " << i + 1 << " not done;";
        if (carry) player.Up(s.ring);
        carry = false;
      }
      down = carry;
    }
    if (down) player.Up(f.shape->gameObject()->WorldPosition());
    game.RunFor(0.5);
    if (!f.shape->completed) faults << " " << f.shape->gameObject()->name << " not complete;";
    if (!faults.str().empty()) return faults.str();
  }
  return "";
}

class EveryLessonByHand : public ::testing::TestWithParam<Lesson> {};

TEST_P(EveryLessonByHand, FinishesOnTheInkShortOfTheEndsWithAWobble) {
  if (!Shaper()) ALEFBA_SKIP_WITHOUT_FONTS("no font");
  struct Way {
    const char* what;
    bool oneMotion;
  };
  for (Way way : {Way{"lifting between strokes", false}, Way{"in one motion", true}}) {
    GameFixture game;
    game.engine->SetScreenSize(kWidth, kHeight);
    ASSERT_TRUE(game.Start(GetParam().scene));
    std::string faults = PlayLesson(game, GetParam().letterFile, 6, 12, way.oneMotion);
    EXPECT_EQ(faults, "") << GetParam().letter << ", " << way.what;
  }
}

// Cheats on each stroke in turn (the strokes before it traced honestly): none may complete it.
TEST_P(EveryLessonByHand, RefusesEveryCheat) {
  if (!Shaper()) ALEFBA_SKIP_WITHOUT_FONTS("no font");
  GameFixture game;
  game.engine->SetScreenSize(kWidth, kHeight);
  ASSERT_TRUE(game.Start(GetParam().scene));
  Player player(game);
  const float ppu = player.PixelsPerUnit();
  std::ostringstream faults;
  for (const Form& f : Forms(game, GetParam().letterFile)) {
    ASSERT_TRUE(WaitForForm(game, f));
    game.RunFor(0.3);
    for (size_t i = 0; i < f.shape->paths.size(); ++i) {
      Path* p = f.shape->paths[i].Get();
      SeenStroke s = See(p, f.ends.at(i));
      if (s.dot || s.way.size() < 2) {
        Trace(player, s, 0, 0, false, false);
        continue;
      }
      Vec2 R = s.ring, E = s.way.back(), along = E - R;
      Vec2 side = Vec2{-along.y, along.x} * (1 / std::max(1e-6f, along.Length()));
      // How far the ink bows away from the straight line between its ends.
      float bow = 0;
      for (Vec2 q : s.way) {
        float t = std::clamp(((q - R).x * along.x + (q - R).y * along.y) /
                                 std::max(1e-6f, along.x * along.x + along.y * along.y),
                             0.f, 1.f);
        bow = std::max(bow, (R + along * t - q).Length());
      }
      struct Cheat {
        const char* what;
        std::function<void()> play;
      };
      std::vector<Cheat> cheats = {
          {"a tap on the end", [&] { player.Down(E), player.Up(E); }},
          {"a tap on the ring", [&] { player.Down(R), player.Up(R); }},
          {"a zigzag of 260 px begun on the ring",
           [&] {
             std::vector<Vec2> zig;
             for (int k = 0; k <= 12; ++k)
               zig.push_back(R + along * (k / 12.f) + side * ((k % 2 ? 260 : -260) / ppu));
             zig.front() = R;
             player.Down(R);
             for (size_t k = 1; k < zig.size(); ++k) player.Line(zig[k - 1], zig[k]);
             player.Up(zig.back());
           }},
          {"a line off the screen and back to the end",
           [&] {
             Vec2 off = R + side * 12;
             player.Down(R), player.Line(R, off), player.Line(off, E), player.Up(E);
           }},
      };
      // Around the fill's centre, where that lies off the ink (a small loop's centre is on it).
      Vec2 centre = p->gameObject()->WorldPosition();
      bool offInk = test_support::DistanceToWay(centre, s.way) > 20 / ppu + p->WorldInkWidth();
      if (p->fillMethod == FillMethod::Radial && offInk)
        cheats.push_back({"a 20 px circle inside the bowl", [&] {
                            Vec2 c = p->gameObject()->WorldPosition();
                            player.Down(R);
                            player.Line(R, c + Vec2{0, -20 / ppu});
                            std::vector<Vec2> circle;
                            for (int k = 0; k <= 90; ++k) {
                              float a = -1.5708f + k * 0.0873f;  // one and a quarter turns
                              circle.push_back(c + Vec2{std::cos(a), std::sin(a)} * (20 / ppu));
                            }
                            player.Through(circle);
                            player.Up(circle.back());
                          }});
      // Last: a stroke whose ink keeps within an ink's width of its chord (the band and a slip
      // off it) is straight enough that a straight line is the right answer.
      bool straight = bow < p->WorldInkWidth();
      cheats.push_back({"a straight line from the ring to the end",
                        [&] { player.Down(R), player.Line(R, E), player.Up(E); }});
      for (auto& cheat : cheats) {
        cheat.play();
        game.RunFor(1.2);
        bool last = &cheat == &cheats.back();
        if (p->completed && !(last && straight))
          faults << "\n  " << f.shape->gameObject()->name << " stroke " << i + 1 << ": "
                 << cheat.what << " completed it (the ink bows " << std::lround(bow * ppu)
                 << " px)";
        if (p->completed) break;
      }
      if (!p->completed) Trace(player, s, 0, 0, false, false);
      game.RunFor(0.3);
      ASSERT_TRUE(p->completed) << f.shape->gameObject()->name << " stroke " << i + 1
                                << " could not be traced after the cheats";
    }
  }
  EXPECT_EQ(faults.str(), "") << GetParam().letter;
}

// The hand's fingertip shows the letter: it keeps within 4 px of the middle of the ink.
TEST_P(EveryLessonByHand, TheGuidingHandWalksTheMiddleOfTheInk) {
  if (!Shaper()) ALEFBA_SKIP_WITHOUT_FONTS("no font");
  GameFixture game;
  game.engine->SetScreenSize(kWidth, kHeight);
  ASSERT_TRUE(game.Start(GetParam().scene));
  Player player(game);
  const float ppu = player.PixelsPerUnit();
  std::ostringstream faults;
  for (const Form& f : Forms(game, GetParam().letterFile)) {
    ASSERT_TRUE(WaitForForm(game, f));
    GameObject* hand = f.shape->gameObject()->FindPath("Hand");
    ASSERT_NE(hand, nullptr);
    for (size_t i = 0; i < f.shape->paths.size(); ++i) {
      SeenStroke s = See(f.shape->paths[i].Get(), f.ends.at(i));
      if (!s.dot) {
        // One round of the hint, sampled every frame it shows: the fingertip keeps to the
        // player's way, which keeps to the middle of the ink.
        int near = 0, all = 0;
        ASSERT_TRUE(game.RunUntil([&] { return hand->ActiveInHierarchy(); }, 4));
        for (int k = 0; k < 150 && hand->ActiveInHierarchy(); ++k) {
          ++all;
          near += test_support::DistanceToWay(hand->WorldPosition(), s.way) * ppu <= 4;
          game.Frame();
        }
        if (all == 0 || near < 0.95 * all)
          faults << "\n  " << f.shape->gameObject()->name << " stroke " << i + 1 << ": " << near
                 << " of " << all << " hand positions within 4 px of the way along the ink";
      }
      Trace(player, s, 0, 0, false, false);
      game.RunFor(0.3);
    }
  }
  EXPECT_EQ(faults.str(), "") << GetParam().letter;
}

// Once traced, the letter shows no ink of the untraced colour.
// Traces every form of `lesson` on a `w` x `h` screen and says where a finished letter shows ink
// of the untraced colour.
std::string UntracedInk(const Lesson& lesson, int w, int h) {
  GameFixture game;
  game.engine->SetScreenSize(w, h);
  if (!game.Start(lesson.scene)) return "the lesson did not start";
  Player player(game);
  test_support::OffscreenScreen screen(w, h, true);
  std::ostringstream faults;
  const SDL_Color ghost{0xe4, 0xdc, 0xef, 255}, back{0xff, 0xf8, 0xec, 255};
  // Only the plain untraced colour: the letter's own soft edge mixes it with the fill.
  auto near = [](SDL_Color a, SDL_Color b) {
    return std::abs(a.r - b.r) + std::abs(a.g - b.g) + std::abs(a.b - b.b) < 12;
  };
  for (const Form& f : Forms(game, lesson.letterFile)) {
    if (!WaitForForm(game, f)) return "a form never showed";
    game.RunFor(0.3);
    for (size_t i = 0; i < f.shape->paths.size(); ++i) {
      Trace(player, See(f.shape->paths[i].Get(), f.ends.at(i)), 0, 0, false, false);
      game.RunFor(0.3);
    }
    game.RunFor(0.6);  // the strokes fill up; the next page comes 1.5 s after the last
    if (!f.shape->completed) return f.shape->gameObject()->name + " was not completed";
    // Pictures are cut and decoded off the main thread when first drawn: draw until they show.
    for (int k = 0; k < 40; ++k) {
      game.engine->Draw(*screen.renderer);
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    game.engine->Draw(*screen.renderer);
    // The letter's box on screen: half an em each side of its origin.
    float em = 0;
    for (auto& ref : f.shape->paths)
      if (auto* g = dynamic_cast<GlyphSprite*>(ref->FillImage())) em = g->em;
    Vec2 o = f.shape->gameObject()->WorldPosition();
    Vec2 lo = game.ScreenOf(o + Vec2{-0.6f * em, 0.8f * em});
    Vec2 hi = game.ScreenOf(o + Vec2{0.6f * em, -0.8f * em});
    // Untraced ink is what lies in a clump at least two pixels thick every way (a 2 x 2 block
    // of the untraced colour): a wedge, not the half-pixel fringe where a turned picture's
    // edge and the letter's edge round to different pixels.
    long untraced = 0, ink = 0;
    auto plain = [&](int x, int y) {
      return x >= 0 && y >= 0 && x < w && y < h && near(screen.At(x, y), ghost);
    };
    for (int y = std::max(0, int(lo.y)); y < std::min(h, int(hi.y)); ++y)
      for (int x = std::max(0, int(lo.x)); x < std::min(w, int(hi.x)); ++x) {
        SDL_Color c = screen.At(x, y);
        if (near(c, back)) continue;
        ++ink;
        bool clump = false;
        for (int dy : {-1, 1})
          for (int dx : {-1, 1})
            clump = clump ||
                    (plain(x, y) && plain(x + dx, y) && plain(x, y + dy) && plain(x + dx, y + dy));
        untraced += clump;
      }
    if (ink == 0 || untraced > 0.005 * ink)
      faults << "\n  " << f.shape->gameObject()->name << ": " << untraced << " of " << ink
             << " ink pixels untraced";
  }
  return faults.str();
}

TEST_P(EveryLessonByHand, AFinishedLetterLeavesNoInkUntraced) {
  if (!Shaper()) ALEFBA_SKIP_WITHOUT_FONTS("no font");
  EXPECT_EQ(UntracedInk(GetParam(), kWidth, kHeight), "") << GetParam().letter;
}

// On a large screen the letter is drawn past the size text is rasterised at: its untraced
// ghost must still lie under its strokes, not shrink inside them.
TEST(LargeScreens, AFinishedLetterLeavesNoInkUntracedAtFullHd) {
  if (!Shaper()) ALEFBA_SKIP_WITHOUT_FONTS("no font");
  for (const Lesson& l : TracingLessons())
    if (l.number == 2 || l.number == 34) EXPECT_EQ(UntracedInk(l, 1920, 1080), "") << l.letter;
}

INSTANTIATE_TEST_SUITE_P(Lessons, EveryLessonByHand, ::testing::ValuesIn(TracingLessons()),
                         [](const auto& info) {
                           return "lesson" + std::to_string(info.param.number);
                         });

}  // namespace
}  // namespace alefba
