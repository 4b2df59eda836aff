// Frames are drawn again only where they changed: the screen after a partial draw must be the
// screen a whole draw gives, and a frame that changed nothing draws nothing.
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "engine/core/scene.h"
#include "engine/render/render.h"
#include "engine/render/sprite.h"
#include "engine/scenes/assets.h"
#include "tests/support/game_fixture.h"
#include "tests/support/offscreen_screen.h"

namespace alefba {
namespace {

using test_support::GameFixture;
using test_support::TempContent;

// A picture, a turned picture, solid squares and a text over a background.
const char* kScene = R"({"objects": [
  {"name": "Camera", "components": [{"type": "Camera", "orthographicSize": 5, "background": "#204060"}]},
  {"name": "Badge", "position": [-3, 1], "components": [{"type": "Sprite", "image": "art/lock_badge.svg", "size": [2, 2]}]},
  {"name": "Turned", "position": [2, -1], "rotation": 20,
   "components": [{"type": "Sprite", "image": "art/lesson_button_1.svg", "size": [2.5, 2.5]}]},
  {"name": "Red", "position": [0, 2], "components": [{"type": "Sprite", "color": "#ff000080", "size": [3, 1]}]},
  {"name": "Word", "position": [0, -3], "components": [{"type": "Text", "text": "alefba", "fontSize": 0.8}]}]})";

class ChangedAreas : public ::testing::Test {
 protected:
  void SetUp() override {
    content.WriteScene("s", kScene);
    game = std::make_unique<GameFixture>(content.Dir());
    ASSERT_TRUE(game->Start("s"));
  }
  std::vector<uint8_t> Pixels() const {
    std::vector<uint8_t> out;
    for (int y = 0; y < screen.surface->h; ++y) {
      auto* row = static_cast<uint8_t*>(screen.surface->pixels) + y * screen.surface->pitch;
      out.insert(out.end(), row, row + screen.surface->w * 4);
    }
    return out;
  }
  // Draws the frame as the loop does, then again whole, and says whether the two screens agree.
  ::testing::AssertionResult DrawMatchesWholeDraw() {
    game->engine->Draw(*screen.renderer);
    std::vector<uint8_t> partial = Pixels();
    screen.renderer->Invalidate();
    game->engine->Draw(*screen.renderer);
    std::vector<uint8_t> whole = Pixels();
    // A turn kept for reuse may round a shade apart from one made where drawn; a missed area
    // leaves a whole old picture behind.
    for (size_t i = 0; i < whole.size(); ++i)
      if (std::abs(int(whole[i]) - int(partial[i])) > 2) {
        size_t px = i / 4;
        return ::testing::AssertionFailure()
               << "pixel " << px % 320 << "," << px / 320 << " channel " << i % 4 << " is "
               << int(partial[i]) << ", drawn whole " << int(whole[i]);
      }
    return ::testing::AssertionSuccess();
  }
  GameObject* Object(const char* name) const {
    return game->engine->ActiveScene()->Root().FindPath(name);
  }

  TempContent content;
  std::unique_ptr<GameFixture> game;
  test_support::OffscreenScreen screen{320, 180, true};
};

TEST_F(ChangedAreas, AFrameThatChangesNothingDrawsNothing) {
  game->engine->Draw(*screen.renderer);
  EXPECT_TRUE(screen.renderer->LastFrameDrew());
  game->engine->Draw(*screen.renderer);
  EXPECT_FALSE(screen.renderer->LastFrameDrew());
  EXPECT_EQ(screen.renderer->Stats().dirtyPixels, 0);

  Object("Red")->transform.position.x += 0.5f;
  game->engine->Draw(*screen.renderer);
  EXPECT_TRUE(screen.renderer->LastFrameDrew());
  EXPECT_GT(screen.renderer->Stats().dirtyPixels, 0);
  EXPECT_LT(screen.renderer->Stats().dirtyPixels, 320 * 180 / 2) << "only around the square";

  screen.renderer->Invalidate();
  game->engine->Draw(*screen.renderer);
  EXPECT_EQ(screen.renderer->Stats().dirtyPixels, 320 * 180) << "a lost screen is drawn whole";
}

TEST_F(ChangedAreas, AfterEveryChangeTheScreenIsWhatAWholeDrawGives) {
  ASSERT_TRUE(DrawMatchesWholeDraw());
  for (int i = 0; i < 12; ++i) {
    Object("Red")->transform.position.x += 0.37f;           // moves by parts of a pixel
    Object("Turned")->transform.rotation += i % 3 ? 0 : 7;  // turns now and then
    Object("Badge")->transform.scale = {1 + 0.05f * i, 1};  // grows
    if (i == 4) Object("Word")->SetActive(false);           // one draw fewer
    if (i == 8) Object("Word")->SetActive(true);
    if (i == 6) Object("Red")->Get<Sprite>()->color = {0, 1, 0, 1};
    ASSERT_TRUE(DrawMatchesWholeDraw()) << "after change " << i;
  }
}

// Shrinking averages covered colour only: a transparent pixel's own colour never bleeds in.
TEST(ResampleToArgb, ShrinkingAveragesCoverageWithoutDarkeningEdges) {
  SDL_Surface* src = SDL_CreateRGBSurfaceWithFormat(0, 4, 1, 32, SDL_PIXELFORMAT_RGBA32);
  const uint8_t px[16] = {255, 0, 0, 255, 0, 0, 255, 0, 255, 0, 0, 255, 0, 0, 255, 0};
  std::memcpy(src->pixels, px, sizeof px);
  SDL_Surface* out = ResampleToArgb(src, 2, 1);
  ASSERT_NE(out, nullptr);
  for (int x = 0; x < 2; ++x) {
    uint32_t p = static_cast<uint32_t*>(out->pixels)[x];
    EXPECT_NEAR(int(p >> 24), 128, 1) << "half covered";
    EXPECT_EQ(int(p >> 16 & 255), 255) << "red, not purple";
    EXPECT_EQ(int(p & 255), 0);
  }
  SDL_Surface* same = ResampleToArgb(src, 4, 1);
  EXPECT_EQ(static_cast<uint32_t*>(same->pixels)[0], 0xFFFF0000u)
      << "the same size is a plain copy";
  SDL_FreeSurface(same);
  SDL_FreeSurface(out);
  SDL_FreeSurface(src);
}

}  // namespace
}  // namespace alefba
