// Every shipped lesson's dot-to-dot page played by a player of the test's own, which knows only
// what the child sees: the dots' pictures and the numbers on them. Drawing through the dots in
// one motion finishes the page, so does tapping them in turn; a drawing that leaves a dot out or
// takes them backwards does not. The author's checks of the dots' places are here too.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <nlohmann/json.hpp>

#include "activities/content_check.h"
#include "engine/core/scene.h"
#include "engine/render/sprite.h"
#include "engine/text/text.h"
#include "engine/text/text_shaper.h"
#include "tests/support/empty_engine_test.h"
#include "tests/support/game_fixture.h"

namespace alefba {
namespace {
using test_support::GameFixture;

struct Lesson {
  int number;
  std::string scene, letterFile;
};

std::vector<Lesson> TracingLessons() {
  std::ifstream in(GameFixture::GameContentDir() / "curriculum.json");
  auto doc = nlohmann::json::parse(in);
  std::vector<Lesson> out;
  for (auto& l : doc["levels"])
    if (l["kind"] == "tracing") out.push_back({l["number"], l["scene"], l["letter_file"]});
  return out;
}

void PrintTo(const Lesson& l, std::ostream* os) { *os << "lesson " << l.number; }

// The Persian number drawn on a dot, or 0.
int PersianNumber(const std::string& text) {
  static const std::string kDigits[] = {"۰", "۱", "۲", "۳", "۴", "۵", "۶", "۷", "۸", "۹"};
  int n = 0;
  for (size_t i = 0; i < text.size();) {
    int digit = -1;
    for (int d = 0; d < 10; ++d)
      if (text.compare(i, kDigits[d].size(), kDigits[d]) == 0) digit = d;
    if (digit < 0) return 0;
    n = n * 10 + digit;
    i += kDigits[digit].size();
  }
  return n;
}

// A finger that stays this far from the centre of a dot it means to leave alone (world units):
// more than a drawn dot's half size, less than half the least distance between two dots.
constexpr float kClear = 0.44f;

class DotPage : public ::testing::TestWithParam<Lesson> {
 protected:
  void SetUp() override {
    const Lesson& l = GetParam();
    if (!std::filesystem::exists(GameFixture::GameContentDir() / l.letterFile))
      GTEST_SKIP() << l.letterFile << " is still to be written";
    ASSERT_TRUE(game.Start(l.scene));
    game.RunFor(0.5);
    // The page as the traced letter leaves it: the tracing goes, the dots come.
    game.Object("Tracing")->SetActive(false);
    game.Object("Dots")->SetActive(true);
    game.RunFor(0.5);
    // The dots as drawn: a picture with its number, shown or still hidden.
    for (auto& c : game.Object("Dots")->Children()) {
      if (!c->Get<Sprite>()) continue;
      for (auto& d : c->Children())
        if (auto* t = d->Get<Text>(); t && PersianNumber(t->text) > 0)
          dots[PersianNumber(t->text)] = c->WorldPosition();
    }
    ASSERT_GE(dots.size(), 1u);
    for (int i = 1; i <= int(dots.size()); ++i) ASSERT_TRUE(dots.count(i)) << "no dot " << i;
  }

  bool Finished() {
    GameObject* win = game.engine->ActiveScene()->Root().FindPath("WinPanel");
    return win && win->ActiveInHierarchy();
  }

  // The finger's way from `a` to `b` round every dot but those two.
  void Way(Vec2 a, Vec2 b, int depth, std::vector<Vec2>& out) {
    for (auto& [n, o] : dots) {
      if ((o - a).Length() < 1e-3f || (o - b).Length() < 1e-3f) continue;
      Vec2 ab = b - a;
      float len2 = ab.x * ab.x + ab.y * ab.y;
      float t = len2 > 0 ? std::clamp(((o - a).x * ab.x + (o - a).y * ab.y) / len2, 0.f, 1.f) : 0;
      Vec2 off = a + ab * t - o;
      if (off.Length() >= kClear || depth > 6) continue;
      Vec2 side = off.Length() > 1e-3f ? off * (1 / off.Length())
                                       : Vec2{-ab.y, ab.x} * (1 / std::sqrt(len2));
      Vec2 round = o + side * (kClear + 0.25f);
      Way(a, round, depth + 1, out);
      Way(round, b, depth + 1, out);
      return;
    }
    out.push_back(b);
  }

  // Presses on the first dot of `order`, draws through the others in turn and lifts, at a
  // child's pace; the finger meets no other dot on the way.
  void Draw(const std::vector<int>& order) {
    std::vector<Vec2> way{dots[order[0]]};
    for (size_t i = 1; i < order.size(); ++i) Way(dots[order[i - 1]], dots[order[i]], 0, way);
    Input& in = game.engine->GetInput();
    in.PointerDown(game.ScreenOf(way[0]));
    game.Frame();
    for (size_t i = 1; i < way.size(); ++i) {
      Vec2 a = way[i - 1], b = way[i];
      int n = std::max(1, int(std::ceil((b - a).Length() / 0.1f)));
      for (int k = 1; k <= n; ++k) {
        Vec2 p = a + (b - a) * (float(k) / n);
        for (auto& [m, o] : dots)
          if (std::find(order.begin(), order.end(), m) == order.end())
            ASSERT_GE((p - o).Length(), kClear) << "the way passes dot " << m;
        in.PointerMove(game.ScreenOf(p));
        game.Frame();
      }
    }
    in.PointerUp(game.ScreenOf(way.back()));
    game.Frame();
  }

  std::vector<int> InOrder() {
    std::vector<int> order;
    for (int i = 1; i <= int(dots.size()); ++i) order.push_back(i);
    return order;
  }

  GameFixture game;
  std::map<int, Vec2> dots;  // by the number drawn on them
};

TEST_P(DotPage, DrawnThroughInOneMotionFinishes) {
  Draw(InOrder());
  EXPECT_TRUE(game.RunUntil([&] { return Finished(); }, 3)) << dots.size() << " dots";
  for (auto& e : game.EventsOf("error")) ADD_FAILURE() << e.text;
}

TEST_P(DotPage, TappedInTurnFinishes) {
  for (int i = 1; i <= int(dots.size()); ++i) {
    game.Tap(game.ScreenOf(dots[i]));
    game.RunFor(0.2);
  }
  EXPECT_TRUE(game.RunUntil([&] { return Finished(); }, 3));
}

TEST_P(DotPage, DrawnLeavingADotOutOrBackwardsDoesNotFinish) {
  std::vector<int> all = InOrder(), backwards(all.rbegin(), all.rend()), skipping = all;
  skipping.erase(skipping.begin() + (all.size() > 1 ? 1 : 0));
  struct Wrong {
    const char* what;
    std::vector<int> order;
  };
  for (const Wrong& w : {Wrong{"backwards", backwards}, Wrong{"without dot 2", skipping}}) {
    if (w.order == all) continue;  // a page of one dot has no wrong way
    Draw(w.order);
    game.RunFor(2);
    EXPECT_FALSE(Finished()) << w.what;
  }
  // The page is still there to be drawn right.
  Draw(all);
  EXPECT_TRUE(game.RunUntil([&] { return Finished(); }, 3));
}

INSTANTIATE_TEST_SUITE_P(Lessons, DotPage, ::testing::ValuesIn(TracingLessons()),
                         [](const auto& info) {
                           return "lesson" + std::to_string(info.param.number);
                         });

// A letter file and an ink file beside it, in the layout of content/.
class DotPlaces : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    auto content = GameFixture::GameContentDir();
    shaper = TextShaper::Create(content / "fonts.json", content, &error);
    if (!shaper) GTEST_SKIP() << error;
    dir = std::filesystem::temp_directory_path() / ("alefba-dots-" + std::to_string(getpid()));
    std::filesystem::create_directories(dir / "letters");
    std::filesystem::create_directories(dir / "writing");
    // The alef's stroke, top to bottom.
    std::ofstream(dir / "writing" / "ink_paths.json")
        << R"({"x": {"isolated": [[[0, 0.39], [0, 0.1], [0, -0.21]]]}})";
  }
  void TearDown() override { std::filesystem::remove_all(dir); }
  std::vector<std::string> Check(const std::string& dots) {
    std::ofstream(dir / "letters" / "x.json")
        << R"({"letter": "ا", "name": "x", "forms": [{"form": "isolated", "text": "ا", "strokes": [{"fill": "linear",
          "from": [0, 0.41], "to": [0, -0.23],
          "region": [[-0.15, -0.35], [0.15, -0.35], [0.15, 0.55], [-0.15, 0.55]]}]},
          {"form": "final", "text": "ـا", "strokes": [{"fill": "linear", "from": [0.24, -0.2],
          "to": [0.0, -0.2], "region": [[-0.02, -0.305], [0.31, -0.305], [0.31, -0.095],
          [-0.02, -0.095]]}, {"fill": "linear", "from": [-0.16, 0.41], "to": [-0.16, -0.23],
          "region": [[-0.31, -0.35], [-0.01, -0.35], [-0.01, 0.55], [-0.31, 0.55]]}]}],
          "dots": )"
        << dots << "}";
    return CheckLetterFile(dir / "letters" / "x.json", *shaper);
  }
  std::unique_ptr<TextShaper> shaper;
  std::filesystem::path dir;
};

TEST_F(DotPlaces, LetterFileDotsStandOnTheInkInWritingOrder) {
  struct Case {
    const char* what;
    const char* dots;
    const char* expected;  // empty: no problem
  } cases[] = {
      {"on the stroke, top to bottom", "[[0, 0.38], [0, 0.1], [0.01, -0.2]]", ""},
      {"bottom first", "[[0, -0.2], [0, 0.38]]", "dot 2: comes before dot 1"},
      {"the same place twice", "[[0, 0.1], [0, 0.1]]", "dot 2: comes before dot 1"},
      {"beside the letter", "[[0, 0.38], [0.2, 0.0]]", "dot 2: is 0.200 em off the letter's ink"},
  };
  for (auto& c : cases) {
    auto problems = Check(c.dots);
    if (!*c.expected) {
      EXPECT_TRUE(problems.empty()) << c.what << ": " << problems.front();
      continue;
    }
    ASSERT_EQ(problems.size(), 1u) << c.what;
    EXPECT_NE(problems[0].find("x.json: dots: "), std::string::npos) << problems[0];
    EXPECT_NE(problems[0].find(c.expected), std::string::npos) << problems[0];
    EXPECT_NE(problems[0].find("scripts/place_dots"), std::string::npos) << problems[0];
  }
}

class DotSpacing : public test_support::EmptyEngineTest {};
TEST_F(DotSpacing, DotsCloserThanTwoTouchRadiiAreNamedWithTheirLetterFile) {
  // As ک's dots once stood: 24 pixels apart at 1280x720 with 36-pixel touch radii.
  ASSERT_TRUE(Load(R"({"objects": [{"name": "Dots", "children": [
    {"name": "Dot1", "position": [0, 0], "components": [{"type": "Collider", "shape": "circle",
      "radius": 0.45}, {"type": "PointTopoint", "button": 1}]},
    {"name": "Dot2", "position": [2, 0], "components": [{"type": "Collider", "shape": "circle",
      "radius": 0.45}, {"type": "PointTopoint", "button": 2}]},
    {"name": "Dot3", "position": [2.18, 0.24], "components": [{"type": "Collider",
      "shape": "circle", "radius": 0.45}, {"type": "PointTopoint", "button": 3}]}]}]})"))
      << (errors.empty() ? "" : errors.front());
  auto problems = CheckDotSpacing(*engine->ActiveScene(), "letters/13_kaf.json");
  ASSERT_EQ(problems.size(), 1u);
  EXPECT_NE(problems[0].find("letters/13_kaf.json: dots 2 and 3"), std::string::npos)
      << problems[0];
  EXPECT_NE(problems[0].find("0.30 world units apart"), std::string::npos) << problems[0];
  EXPECT_NE(problems[0].find("two touch radii (0.90)"), std::string::npos) << problems[0];
}

}  // namespace
}  // namespace alefba
