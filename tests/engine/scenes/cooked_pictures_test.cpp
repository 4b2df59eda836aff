// Cooked pictures: the loader takes the PNG the build made for an SVG, the one made for this
// window's size, and keeps the picture's own size in the world.
#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>

#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <vector>

#include "engine/scenes/assets.h"
#include "tests/support/param_name.h"

namespace alefba {
namespace {

namespace fs = std::filesystem;

std::string Slurp(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// A w x h PNG of one colour, as the build writes it (with `native` as its own size when set).
void WritePng(const fs::path& at, int w, int h, Vec2 native) {
  SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_RGBA32);
  SDL_FillRect(s, nullptr, SDL_MapRGBA(s->format, 0, 128, 255, 255));
  fs::path plain = at.string() + ".plain";
  ASSERT_EQ(IMG_SavePNG(s, plain.string().c_str()), 0) << IMG_GetError();
  SDL_FreeSurface(s);
  std::string png = Slurp(plain);
  fs::remove(plain);
  if (native.x > 0) png = WithCookedSize(png, native);
  ASSERT_FALSE(png.empty());
  std::ofstream(at, std::ios::binary) << png;
}

class CookedPictures : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = fs::temp_directory_path() / ("alefba-cooked-" + std::to_string(getpid()));
    fs::create_directories(dir / "art");
  }
  void TearDown() override { fs::remove_all(dir); }
  fs::path dir;
};

TEST(CookedSize, ReadsBackWhatIsWrittenAndNothingFromOtherBytes) {
  SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, 4, 2, 32, SDL_PIXELFORMAT_RGBA32);
  fs::path at =
      fs::temp_directory_path() / ("alefba-cooked-size-" + std::to_string(getpid()) + ".png");
  ASSERT_EQ(IMG_SavePNG(s, at.string().c_str()), 0);
  SDL_FreeSurface(s);
  std::string png = Slurp(at);
  fs::remove(at);
  EXPECT_EQ(CookedNativeSize(png), Vec2{});
  std::string cooked = WithCookedSize(png, {123.5f, 36});
  EXPECT_EQ(CookedNativeSize(cooked), (Vec2{123.5f, 36}));
  // The picture still decodes (the chunk is well formed).
  SDL_RWops* rw = SDL_RWFromConstMem(cooked.data(), int(cooked.size()));
  SDL_Surface* back = IMG_Load_RW(rw, 1);
  ASSERT_NE(back, nullptr) << IMG_GetError();
  EXPECT_EQ(back->w, 4);
  SDL_FreeSurface(back);
  EXPECT_EQ(WithCookedSize("not a png at all, not at all, no", {1, 1}), "");
  EXPECT_EQ(CookedNativeSize(cooked.substr(0, 40)), Vec2{});  // cut short
}

struct PickCase {
  const char* what;
  std::vector<int> made;  // sides cooked
  int windowSide;         // the library's largest side
  int expectWidth;        // of the picture loaded
};

class CookedPick : public CookedPictures, public ::testing::WithParamInterface<PickCase> {};

TEST_P(CookedPick, TakesTheSmallestMadeThatIsLargeEnough) {
  const PickCase& c = GetParam();
  for (int side : c.made)
    WritePng(dir / CookedName("art/sky.svg", side), side / 4, side / 8, {200, 100});
  AssetLibrary library(dir);
  library.svgMaxSide = c.windowSide;
  std::string error;
  ImageRef img = library.Image("art/sky.svg", &error);
  ASSERT_TRUE(img) << error;
  EXPECT_EQ(img->width, c.expectWidth);
  EXPECT_FLOAT_EQ(img->rasterScale,
                  float(c.expectWidth) / 200.f);  // the picture keeps its own size
}

INSTANTIATE_TEST_SUITE_P(
    Sides, CookedPick,
    ::testing::Values(PickCase{"both made small window", {1280, 2048}, 1280, 320},
                      PickCase{"both made smaller window", {1280, 2048}, 1024, 320},
                      PickCase{"both made wide window", {1280, 2048}, 1920, 512},
                      PickCase{"both made largest window", {1280, 2048}, 2048, 512},
                      PickCase{"only large made small window", {2048}, 1280, 512},
                      PickCase{"only small made large window", {1280}, 2048, 320}),
    test_support::NameByWhat());

TEST_F(CookedPictures, TheCookedPictureStandsForTheSvgBesideIt) {
  // An SVG of another colour and size beside the cooked one: the build's PNG wins.
  std::ofstream(dir / "art/dot.svg")
      << R"(<svg xmlns="http://www.w3.org/2000/svg" width="10" height="10">)"
      << R"(<rect width="10" height="10" fill="#ff0000"/></svg>)";
  WritePng(dir / CookedName("art/dot.svg", 2048), 40, 40, {10, 10});
  AssetLibrary library(dir);
  ImageRef img = library.Image("art/dot.svg", nullptr);
  ASSERT_TRUE(img && img->surface);
  EXPECT_EQ(img->width, 40);
  EXPECT_FLOAT_EQ(img->rasterScale, 4);
  const uint8_t* p = static_cast<const uint8_t*>(img->surface->pixels);
  EXPECT_EQ(p[0], 0);  // red channel of the cooked blue, not the SVG's red
  EXPECT_EQ(p[2], 255);
}

TEST_F(CookedPictures, ACookedPictureWithoutItsSizeFailsNamingTheFix) {
  WritePng(dir / CookedName("art/old.svg", 2048), 8, 8, {});
  AssetLibrary library(dir);
  std::string error;
  EXPECT_EQ(library.Image("art/old.svg", &error), nullptr);
  EXPECT_NE(error.find("art/old.svg"), std::string::npos) << error;
  EXPECT_NE(error.find("build the game again"), std::string::npos) << error;
}

TEST_F(CookedPictures, ALazyLibraryDecodesTheCookedPictureWhenFirstDrawn) {
  WritePng(dir / CookedName("art/sun.svg", 2048), 64, 32, {32, 16});
  AssetLibrary library(dir);
  library.lazySvg = true;
  ImageRef img = library.Image("art/sun.svg", nullptr);
  ASSERT_TRUE(img);
  EXPECT_EQ(img->surface, nullptr);
  EXPECT_EQ(img->width, 64);
  EXPECT_EQ(img->height, 32);
  EXPECT_FLOAT_EQ(img->rasterScale, 2);
  SDL_Surface* target = SDL_CreateRGBSurfaceWithFormat(0, 16, 16, 32, SDL_PIXELFORMAT_RGBA32);
  SDL_Renderer* sdl = SDL_CreateSoftwareRenderer(target);
  EXPECT_NE(img->Texture(sdl), nullptr);
  img.reset();
  ReleaseRendererTextures(sdl);
  SDL_DestroyRenderer(sdl);
  SDL_FreeSurface(target);
}

// Every text of `j` that names an SVG.
void SvgNames(const nlohmann::json& j, std::vector<std::string>& out) {
  if (j.is_string()) {
    const std::string& v = j.get_ref<const std::string&>();
    if (v.size() > 4 && v.compare(v.size() - 4, 4, ".svg") == 0) out.push_back(v);
  } else if (j.is_structured()) {
    for (const auto& item : j) SvgNames(item, out);
  }
}

// The staged content: every SVG a scene names has its cooked picture, so the game rasterises
// none when it runs, and the stage carries no SVG for the install to copy.
TEST(StagedContent, EveryPictureTheScenesNameIsCooked) {
  const fs::path stage = ALEFBA_CONTENT_DIR;
  std::vector<std::string> missing;
  size_t named = 0;
  for (const auto& e : fs::directory_iterator(stage / "scenes")) {
    if (e.path().extension() != ".json") continue;
    std::vector<std::string> pictures;
    SvgNames(nlohmann::json::parse(Slurp(e.path())), pictures);
    for (const std::string& p : pictures) {
      ++named;
      bool cooked = false;
      for (int side : kCookedSides) cooked = cooked || fs::exists(stage / CookedName(p, side));
      if (!cooked) missing.push_back(e.path().filename().string() + ": " + p);
    }
  }
  EXPECT_GT(named, 0u);
  EXPECT_TRUE(missing.empty()) << missing.size() << " not cooked, first " << missing.front();
  for (const char* folder : {"art", "twemoji"})
    for (const auto& e : fs::directory_iterator(stage / folder))
      EXPECT_NE(e.path().extension(), ".svg") << e.path();
}

}  // namespace
}  // namespace alefba
