// Every text of the shipped screens stands out from what is drawn behind it: a contrast ratio of
// at least 4.5:1, or 3:1 for large bold titles. The text's colour is compared with the pixels it
// covers, found by drawing the frame with and without that one text.
#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <sstream>

#include "engine/core/scene.h"
#include "engine/text/text.h"
#include "tests/support/game_fixture.h"
#include "tests/support/offscreen_screen.h"
#include "tests/support/param_name.h"

namespace alefba {
namespace {

using test_support::GameFixture;

// The contrast ratio of two relative luminances (sRGB, as the web's accessibility guidelines).
double Linear(double c) { return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4); }
double Luminance(double r, double g, double b) {
  return 0.2126 * Linear(r) + 0.7152 * Linear(g) + 0.0722 * Linear(b);
}
double Ratio(double l1, double l2) { return (std::max(l1, l2) + 0.05) / (std::min(l1, l2) + 0.05); }

// A text with a later sibling showing the same words is that text's shadow or rim.
bool IsShadow(const Text& t) {
  const GameObject* parent = t.gameObject()->Parent();
  if (!parent) return false;
  bool after = false;
  for (auto& sibling : parent->Children()) {
    if (sibling.get() == t.gameObject())
      after = true;
    else if (const Text* other = sibling->Get<Text>();
             after && other && sibling->ActiveSelf() && other->text == t.text)
      return true;
  }
  return false;
}

void CollectTexts(GameObject& o, std::vector<Text*>& out) {
  for (auto& c : o.Components())
    // See-through texts are shadows and glows, judged with the text they lie under.
    if (auto* t = dynamic_cast<Text*>(c.get());
        t && t->enabled() && !t->text.empty() && t->color.a >= 0.5f && !IsShadow(*t))
      out.push_back(t);
  for (auto& child : o.Children())
    if (child->ActiveSelf()) CollectTexts(*child, out);
}

struct Screen {
  const char* what;
  const char* scene;
  int hour;
  double seconds;                 // game time before the frame is judged
  std::vector<const char*> show;  // objects then shown, as a controller would
  std::vector<const char*> hide = {};
  // Half of 1280 x 720 keeps the many drawings quick; texts are still several pixels high.
  int width = 640, height = 360;
};

void PrintTo(const Screen& s, std::ostream* os) { *os << s.what; }

class TextContrast : public ::testing::TestWithParam<Screen> {};

TEST_P(TextContrast, EveryTextStandsOutFromWhatIsBehindIt) {
  const Screen& s = GetParam();
  GameFixture game;
  game.device.hour = s.hour;
  game.device.reachability = Reachability::None;
  game.engine->SetScreenSize(s.width, s.height);
  ASSERT_TRUE(game.Start(s.scene));
  game.RunFor(s.seconds);
  for (const char* path : s.show) {
    GameObject* o = game.Object(path);
    ASSERT_NE(o, nullptr) << path;
    o->SetActive(true);
  }
  for (const char* path : s.hide) game.Object(path)->SetActive(false);
  game.Frame();
  // One screen for both drawings: a picture's texture belongs to one renderer.
  test_support::OffscreenScreen screen(s.width, s.height, true);
  if (!screen.shaper) GTEST_SKIP() << "no font";
  std::vector<SDL_Color> with(size_t(s.width) * s.height);
  std::vector<Text*> texts;
  CollectTexts(game.engine->ActiveScene()->Root(), texts);
  ASSERT_FALSE(texts.empty());
  std::ostringstream failures;
  int judged = 0;
  for (Text* text : texts) {
    game.engine->Draw(*screen.renderer);
    for (int y = 0; y < s.height; ++y)
      for (int x = 0; x < s.width; ++x) with[size_t(y) * s.width + x] = screen.At(x, y);
    text->SetEnabled(false);
    game.engine->Draw(*screen.renderer);
    text->SetEnabled(true);
    // The pixels the text changes, and what is there without it.
    std::vector<double> behind;
    for (int y = 0; y < s.height; ++y)
      for (int x = 0; x < s.width; ++x) {
        SDL_Color a = with[size_t(y) * s.width + x], b = screen.At(x, y);
        if (std::abs(a.r - b.r) + std::abs(a.g - b.g) + std::abs(a.b - b.b) > 24)
          behind.push_back(Luminance(b.r / 255.0, b.g / 255.0, b.b / 255.0));
      }
    if (behind.size() < 20) continue;  // off screen or hidden behind something else
    ++judged;
    std::nth_element(behind.begin(), behind.begin() + long(behind.size() / 2), behind.end());
    double back = behind[behind.size() / 2];
    // A see-through text mixes with what is behind it.
    Color c = text->color;
    double textL = Luminance(c.r, c.g, c.b) * c.a + back * (1 - c.a);
    double ratio = Ratio(textL, back);
    // Line height on a 720-row screen: canvas units are those pixels; world units go through
    // the main camera.
    float perUnit = (game.ScreenOf({0, 0}).y - game.ScreenOf({0, 1}).y) * 720.f / s.height;
    float pixelsHigh = text->fontSize * (text->gameObject()->InCanvas() ? 1.f : perUnit);
    bool large = text->bold && pixelsHigh >= 48;
    double needed = large ? 3.0 : 4.5;
    if (ratio < needed)
      failures << "\n  " << text->gameObject()->Path() << " \"" << text->text
               << "\": " << std::round(ratio * 10) / 10 << ":1, needs " << needed << ":1";
  }
  EXPECT_GT(judged, 0);
  EXPECT_TRUE(failures.str().empty()) << s.what << ":" << failures.str();
}

INSTANTIATE_TEST_SUITE_P(
    ShippedScreens, TextContrast,
    ::testing::Values(
        Screen{"startup", "startup", 10, 1.0, {}},
        Screen{"loading_by_day", "startup", 10, 0.5, {"Canvas/loading"}},
        Screen{"loading_by_night", "startup", 22, 0.5, {"Canvas/loading"}},
        Screen{"intro", "intro", 10, 6.5, {}},
        Screen{"intro_going_on", "intro", 10, 0.5, {"Canvas/Hobab", "Canvas/Hobab/Screen"}},
        Screen{"main_title", "main", 10, 0.02, {}, {"Canvas/VideoPanel"}},
        Screen{"main_mascot_panel", "main", 10, 0.5, {"Canvas/VideoPanel"}},
        Screen{"update_box", "main", 10, 0.5, {"Canvas/UpdateBox"}, {"Canvas/VideoPanel"}},
        Screen{"gift_box", "main", 10, 0.5, {"Canvas/gift_Btn/GiftBox"}},
        Screen{"menu_by_day", "menu", 10, 3.0, {"StoreButtons/Bazaar", "GreetingBox"}},
        Screen{"menu_by_night", "menu", 22, 3.0, {"StoreButtons/Myket", "GreetingBox"}},
        Screen{"menu_store_google", "menu", 10, 3.0, {"StoreButtons/GooglePlay"}},
        Screen{"exit_prompt_by_day", "menu", 10, 1.0, {"Canvas/ExitPrompt"}},
        Screen{"exit_prompt_by_night", "menu", 22, 1.0, {"Canvas/ExitPrompt"}},
        Screen{"second_menu_by_night", "main2", 22, 3.0, {}},
        Screen{"alphabet_menu", "AlphabetMenu", 10, 1.0, {}},
        Screen{"alphabet_writing_done", "AlphabetWriting", 10, 1.0, {"WellDone"}}),
    test_support::NameByWhat{});

}  // namespace
}  // namespace alefba
