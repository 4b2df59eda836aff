// What the render step puts on screen, read back from an off-screen surface.
#include <SDL.h>
#include <gtest/gtest.h>

#include "engine/render/render.h"
#include "engine/text/text_shaper.h"
#include "tests/support/game_fixture.h"
#include "tests/support/offscreen_screen.h"
#include "tests/support/require_fonts.h"

namespace alefba {
namespace {

using test_support::GameFixture;
using test_support::TempContent;

// Texts draw too.
struct Screen : test_support::OffscreenScreen {
  Screen(int w, int h) : OffscreenScreen(w, h, true) {}
};

const char* kScene = R"({"objects": [
  {"name": "Camera", "components": [{"type": "Camera", "orthographicSize": 5, "background": "#ffffff"}]},
  {"name": "Red", "position": [-4, 0], "components": [{"type": "Sprite", "color": "#ff0000", "size": [2, 2]}]},
  {"name": "Canvas", "components": [{"type": "Canvas", "referenceSize": [1280, 720]}], "children": [
    {"name": "Corner", "rect": {"anchor": [1, 1], "pivot": [1, 1], "size": [100, 100]},
     "components": [{"type": "Sprite", "color": "#0000ff"}]},
    {"name": "Half", "rect": {"anchor": [0, 0], "pivot": [0, 0], "size": [200, 100]},
     "components": [{"type": "Sprite", "color": "#00ff00", "fillMethod": "horizontal", "fillOrigin": "right", "fillAmount": 0.5}]},
    {"name": "Clock", "rect": {"anchor": [0.5, 0.5], "offset": [300, 0], "size": [200, 200]},
     "components": [{"type": "Sprite", "color": "#000000", "fillMethod": "radial360", "fillOrigin": "bottom",
                     "fillClockwise": true, "fillAmount": 0.375}]}]}]})";

// The scene above on a 1280x720 screen; Draw() runs a frame and draws it.
class DrawPass : public ::testing::Test {
 protected:
  void SetUp() override {
    content.WriteScene("s", kScene);
    game = std::make_unique<GameFixture>(content.Dir());
    ASSERT_TRUE(game->Start("s"));
  }
  void Draw() {
    game->Frame();
    game->engine->Draw(*screen.renderer);
  }
  TempContent content;
  std::unique_ptr<GameFixture> game;
  Screen screen{1280, 720};
};

TEST_F(DrawPass, WorldSpritesCanvasAnchorsAndFillsLandWhereTheyShould) {
  Draw();
  // World: a 2-unit red square centred 4 units left of the middle (72 pixels a unit).
  EXPECT_EQ(screen.At(640 - 4 * 72, 360).r, 255);
  EXPECT_EQ(screen.At(640 - 4 * 72, 360).g, 0);
  EXPECT_EQ(screen.At(640, 360).g, 255) << "the camera's background";
  // Canvas: the blue square hugs the top-right corner, whatever the screen's width.
  EXPECT_EQ(screen.At(1275, 5).b, 255);
  EXPECT_EQ(screen.At(1275, 5).r, 0);
  EXPECT_EQ(screen.At(1170, 110).r, 255) << "just outside is background";
  // A horizontal fill from the right shows the right half only.
  EXPECT_EQ(screen.At(150, 670).g, 255);
  EXPECT_EQ(screen.At(150, 670).r, 0);
  EXPECT_EQ(screen.At(50, 670).r, 255) << "the left half is not drawn";
  // A radial fill of 3/8 from the bottom, clockwise: the bottom-left quarter and the lower half
  // of the top-left one; the right side stays clear.
  int cx = 640 + 300, cy = 360;
  EXPECT_EQ(screen.At(cx - 50, cy + 50).r, 0) << "bottom-left";
  EXPECT_EQ(screen.At(cx - 80, cy - 20).r, 0) << "left, just above the middle";
  EXPECT_EQ(screen.At(cx - 20, cy - 80).r, 255) << "top-left, near the top";
  EXPECT_EQ(screen.At(cx + 50, cy + 50).r, 255) << "bottom-right";
  EXPECT_EQ(screen.At(cx + 50, cy - 50).r, 255) << "top-right";
}

TEST_F(DrawPass, AToastIsADarkStripNearTheBottomWithLightText) {
  game->engine->ShowToast("لطفا به اینترنت وصل شوید");
  Draw();
  SDL_Color strip = screen.At(640 - 120, 720 - 110 - 25);
  EXPECT_LT(strip.r, 80);
  if (!screen.shaper) ALEFBA_SKIP_WITHOUT_FONTS("no font");
  int light = 0;
  for (int x = 460; x < 820; ++x)
    if (screen.At(x, 720 - 110).r > 200) ++light;
  EXPECT_GT(light, 20) << "the message's letters";
}

}  // namespace
}  // namespace alefba
