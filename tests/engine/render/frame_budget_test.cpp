// A frame that runs out of time for making textures draws nothing and is not shown; a later
// one draws whole, so a scene change is spread over frames with no half-drawn screen.
#include "engine/render/frame_budget.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <memory>
#include <thread>
#include <vector>

#include "engine/render/render.h"
#include "engine/scenes/assets.h"

namespace alefba {
namespace {

TEST(FrameBudget, OnlyALimitedStartIsEverSpent) {
  frame_budget::Start(0);
  EXPECT_FALSE(frame_budget::Spent());
  frame_budget::Start(1e-9);
  std::this_thread::sleep_for(std::chrono::microseconds(50));
  EXPECT_TRUE(frame_budget::Spent());
  frame_budget::Deferred();
  EXPECT_TRUE(frame_budget::AnyDeferred());
  frame_budget::Start(10);
  EXPECT_FALSE(frame_budget::Spent());
  EXPECT_FALSE(frame_budget::AnyDeferred());  // each frame starts afresh
  frame_budget::Start(0);
}

// A software screen in the screen's own format, its renderer, and a red picture to draw.
struct RedPictureScreen {
  RedPictureScreen(int side, int pictureSide) : side(side) {
    screen = SDL_CreateRGBSurfaceWithFormat(0, side, side, 32, SDL_PIXELFORMAT_RGB888);
    sdl = SDL_CreateSoftwareRenderer(screen);
    renderer = std::make_unique<Renderer>(sdl, nullptr, SDL_PIXELFORMAT_RGB888, screen);
    SDL_Surface* pixels =
        SDL_CreateRGBSurfaceWithFormat(0, pictureSide, pictureSide, 32, SDL_PIXELFORMAT_RGBA32);
    SDL_FillRect(pixels, nullptr, SDL_MapRGBA(pixels->format, 255, 0, 0, 255));
    image.surface = pixels;
    image.width = image.height = pictureSide;
  }
  ~RedPictureScreen() {
    renderer.reset();
    ReleaseRendererTextures(sdl);
    SDL_DestroyRenderer(sdl);
    SDL_FreeSurface(screen);
  }
  bool Red(int x, int y) const {
    return (static_cast<const uint32_t*>(screen->pixels)[y * side + x] & 0xFFFFFF) == 0xFF0000;
  }
  int side;
  SDL_Surface* screen;
  SDL_Renderer* sdl;
  std::unique_ptr<Renderer> renderer;
  ImageAsset image;
};

TEST(FrameBudget, AFrameOutOfTimeWaitsAndTheNextDrawsWhole) {
  RedPictureScreen s(32, 8);
  {
    Renderer& r = *s.renderer;
    ImageAsset& image = s.image;
    auto red = [&] { return s.Red(4, 20); };
    Affine at{1, 0, 0, -1, 0, 32};

    r.BeginFrame();
    r.Clear({0, 0, 1, 1});
    frame_budget::Start(1e-9);  // as if the frame had spent its time already
    std::this_thread::sleep_for(std::chrono::microseconds(50));
    r.DrawImage(at, {0, 0, 16, 16}, &image, {1, 1, 1, 1});
    EXPECT_FALSE(r.EndFrame());
    EXPECT_EQ(image.TexturesMade(), 0u);
    EXPECT_FALSE(red());

    // A later frame draws whole, once the picture's pixels (made on another thread) are in.
    bool drew = false;
    for (int i = 0; i < 400 && !drew; ++i) {
      r.BeginFrame();
      r.Clear({0, 0, 1, 1});
      r.DrawImage(at, {0, 0, 16, 16}, &image, {1, 1, 1, 1});
      drew = r.EndFrame();
      if (!drew) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_TRUE(drew);
    EXPECT_EQ(image.TexturesMade(), 1u);
    EXPECT_TRUE(red());

    // A picture that has a texture is drawn from it even when time has run out.
    r.BeginFrame();
    r.Clear({0, 0, 1, 1});
    frame_budget::Start(1e-9);
    std::this_thread::sleep_for(std::chrono::microseconds(50));
    r.DrawImage(at, {0, 0, 17, 17}, &image, {1, 1, 1, 1});
    EXPECT_TRUE(r.EndFrame());
    EXPECT_TRUE(red());
  }
}

// A window frame makes the turns of its turned pictures within its making time; past it the
// frame waits, as for pictures, and a later one draws whole from kept turns.
TEST(FrameBudget, TurnsPastTheMakingTimeWaitAndALaterFrameDrawsThemWhole) {
  RedPictureScreen s(64, 16);
  SDL_Surface* screen = s.screen;
  {
    Renderer& r = *s.renderer;
    ImageAsset& image = s.image;
    auto red = [&](int x, int y) { return s.Red(x, y); };
    // A square of 20 turned by 30 degrees about the screen's middle: its corners stick out.
    Affine turned = Affine{1, 0, 0, -1, 0, 64} * Affine::TRS({32, 32}, 30, {1, 1});
    auto frame = [&](bool outOfTime) {
      r.BeginFrame();
      r.Clear({0, 0, 1, 1});
      frame_budget::Start(outOfTime ? 1e-9 : 10);  // a window frame's limit
      if (outOfTime) std::this_thread::sleep_for(std::chrono::microseconds(50));
      r.DrawImage(turned, {-10, -10, 20, 20}, &image, {1, 1, 1, 1});
      return r.EndFrame();
    };
    // Its picture first, then its turn: each waits when the time has run out.
    bool drew = false;
    for (int i = 0; i < 400 && !drew; ++i) {
      drew = frame(false);
      if (!drew) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ASSERT_TRUE(drew);
    auto shown = [&] {
      const auto* p = static_cast<const uint8_t*>(screen->pixels);
      return std::vector<uint8_t>(p, p + size_t(screen->pitch) * size_t(screen->h));
    };
    int reds = 0;
    for (int y = 0; y < 64; ++y)
      for (int x = 0; x < 64; ++x) reds += red(x, y);
    EXPECT_NEAR(reds, 400, 40) << "the whole square is drawn";
    EXPECT_TRUE(red(32, 32));
    EXPECT_FALSE(red(32 + 9, 32 + 9)) << "turned, it leaves its unturned corners";

    // A new angle past the time: nothing is drawn, and the screen keeps the last frame.
    std::vector<uint8_t> at30 = shown();
    turned = Affine{1, 0, 0, -1, 0, 64} * Affine::TRS({32, 32}, 60, {1, 1});
    EXPECT_FALSE(frame(true));
    EXPECT_EQ(shown(), at30);
    EXPECT_TRUE(frame(false)) << "the next frame makes the turn and draws";
    EXPECT_NE(shown(), at30);
    EXPECT_FALSE(red(32 + 9, 32 + 9));
  }
}

}  // namespace
}  // namespace alefba
