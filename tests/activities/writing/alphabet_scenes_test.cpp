// The shipped alphabet pages: every form of every letter on the writing page can be written by
// following its tracing points stroke by stroke, the letter menu opens the page at the letter
// pressed, the form tiles show the letter's forms, and both lesson menus lead to the letter menu.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <nlohmann/json.hpp>

#include "activities/writing/tracing_part.h"
#include "activities/writing/writing_handler.h"
#include "engine/core/scene.h"
#include "engine/text/text.h"
#include "tests/support/game_fixture.h"

namespace alefba {
namespace {
using test_support::GameFixture;

// The writing page's entries in list order: each letter's forms, "be", "be_joined", ...
std::vector<std::string> PageEntries() {
  std::vector<std::string> out;
  std::vector<std::filesystem::path> files;
  for (auto& e : std::filesystem::directory_iterator(GameFixture::GameContentDir() / "letters"))
    if (e.path().extension() == ".json") files.push_back(e.path());
  std::sort(files.begin(), files.end());
  for (auto& f : files) {
    std::ifstream in(f);
    auto letter = nlohmann::json::parse(in);
    for (auto& form : letter["forms"]) {
      std::string name = letter["name"];
      out.push_back(form["form"] == "isolated" ? name
                                               : name + "_" + form["form"].get<std::string>());
    }
  }
  return out;
}

int EntryIndex(const std::string& name) {
  std::vector<std::string> all = PageEntries();
  return int(std::find(all.begin(), all.end(), name) - all.begin());
}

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

// Straight from point to point, about a fingertip's width a frame at most, lifted after each
// stroke (the other forms, whose corners such straight moves would cut, are written along their
// ink in one_motion_test).
TEST_P(EveryLetter, IsWrittenByFollowingItsPoints) {
  WritingHandler::currentLetterIndex = EntryIndex(GetParam().substr(3));
  ASSERT_TRUE(game.Start("AlphabetWriting"));
  game.Frame();
  auto* handler = game.Object("Letters")->Get<WritingHandler>();
  GameObject* letter = handler->CurrentLetter();
  ASSERT_TRUE(letter && letter->ActiveInHierarchy());
  std::map<int, Vec2> points;
  for (auto& p : letter->FindPath("Points")->Children())
    points[p->Get<TracingPoint>()->index] = p->WorldPosition();
  std::vector<TracingPart*> parts = handler->CurrentParts();
  ASSERT_FALSE(parts.empty());
  for (size_t s = 0; s < parts.size(); ++s) {
    const std::vector<int>& order = parts[s]->order;
    Press(points.at(order[0]));
    for (size_t i = 1; i < order.size(); ++i) {
      Vec2 a = points.at(order[i - 1]), b = points.at(order[i]);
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
  ASSERT_EQ(buttons.size(), names.size());
  for (size_t i = 0; i < names.size(); ++i) {
    // "02_be" -> "be-2": the page's entry of its isolated form (alef's two forms come first)
    std::string name = names[i].substr(3);
    EXPECT_EQ(buttons[i]->name, name + "-" + std::to_string(EntryIndex(name)));
  }
  GameObject* be = game.Object("Letters/be-2");
  ASSERT_TRUE(be);
  game.Tap(game.ScreenOf(be->WorldPosition()));
  ASSERT_TRUE(
      game.RunUntil([&] { return game.engine->ActiveSceneName() == "AlphabetWriting"; }, 3));
  game.Frame();
  EXPECT_EQ(WritingHandler::currentLetterIndex, EntryIndex("be"));
  EXPECT_TRUE(game.Object("Letters/be")->ActiveSelf());
  EXPECT_FALSE(game.Object("Letters/alef")->ActiveSelf());
}

TEST_F(Alphabet, TheWritingPageControlsStepThroughTheLettersAndGoBack) {
  ASSERT_TRUE(game.Start("AlphabetWriting"));
  game.Frame();
  auto press = [&](const char* control) {
    game.Tap(game.ScreenOf(game.Object(control)->WorldPosition()));
  };
  // Next steps through the letter's forms, then on to the next letter.
  press("Next");
  EXPECT_TRUE(game.Object("Letters/alef_final")->ActiveSelf());
  press("Next");
  EXPECT_TRUE(game.Object("Letters/be")->ActiveSelf());
  press("Previous");
  press("Previous");
  EXPECT_TRUE(game.Object("Letters/alef")->ActiveSelf());
  press("Previous");
  EXPECT_TRUE(game.Object("Letters/alef")->ActiveSelf());
  press("BackToLetters");
  ASSERT_TRUE(game.RunUntil([&] { return game.engine->ActiveSceneName() == "AlphabetMenu"; }, 3));
}

// Every letter that joins the next shows its four forms as tiles, the shown one marked; a tile
// shows its form in place, on the same page.
TEST_F(Alphabet, TheFormTilesShowTheLettersFormsInPlace) {
  ASSERT_TRUE(game.Start("AlphabetWriting"));
  game.Frame();
  const std::vector<std::pair<std::string, std::vector<std::string>>> cases = {
      {"he", {"he", "he_joined", "he_medial", "he_final"}},
      {"eyn_medial", {"eyn", "eyn_joined", "eyn_medial", "eyn_final"}},
      {"re_final", {"re", "re_final"}}};
  auto* handler = game.Object("Letters")->Get<WritingHandler>();
  for (auto& [start, forms] : cases) {
    WritingHandler::currentLetterIndex = EntryIndex(start);
    handler->LoadCurrentLetter();
    game.Frame();
    GameObject* row = game.Object("Letters/" + start + "/Forms");
    ASSERT_TRUE(row) << start;
    ASSERT_EQ(row->Children().size(), forms.size()) << start;
    for (size_t k = 0; k < forms.size(); ++k) {
      GameObject* tile = row->Children()[k].get();
      EXPECT_EQ(tile->name, forms[k] + "-" + std::to_string(EntryIndex(forms[k]))) << start;
      bool shown = forms[k] == start;
      EXPECT_EQ(tile->FindPath("Letter")->Get<Text>()->bold, shown) << tile->name;
    }
    // Persian reads right to left: the isolated form's tile is the rightmost.
    EXPECT_GT(row->Children().front()->WorldPosition().x,
              row->Children().back()->WorldPosition().x);
    const std::string& other = forms.back() == start ? forms.front() : forms.back();
    GameObject* tile = game.Object("Letters/" + start + "/Forms/" + other + "-" +
                                   std::to_string(EntryIndex(other)));
    game.Tap(game.ScreenOf(tile->WorldPosition()));
    EXPECT_EQ(game.engine->ActiveSceneName(), "AlphabetWriting");
    EXPECT_EQ(WritingHandler::currentLetterIndex, EntryIndex(other)) << start;
    EXPECT_TRUE(game.Object("Letters/" + other)->ActiveSelf());
    EXPECT_FALSE(game.Object("Letters/" + start)->ActiveSelf());
  }
  EXPECT_TRUE(game.EventsOf("error").empty()) << game.EventsOf("error").front().text;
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
