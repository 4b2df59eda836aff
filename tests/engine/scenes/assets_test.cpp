// Pictures: a lazy library parses an SVG at load and rasterises it only when first drawn.
#include "engine/scenes/assets.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <fstream>

namespace alefba {
namespace {

class LazyPictures : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = std::filesystem::temp_directory_path() / ("alefba-assets-" + std::to_string(getpid()));
    std::filesystem::create_directories(dir / "art");
    std::ofstream(dir / "art/dot.svg")
        << R"(<svg xmlns="http://www.w3.org/2000/svg" width="100" height="50" viewBox="0 0 100 50">)"
        << R"(<rect width="100" height="50" fill="#ff0000"/></svg>)";
    std::ofstream(dir / "art/broken.svg") << "this is not a picture";
  }
  void TearDown() override { std::filesystem::remove_all(dir); }
  std::filesystem::path dir;
};

TEST_F(LazyPictures, ABrokenPictureFailsTheLoadEagerOrLazy) {
  for (bool lazy : {false, true}) {
    AssetLibrary library(dir);
    library.lazySvg = lazy;
    std::string error;
    EXPECT_EQ(library.Image("art/broken.svg", &error), nullptr) << lazy;
    EXPECT_NE(error.find("could not be decoded"), std::string::npos) << error;
  }
}

TEST_F(LazyPictures, ALazyPictureHasItsSizeAtOnceAndItsPixelsWhenDrawn) {
  AssetLibrary eager(dir), lazy(dir);
  lazy.lazySvg = true;
  ImageRef a = eager.Image("art/dot.svg", nullptr), b = lazy.Image("art/dot.svg", nullptr);
  ASSERT_TRUE(a && b);
  EXPECT_EQ(b->width, a->width);
  EXPECT_EQ(b->height, a->height);
  EXPECT_FLOAT_EQ(b->rasterScale, a->rasterScale);
  EXPECT_NE(a->surface, nullptr);
  EXPECT_EQ(b->surface, nullptr);

  SDL_Surface* target = SDL_CreateRGBSurfaceWithFormat(0, 16, 16, 32, SDL_PIXELFORMAT_RGBA32);
  SDL_Renderer* sdl = SDL_CreateSoftwareRenderer(target);
  SDL_Texture* tex = b->Texture(sdl);
  ASSERT_NE(tex, nullptr);
  int w = 0, h = 0;
  SDL_QueryTexture(tex, nullptr, nullptr, &w, &h);
  EXPECT_EQ(w, a->width);
  EXPECT_EQ(h, a->height);
  b.reset();  // the texture goes with its picture, before its renderer
  ReleaseRendererTextures(sdl);
  SDL_DestroyRenderer(sdl);
  SDL_FreeSurface(target);
}

// A picture outlives the renderers that draw it (libraries are shared between screens): ending a
// renderer lets its textures go, and the next renderer gets textures of its own.
TEST_F(LazyPictures, APictureDrawnByARendererThatEndedIsDrawnAfreshByTheNext) {
  AssetLibrary library(dir);
  ImageRef picture = library.Image("art/dot.svg", nullptr);
  ASSERT_TRUE(picture);
  SDL_Surface* target = SDL_CreateRGBSurfaceWithFormat(0, 16, 16, 32, SDL_PIXELFORMAT_RGBA32);
  for (int round = 0; round < 3; ++round) {
    SDL_Renderer* sdl = SDL_CreateSoftwareRenderer(target);
    SDL_Texture* tex = picture->Texture(sdl);
    ASSERT_NE(tex, nullptr) << round;
    EXPECT_EQ(SDL_RenderCopy(sdl, tex, nullptr, nullptr), 0) << SDL_GetError();
    EXPECT_EQ(picture->TexturesMade(), 1u);
    ReleaseRendererTextures(sdl);
    EXPECT_EQ(picture->TexturesMade(), 0u) << "nothing kept of an ended renderer";
    SDL_DestroyRenderer(sdl);
  }
  SDL_FreeSurface(target);
}

}  // namespace
}  // namespace alefba
