// The shipped alphabet pages: every letter of the writing page can be written by following its
// tracing points stroke by stroke, the letter menu opens the page at the letter pressed, and
// both lesson menus lead to the letter menu.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <nlohmann/json.hpp>

#include "activities/writing/tracing_part.h"
#include "activities/writing/writing_handler.h"
#include "engine/core/scene.h"
#include "tests/support/game_fixture.h"

namespace alefba {
namespace {
using test_support::GameFixture;

// Directory order is unspecified, so the names are sorted. Their two-digit prefix then sets the
// order: "02_be" lands at index 1, and that position is what the tests use as the letter index. It
// needs no fixture object, because the parameterized suite below calls it while tests are being
// registered.
std::vector<std::string> LetterNames() {
  std::vector<std::string> out;
  for (auto& e : std::filesystem::directory_iterator(GameFixture::GameContentDir() / "letters")) {
    if (e.path().extension() != ".json") continue;
    std::ifstream in(e.path());
    out.push_back(e.path().stem().string());
  }
  std::sort(out.begin(), out.end());
  return out;
}

// Each pointer helper queues one event and runs one frame, so the page handles a press, move or
// lift before the next one arrives.
class Alphabet : public ::testing::Test {
 protected:
  // The letter index is static and outlives the scene and the fixture. It is reset on both sides
  // of a test so that neither an earlier test nor a later one sees a leftover letter.
  void SetUp() override { WritingHandler::currentLetterIndex = 0; }
  void TearDown() override { WritingHandler::currentLetterIndex = 0; }
  void Press(Vec2 w) {
    game.engine->GetInput().PointerDown(game.ScreenOf(w));
    game.Frame();
  }
  void MoveTo(Vec2 w) {
    game.engine->GetInput().PointerMove(game.ScreenOf(w));
    game.Frame();
  }
  void Lift(Vec2 w) {
    game.engine->GetInput().PointerUp(game.ScreenOf(w));
    game.Frame();
  }
  GameFixture game;
};

class EveryLetter : public Alphabet, public ::testing::WithParamInterface<std::string> {};

// Straight from point to point, about a fingertip's width a frame at most.
TEST_P(EveryLetter, IsWrittenByFollowingItsPoints) {
  std::vector<std::string> names = LetterNames();
  int index = int(std::find(names.begin(), names.end(), GetParam()) - names.begin());
  // Set before Start, so the page opens at this letter and not at the first one.
  WritingHandler::currentLetterIndex = index;
  ASSERT_TRUE(game.Start("AlphabetWriting"));
  game.Frame();
  auto* handler = game.Object("Letters")->Get<WritingHandler>();
  GameObject* letter = handler->CurrentLetter();
  ASSERT_TRUE(letter && letter->ActiveInHierarchy());
  // Keyed by the point's own index, because a stroke's order lists those indices and not the
  // positions among the children.
  std::map<int, Vec2> points;
  for (auto& p : letter->FindPath("Points")->Children())
    points[p->Get<TracingPoint>()->index] = p->WorldPosition();
  std::vector<TracingPart*> parts = handler->CurrentParts();
  // With no strokes the loop below would check nothing, so an empty list fails here.
  ASSERT_FALSE(parts.empty());
  for (size_t s = 0; s < parts.size(); ++s) {
    const std::vector<int>& order = parts[s]->order;
    // A stroke with a single point skips the inner loop and becomes a tap: a press and a lift at
    // the same place.
    Press(points.at(order[0]));
    for (size_t i = 1; i < order.size(); ++i) {
      Vec2 a = points.at(order[i - 1]), b = points.at(order[i]);
      // The division is rounded down, so steps come out a little over 0.08: a distance of 1 gives
      // 12 steps of about 0.083. The minimum of 1 avoids dividing by zero when two points are
      // closer than one step, and the last step, k = n, ends on b.
      int n = std::max(1, int((b - a).Length() / 0.08f));
      for (int k = 1; k <= n; ++k) MoveTo(a + (b - a) * (float(k) / float(n)));
    }
    Lift(points.at(order.back()));
    EXPECT_TRUE(parts[s]->succeded) << "stroke " << s + 1;
  }
  EXPECT_TRUE(handler->letterDone);
  EXPECT_FALSE(game.FirstEvent("sound", "sounds/locked.ogg")) << "a stroke was judged wrong";
  EXPECT_TRUE(game.FirstEvent("sound", "sounds/cheer.ogg"));
}

// The file stem becomes the test's name suffix, so it may hold only letters, digits and
// underscores, as "02_be" does.
INSTANTIATE_TEST_SUITE_P(Shipped, EveryLetter, ::testing::ValuesIn(LetterNames()),
                         [](const auto& info) { return info.param; });

TEST_F(Alphabet, TheMenuListsTheLettersInTeachingOrderAndOpensThePageAtOne) {
  ASSERT_TRUE(game.Start("AlphabetMenu"));
  game.Frame();
  std::vector<std::string> names = LetterNames();
  auto& buttons = game.Object("Letters")->Children();
  // The loop indexes the buttons by the number of letters, so a difference in size has to stop the
  // test here.
  ASSERT_EQ(buttons.size(), names.size());
  for (size_t i = 0; i < names.size(); ++i) {
    // "02_be" -> "be-1"
    EXPECT_EQ(buttons[i]->name, names[i].substr(3) + "-" + std::to_string(i));
  }
  GameObject* be = game.Object("Letters/be-1");
  game.Tap(game.ScreenOf(be->WorldPosition()));
  // The scene change may take some frames, so the test waits for it, then runs one more frame and
  // looks the letters up afresh in the new scene.
  ASSERT_TRUE(
      game.RunUntil([&] { return game.engine->ActiveSceneName() == "AlphabetWriting"; }, 3));
  game.Frame();
  EXPECT_EQ(WritingHandler::currentLetterIndex, 1);
  EXPECT_TRUE(game.Object("Letters/be")->ActiveSelf());
  EXPECT_FALSE(game.Object("Letters/alef")->ActiveSelf());
}

// The page starts at index 0, alef. Next and Previous go to be and back, and the second Previous
// finds no earlier letter, so alef stays.
TEST_F(Alphabet, TheWritingPageControlsStepThroughTheLettersAndGoBack) {
  ASSERT_TRUE(game.Start("AlphabetWriting"));
  game.Frame();
  auto press = [&](const char* control) {
    game.Tap(game.ScreenOf(game.Object(control)->WorldPosition()));
  };
  press("Next");
  EXPECT_TRUE(game.Object("Letters/be")->ActiveSelf());
  press("Previous");
  EXPECT_TRUE(game.Object("Letters/alef")->ActiveSelf());
  press("Previous");
  EXPECT_TRUE(game.Object("Letters/alef")->ActiveSelf());
  press("BackToLetters");
  ASSERT_TRUE(game.RunUntil([&] { return game.engine->ActiveSceneName() == "AlphabetMenu"; }, 3));
}

// Each letter is timed from the page's start or the last cheer: a quick alef earns three
// stars, one written after half a minute one; the stars go with the cheer.
TEST_F(Alphabet, AWrittenLetterIsRatedWithStarsThatGoWithTheCheer) {
  struct Case {
    double waitFirst;
    int stars;
  } cases[] = {{0, 3}, {30, 1}};
  for (const Case& c : cases) {
    WritingHandler::currentLetterIndex = 0;
    // Each case gets its own fixture, so its waiting time counts from a new page. The static
    // letter index does not start over with it and is set by hand above.
    GameFixture fresh;
    ASSERT_TRUE(fresh.Start("AlphabetWriting"));
    // The extra 0.1 s lets the page run a few frames even in the case that waits 0 s.
    fresh.RunFor(c.waitFirst + 0.1);
    GameObject* letter = fresh.Object("Letters")->Get<WritingHandler>()->CurrentLetter();
    std::map<int, Vec2> points;
    for (auto& p : letter->FindPath("Points")->Children())
      points[p->Get<TracingPoint>()->index] = p->WorldPosition();
    // The map is sorted by index, so its first and last entries are the two ends of alef, and one
    // straight slide in 40 steps between them writes the letter.
    Vec2 top = points.begin()->second, bottom = points.rbegin()->second;
    fresh.engine->GetInput().PointerDown(fresh.ScreenOf(top));
    fresh.Frame();
    for (int k = 1; k <= 40; ++k) {
      fresh.engine->GetInput().PointerMove(fresh.ScreenOf(top + (bottom - top) * (k / 40.f)));
      fresh.Frame();
    }
    fresh.engine->GetInput().PointerUp(fresh.ScreenOf(bottom));
    fresh.Frame();
    ASSERT_TRUE(fresh.Object("WellDone")->ActiveSelf()) << c.waitFirst;
    int shown = 0;
    for (const char* star : {"WellDone/OneStar", "WellDone/TwoStar", "WellDone/ThreeStar"})
      shown += fresh.Object(star)->ActiveSelf();
    EXPECT_EQ(shown, c.stars) << "after waiting " << c.waitFirst << " s";
    fresh.RunFor(3);
    EXPECT_FALSE(fresh.Object("WellDone")->ActiveSelf());
    // ActiveSelf reads the star's own flag. A check through the hierarchy would pass merely
    // because its parent WellDone is hidden.
    EXPECT_FALSE(fresh.Object("WellDone/ThreeStar")->ActiveSelf()) << "the next letter starts bare";
  }
}

class FromMenu : public Alphabet, public ::testing::WithParamInterface<std::string> {};

// The parameter is the scene to start from, and it serves as the test's name suffix as well.
TEST_P(FromMenu, OneButtonOpensTheLetterMenu) {
  ASSERT_TRUE(game.Start(GetParam()));
  game.Frame();
  GameObject* button = game.Object("AlphabetButton");
  ASSERT_TRUE(button);
  game.RunFor(0.5);
  game.Tap(game.ScreenOf(button->WorldPosition()));
  EXPECT_TRUE(game.RunUntilScene("AlphabetMenu", 10));
}

INSTANTIATE_TEST_SUITE_P(Menus, FromMenu, ::testing::Values("menu", "main2"),
                         [](const auto& info) { return info.param; });

}  // namespace
}  // namespace alefba
