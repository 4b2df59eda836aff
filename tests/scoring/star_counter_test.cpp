// The star total of the star map, drawn with digit pictures in the layouts of one, two and
// three digits; and the coin label, with an awarding scene visited twice.
#include "scoring/star_counter.h"

#include <gtest/gtest.h>

#include "engine/text/text.h"
#include "scoring/coin_controller.h"
#include "tests/scoring/star_scene.h"
#include "tests/support/param_name.h"

namespace alefba {
namespace {

using test_support::GameFixture;
using test_support::ScoringScene;

// A counter with three slots, each in its own holder, and six anchors far apart.
nlohmann::json CounterScene(int scores = 0, int numberplace = 0) {
  nlohmann::json objects = nlohmann::json::array();
  const char* holders[] = {"Yekan", "Dahgan", "Sadgan"};
  // The holders stand at x = 0, -1 and -2 and their slots are turned by 0, 10 and 20, so a digit
  // that misses its slot's rotation shows up in the comparison.
  for (int k = 0; k < 3; ++k)
    objects.push_back(
        {{"name", holders[k]},
         {"position", {-k, 0}},
         {"children", {{{"name", "Slot" + std::to_string(k)}, {"rotation", 10 * k}}}}});
  // The anchors run from (10, 1) to (60, 6). No two share an x or a y, so a holder at the wrong
  // anchor fails on both.
  for (int a = 1; a <= 6; ++a)
    objects.push_back({{"name", "Anchor" + std::to_string(a)}, {"position", {a * 10, a}}});
  // These names must match the keys that DigitTemplates makes, "Digit0" to "Digit9".
  nlohmann::json digits = nlohmann::json::array();
  for (int d = 0; d < 10; ++d) digits.push_back("Digit" + std::to_string(d));
  // The counter is pushed last and is its object's first component. TheDigitListMustHoldTen
  // reaches it through scene.back() and components[0], so keep both places.
  objects.push_back({{"name", "Counter"},
                     {"components",
                      {{{"type", "StarCounter"},
                        {"number", digits},
                        {"field", {"Yekan/Slot0", "Dahgan/Slot1", "Sadgan/Slot2"}},
                        {"scores", scores},
                        {"numberplace", numberplace},
                        {"yekan", "Yekan"},
                        {"dahgan", "Dahgan"},
                        {"sadgan", "Sadgan"},
                        {"one", "Anchor1"},
                        {"two", "Anchor2"},
                        {"three", "Anchor3"},
                        {"four", "Anchor4"},
                        {"five", "Anchor5"},
                        {"six", "Anchor6"}}}}});
  return objects;
}

// The ten templates share the name "Digit" and differ only in their tag, "d0" to "d9". The counter
// renames the drawn digit after its slot, so the tag is what tells the tests which digit it is.
nlohmann::json DigitTemplates() {
  nlohmann::json t = nlohmann::json::object();
  for (int d = 0; d < 10; ++d)
    t["Digit" + std::to_string(d)] = {{"name", "Digit"}, {"tag", "d" + std::to_string(d)}};
  return t;
}

// Stars stored so that their total is `total`, spread over both halves of the levels.
void StoreTotal(PreferenceStore& p, int total) {
  // A level takes at most 3 stars, so 10 is stored as c1=3, c29=3, c2=3 and c30=1. A total of 0
  // writes no key, and 56 levels hold at most 168; anything above that is left out.
  for (int level = 1; level <= 56 && total > 0; ++level) {
    int level_ = level % 2 ? (level + 1) / 2 : 28 + level / 2;  // 1, 29, 2, 30, ...
    int s = std::min(total, 3);
    p.SetInt("c" + std::to_string(level_), s);
    total -= s;
  }
}

// The digits are listed ones first, in slot order, so a total of 168 is written "861".
struct TotalCase {
  const char* what;
  int total;
  const char* digits;  // ones, tens, hundreds as drawn
  std::vector<const char*> shownHolders;
  std::vector<std::pair<const char*, const char*>> placed;  // holder at anchor
};

class StarCounterTest : public ::testing::TestWithParam<TotalCase> {};

TEST_P(StarCounterTest, DrawsTheTotalInItsLayout) {
  const TotalCase& c = GetParam();
  ScoringScene s(
      CounterScene(), [&](GameFixture& g) { StoreTotal(*g.prefs, c.total); }, DigitTemplates());
  ASSERT_TRUE(s.ok) << (s.game->EventsOf("error").empty() ? "" : s.game->EventsOf("error")[0].text);
  s.game->Frame();
  auto& counter = *s.game->Object("Counter")->Get<StarCounter>();
  EXPECT_EQ(counter.Finalstarcount, c.total);
  EXPECT_EQ(counter.Finalstarcount1 + counter.Finalstarcount2, c.total);
  EXPECT_EQ(counter.scores, c.total);
  std::string drawn;
  const char* slots[] = {"Yekan/Slot0", "Dahgan/Slot1", "Sadgan/Slot2"};
  for (int k = 0; k < 3; ++k) {
    GameObject* slot = s.game->Object(slots[k]);
    // All three slots get a digit whatever the layout. A total of 9 draws "900", and the two zeros
    // stay unseen because their holders are inactive.
    ASSERT_EQ(slot->Children().size(), 1u) << slots[k];
    GameObject* digit = slot->Child(0);
    EXPECT_EQ(digit->name, slot->name) << "named like its slot";
    EXPECT_EQ(counter.activeObj[k].Get(), digit);
    // Dropping the "d" of the tag leaves the digit, so tags d8, d6 and d1 build "861".
    drawn += digit->tag.substr(1);
    EXPECT_NEAR(digit->WorldRotation(), slot->WorldRotation(), 1e-4);
  }
  EXPECT_EQ(drawn, c.digits);
  std::vector<const char*> shown;
  for (const char* h : {"Yekan", "Dahgan", "Sadgan"})
    if (s.Active(h)) shown.push_back(h);
  EXPECT_EQ(shown, c.shownHolders);
  for (auto [holder, anchor] : c.placed) {
    // World positions are compared because holders and anchors are separate objects, and the
    // layout is right only if they meet in the scene.
    Vec2 a = s.game->Object(anchor)->WorldPosition(), h = s.game->Object(holder)->WorldPosition();
    EXPECT_NEAR(h.x, a.x, 1e-4) << holder << " at " << anchor;
    EXPECT_NEAR(h.y, a.y, 1e-4) << holder << " at " << anchor;
  }
}

// One digit uses Anchor1, two digits use Anchor2 and Anchor3, and three use Anchor4 to Anchor6,
// with the ones always first. The totals 9, 10 and 100 sit where the layout changes, and 168 is 56
// levels at 3 stars.
INSTANTIATE_TEST_SUITE_P(
    Totals, StarCounterTest,
    ::testing::Values(
        TotalCase{"none", 0, "000", {"Yekan"}, {{"Yekan", "Anchor1"}}},
        TotalCase{"nine", 9, "900", {"Yekan"}, {{"Yekan", "Anchor1"}}},
        TotalCase{
            "ten", 10, "010", {"Yekan", "Dahgan"}, {{"Yekan", "Anchor2"}, {"Dahgan", "Anchor3"}}},
        TotalCase{"hundred",
                  100,
                  "001",
                  {"Yekan", "Dahgan", "Sadgan"},
                  {{"Yekan", "Anchor4"}, {"Dahgan", "Anchor5"}, {"Sadgan", "Anchor6"}}},
        TotalCase{"every_level_at_three",
                  168,
                  "861",
                  {"Yekan", "Dahgan", "Sadgan"},
                  {{"Yekan", "Anchor4"}, {"Dahgan", "Anchor5"}, {"Sadgan", "Anchor6"}}}),
    test_support::NameByWhat());

TEST(StarCounterTest, WithoutStarsTheScenesOwnNumberAndLayoutApply) {
  // No star key is stored, so the scene's `scores` of 42 is drawn, 2 in the ones slot and 4 in the
  // tens. Its `numberplace` of 1 gives the layout of two digits.
  ScoringScene s(CounterScene(42, 1), {}, DigitTemplates());
  ASSERT_TRUE(s.ok);
  s.game->Frame();
  EXPECT_FALSE(s.Active("Sadgan"));
  EXPECT_TRUE(s.Active("Dahgan"));
  EXPECT_EQ(s.game->Object("Yekan/Slot0")->Child(0)->tag, "d2");
  EXPECT_EQ(s.game->Object("Dahgan/Slot1")->Child(0)->tag, "d4");
}

TEST(StarCounterTest, AStoredValueOutsideZeroToThreeCountsWithinIt) {
  ScoringScene s(
      CounterScene(),
      [](GameFixture& g) {
        // The values count as 3, 0 and 2, which makes the expected 5. The key c56 also shows that
        // the last level is included.
        g.prefs->SetInt("c1", 1000000);
        g.prefs->SetInt("c2", -50);
        g.prefs->SetInt("c56", 2);
      },
      DigitTemplates());
  ASSERT_TRUE(s.ok);
  s.game->Frame();
  EXPECT_EQ(s.game->Object("Counter")->Get<StarCounter>()->Finalstarcount, 5);
}

TEST(StarCounterTest, TheDigitListMustHoldTen) {
  nlohmann::json scene = CounterScene();
  // Erasing index 9 leaves nine templates, one too few, and the scene must refuse to start.
  scene.back()["components"][0]["number"].erase(9);
  ScoringScene s(scene, {}, DigitTemplates());
  EXPECT_FALSE(s.ok);
  ASSERT_FALSE(s.game->EventsOf("error").empty());
  EXPECT_NE(s.game->EventsOf("error")[0].text.find("ten digit templates"), std::string::npos);
}

// ---------------------------------------------------------------- coins

TEST(CoinControllerTest, AnAwardingSceneAddsItsAwardAtEveryVisit) {
  // The award has no `mycoin`, yet the total is expected in the Text of the object named "coin".
  // That name is therefore part of what is tested.
  nlohmann::json objects = nlohmann::json::array(
      {{{"name", "coin"}, {"components", {{{"type", "Text"}, {"text", ""}}}}},
       {{"name", "Award"},
        {"components", {{{"type", "coinController"}, {"dakheli", true}, {"howMuch", 5}}}}}});
  // The first visit makes 7 + 5 = 12 and the second 12 + 5 = 17. The stored total is carried
  // between the visits, while the scene starts afresh.
  ScoringScene s(objects, [](GameFixture& g) { g.prefs->SetInt("coins", 7); });
  ASSERT_TRUE(s.ok);
  s.game->Frame();
  EXPECT_EQ(s.prefs().GetInt("coins"), 12);
  EXPECT_EQ(s.game->Object("coin")->Get<Text>()->text, "۱۲");
  s.game->engine->LoadScene("other");
  ASSERT_TRUE(s.game->RunUntilScene("other", 2));
  s.game->engine->LoadScene("t");
  ASSERT_TRUE(s.game->RunUntilScene("t", 2));
  s.game->Frame();
  EXPECT_EQ(s.prefs().GetInt("coins"), 17) << "opened twice: 10 coins added";
  EXPECT_EQ(s.game->Object("coin")->Get<Text>()->text, "۱۷");
}

TEST(CoinControllerTest, AnyOtherSceneOnlyShowsTheTotal) {
  nlohmann::json objects = nlohmann::json::array(
      {{{"name", "Label"}, {"components", {{{"type", "Text"}, {"text", ""}}}}},
       {{"name", "Coins"},
        {"components", {{{"type", "coinController"}, {"mycoin", "Label"}, {"howMuch", 5}}}}}});
  // Both passes build their own game and store 7 coins again. `howMuch` is set but `dakheli` is
  // not, so nothing may be added.
  for (int visit = 0; visit < 2; ++visit) {
    ScoringScene s(objects, [](GameFixture& g) { g.prefs->SetInt("coins", 7); });
    ASSERT_TRUE(s.ok);
    s.game->Frame();
    EXPECT_EQ(s.prefs().GetInt("coins"), 7);
    EXPECT_EQ(s.game->Object("Label")->Get<Text>()->text, "۷");
    // The total is changed in the store only, so the label can show 40 only if changecoin reads
    // the store again.
    s.prefs().SetInt("coins", 40);
    s.game->Object("Coins")->Get<coinController>()->changecoin();
    EXPECT_EQ(s.game->Object("Label")->Get<Text>()->text, "۴۰");
  }
}

TEST(CoinControllerTest, NoCoinsShowZero) {
  // The label starts as "?", so the expected zero must have been written and cannot be left over
  // from the scene.
  nlohmann::json objects = nlohmann::json::array(
      {{{"name", "Label"}, {"components", {{{"type", "Text"}, {"text", "?"}}}}},
       {{"name", "Coins"}, {"components", {{{"type", "coinController"}, {"mycoin", "Label"}}}}}});
  ScoringScene s(objects);
  ASSERT_TRUE(s.ok);
  s.game->Frame();
  EXPECT_EQ(s.game->Object("Label")->Get<Text>()->text, "۰");
}

TEST(CoinControllerTest, TheTotalStopsAtTheLargestStoredNumber) {
  // The sum is what gets limited, to the range from 0 to 2147483647. -5 + 2 gives -3 and so 0,
  // whereas raising -5 to 0 first would give 2.
  EXPECT_EQ(AddCoins(2147483640, 100), 2147483647);
  EXPECT_EQ(AddCoins(-5, 2), 0) << "a hand-edited negative total starts again from 0";
  EXPECT_EQ(AddCoins(3, 5), 8);
}

}  // namespace
}  // namespace alefba
