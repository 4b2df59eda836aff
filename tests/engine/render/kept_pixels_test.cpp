// What the renderer and the pictures keep between frames goes when nothing draws it any more,
// so leaving a scene gives its memory back, and what is let go is made again when wanted.
#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>

#include <thread>

#include "engine/render/render.h"
#include "engine/scenes/assets.h"
#include "tests/support/game_fixture.h"
#include "tests/support/offscreen_screen.h"
#include "tests/support/require_fonts.h"

namespace alefba {
namespace {

using test_support::OffscreenScreen;
using test_support::TempContent;

// Draws one window frame (time-limited making, as the window loop runs it); true when it drew.
template <typename Draw>
bool WindowFrame(Renderer& r, Draw draw) {
  r.BeginFrame();
  r.Clear({0, 0, 0, 1});
  draw();
  return r.EndFrame();
}

TEST(KeptPixels, ATextNotDrawnForAWhileLetsItsBitmapGoAndOneStillDrawnKeepsIt) {
  OffscreenScreen screen(160, 90, true);
  if (!screen.shaper) ALEFBA_SKIP_WITHOUT_FONTS("no font for the texts");
  Renderer& r = *screen.renderer;
  r.SetSkipUnchangedFrames(true);
  Affine at{1, 0, 0, 1, 80, 45};
  TextStyle style;
  style.pixelSize = 20;
  auto both = [&] {
    r.DrawText(at, "lesson", style, 1, {1, 1, 1, 1});
    r.DrawText(at, "menu", style, 1, {1, 1, 1, 1});
  };
  for (int i = 0; i < 10; ++i) WindowFrame(r, both);
  EXPECT_EQ(r.CachedTexts(), 2u);
  // Ten seconds of frames with only one of them (the lesson left behind).
  for (int i = 0; i < 700; ++i)
    WindowFrame(r, [&] { r.DrawText(at, "menu", style, 1, {1, 1, 1, 1}); });
  EXPECT_EQ(r.CachedTexts(), 1u);
  // The one let go is made again when it comes back.
  for (int i = 0; i < 10; ++i) WindowFrame(r, both);
  EXPECT_EQ(r.CachedTexts(), 2u);
}

// A picture too large to keep its decoded pixels, in a temporary content folder.
class LargePicture : public ::testing::Test {
 protected:
  void SetUp() override {
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, 400, 400, 32, SDL_PIXELFORMAT_RGBA32);
    SDL_FillRect(s, nullptr, SDL_MapRGBA(s->format, 0, 200, 0, 255));
    ASSERT_EQ(IMG_SavePNG(s, (content.Dir() / "big.png").string().c_str()), 0);
    SDL_FreeSurface(s);
  }
  // Draws `image` at `side` pixels in `frames` window frames paced as the window paces them.
  void Frames(Renderer& r, ImageAsset* image, float side, int frames) {
    for (int i = 0; i < frames; ++i) {
      WindowFrame(r, [&] { r.DrawImage(at, {0, 0, side, side}, image, {1, 1, 1, 1}); });
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
  }
  Affine at{1, 0, 0, -1, 0, 180};
  TempContent content;
};

TEST_F(LargePicture, ItsPixelsGoOnceDrawnAndAnotherSizeIsDecodedAgainFromTheFile) {
  AssetLibrary library(content.Dir());
  std::string error;
  ImageRef image = library.Image("big.png", &error);
  ASSERT_TRUE(image) << error;
  ASSERT_TRUE(image->surface);
  OffscreenScreen screen(320, 180);
  Renderer& r = *screen.renderer;
  r.SetSkipUnchangedFrames(true);
  WindowFrame(r, [] {});  // the first frame makes without a limit; later ones as the window
  Frames(r, image.get(), 100, 30);
  EXPECT_EQ(image->TexturesMade(), 1u);
  EXPECT_EQ(image->surface, nullptr);  // megabytes the picture no longer needs
  EXPECT_EQ(int(screen.At(50, 150).g), 200);

  // A size held long enough gets a texture of its own, made from the file read again.
  Frames(r, image.get(), 150, 120);
  EXPECT_EQ(image->TexturesMade(), 2u);
  EXPECT_EQ(image->surface, nullptr);
  r.Invalidate();
  Frames(r, image.get(), 150, 1);
  SDL_Color c = screen.At(140, 170);
  EXPECT_EQ(int(c.g), 200);
  EXPECT_EQ(int(c.r), 0);
}

}  // namespace
}  // namespace alefba
