// Nine-slice panels and pictures that keep their shape, as cut and as drawn.
#include "engine/render/nine_slice.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <fstream>

#include "engine/render/sprite.h"
#include "tests/support/game_fixture.h"
#include "tests/support/offscreen_screen.h"

namespace alefba {
namespace {

using test_support::GameFixture;
using test_support::TempContent;

TEST(NineSlicePieces, CornersKeepTheirSizeEdgesStretchAndTightBoxesShrinkTheBorder) {
  // A 100 x 100 picture with a 10-pixel border over a 400 x 100 box, one unit a pixel.
  auto pieces = NineSlicePieces({0, 0, 400, 100}, {100, 100}, {10, 10, 10, 10}, 1);
  ASSERT_EQ(pieces.size(), 9u);
  const SlicePiece& topLeft = pieces[0];
  EXPECT_FLOAT_EQ(topLeft.local.x, 0);
  EXPECT_FLOAT_EQ(topLeft.local.w, 10);
  EXPECT_FLOAT_EQ(topLeft.local.y, 90) << "the picture's top row is drawn at the top of the box";
  EXPECT_FLOAT_EQ(topLeft.uv.w, 0.1f);
  EXPECT_FLOAT_EQ(topLeft.uv.y, 0);
  const SlicePiece& middle = pieces[4];
  EXPECT_FLOAT_EQ(middle.local.w, 380);
  EXPECT_FLOAT_EQ(middle.local.h, 80);
  EXPECT_FLOAT_EQ(middle.uv.x, 0.1f);
  EXPECT_FLOAT_EQ(middle.uv.w, 0.8f);

  // Half scale: the border is drawn 5 units thick.
  pieces = NineSlicePieces({0, 0, 400, 100}, {100, 100}, {10, 10, 10, 10}, 0.5f);
  EXPECT_FLOAT_EQ(pieces[0].local.w, 5);

  // A box narrower than both borders: they meet in the middle, nothing overlaps or is left over.
  pieces = NineSlicePieces({0, 0, 12, 100}, {100, 100}, {10, 10, 10, 10}, 1);
  ASSERT_EQ(pieces.size(), 6u) << "the middle column is empty";
  EXPECT_FLOAT_EQ(pieces[0].local.w, 6);
  EXPECT_FLOAT_EQ(pieces[1].local.x, 6);
  EXPECT_FLOAT_EQ(pieces[1].local.x + pieces[1].local.w, 12);

  // Only a left and right border (a pill): three pieces across.
  pieces = NineSlicePieces({0, 0, 300, 50}, {100, 50}, {25, 0, 25, 0}, 1);
  ASSERT_EQ(pieces.size(), 3u);
  EXPECT_FLOAT_EQ(pieces[1].local.w, 250);
  EXPECT_FLOAT_EQ(pieces[1].local.h, 50);

  EXPECT_TRUE(NineSlicePieces({0, 0, 0, 10}, {100, 100}, {10, 10, 10, 10}, 1).empty());
}

TEST(CoverPiece, CutsTheLongerSideEvenly) {
  // A 16:9 picture in a 22 x 9.2 box: the box is wider, so the top and bottom are cut.
  SlicePiece p = CoverPiece({-11, -4.6f, 22, 9.2f}, {1600, 900});
  EXPECT_FLOAT_EQ(p.uv.w, 1);
  EXPECT_NEAR(p.uv.h, (16.f / 9.f) / (22.f / 9.2f), 1e-5);
  EXPECT_NEAR(p.uv.y, (1 - p.uv.h) / 2, 1e-6);
  // The same picture in a square: the sides are cut.
  p = CoverPiece({0, 0, 10, 10}, {1600, 900});
  EXPECT_FLOAT_EQ(p.uv.h, 1);
  EXPECT_NEAR(p.uv.w, 9.f / 16.f, 1e-6);
  EXPECT_NEAR(p.uv.x, 7.f / 32.f, 1e-6);
}

// Pictures drawn on a 1280 x 720 off-screen screen whose canvas is one unit a pixel.
class FitDrawing : public ::testing::Test {
 protected:
  void SetUp() override {
    // A folder of the test's own: "art" links to the game's pictures.
    std::filesystem::create_directories(content.Dir() / "pictures");
    // A frame: red 10-pixel border, blue middle.
    Write("frame.svg",
          R"(<svg xmlns="http://www.w3.org/2000/svg" width="100" height="100" viewBox="0 0 100 100">
      <rect width="100" height="100" fill="#ff0000"/><rect x="10" y="10" width="80" height="80" fill="#0000ff"/></svg>)");
    // Three upright bands: red, green, blue.
    Write("bands.svg",
          R"(<svg xmlns="http://www.w3.org/2000/svg" width="300" height="100" viewBox="0 0 300 100">
      <rect width="100" height="100" fill="#ff0000"/><rect x="100" width="100" height="100" fill="#00ff00"/>
      <rect x="200" width="100" height="100" fill="#0000ff"/></svg>)");
  }
  void Write(const std::string& name, const std::string& svg) {
    std::ofstream(content.Dir() / "pictures" / name) << svg;
  }
  // Starts a scene of a white camera, a canvas holding `ui` and the world objects `world`.
  void Show(const std::string& ui, const std::string& world = "") {
    content.WriteScene("s", R"({"objects": [
      {"name": "Camera", "components": [{"type": "Camera", "orthographicSize": 3.6, "background": "#ffffff"}]},)" +
                                world + R"(
      {"name": "Canvas", "components": [{"type": "Canvas", "referenceSize": [1280, 720]}], "children": [)" +
                                ui + "]}]}");
    game = std::make_unique<GameFixture>(content.Dir());
    ASSERT_TRUE(game->Start("s"));
    game->Frame();
    game->engine->Draw(*screen.renderer);
  }
  // Which of red, green, blue or white (the background) a pixel mostly is.
  char ColourAt(int x, int y) const {
    SDL_Color c = screen.At(x, y);
    if (c.r > 200 && c.g > 200 && c.b > 200) return 'w';
    if (c.r > 200) return 'r';
    if (c.g > 200) return 'g';
    if (c.b > 200) return 'b';
    return '?';
  }
  TempContent content;
  std::unique_ptr<GameFixture> game;
  test_support::OffscreenScreen screen{1280, 720};
};

TEST_F(FitDrawing, ANineSlicedPanelKeepsItsBorderThinWhenStretched) {
  // 400 x 100 from x 440 to 840 and y 310 to 410 on screen.
  Show(R"({"name": "Panel", "rect": {"anchor": [0.5, 0.5], "size": [400, 100]},
           "components": [{"type": "Sprite", "image": "pictures/frame.svg", "border": [10, 10, 10, 10]}]},
          {"name": "Stretched", "rect": {"anchor": [0.5, 0.2], "size": [400, 100]},
           "components": [{"type": "Sprite", "image": "pictures/frame.svg"}]})");
  EXPECT_EQ(ColourAt(445, 360), 'r');
  EXPECT_EQ(ColourAt(460, 360), 'b') << "the border stays 10 wide, not 40";
  EXPECT_EQ(ColourAt(835, 360), 'r');
  EXPECT_EQ(ColourAt(640, 315), 'r');
  EXPECT_EQ(ColourAt(640, 325), 'b');
  // Stretched as before: the side border is four times as wide.
  int y = 720 - 144;
  EXPECT_EQ(ColourAt(460, y), 'r');
  EXPECT_EQ(ColourAt(490, y), 'b');
}

// A panel whose picture has a clear margin (its shadow's room) is drawn with that margin left
// out; the slices' shared edges must still meet on the same pixel at any scale, or the white
// behind shows as a hairline across the panel.
TEST_F(FitDrawing, ASlicedPanelWithAClearMarginShowsNoSeamAtAnyScale) {
  Write("margin.svg",
        R"(<svg xmlns="http://www.w3.org/2000/svg" width="90" height="60" viewBox="0 0 90 60">
      <rect x="3" y="3" width="84" height="54" fill="#0000ff"/></svg>)");
  for (const char* scale : {"0.6", "0.7", "0.83", "1", "1.37"}) {
    Show(std::string(R"({"name": "Panel", "rect": {"anchor": [0.5, 0.5], "size": [613, 377]},
             "components": [{"type": "Sprite", "image": "pictures/margin.svg",
                             "border": [20, 20, 20, 20], "borderScale": )") +
         scale + "}]}");
    // Inside the blue, well clear of the rounded-off outer margin.
    int seams = 0;
    for (int y = 360 - 170; y <= 360 + 170; ++y)
      for (int x = 640 - 290; x <= 640 + 290; ++x) seams += ColourAt(x, y) != 'b';
    EXPECT_EQ(seams, 0) << "border scale " << scale;
  }
}

TEST_F(FitDrawing, CoverCropsContainFitsAndBothWorkInTheWorldToo) {
  // Canvas: 200 x 200 boxes at x 100..300 (cover) and 500..700 (contain), y 260..460.
  // World (100 pixels a unit at orthographic size 3.6 on 720 rows): a 2 x 2 box at the right.
  Show(
      R"({"name": "Cover", "rect": {"anchor": [0, 0.5], "pivot": [0, 0.5], "offset": [100, 0], "size": [200, 200]},
           "components": [{"type": "Sprite", "image": "pictures/bands.svg", "cover": true}]},
          {"name": "Contain", "rect": {"anchor": [0, 0.5], "pivot": [0, 0.5], "offset": [500, 0], "size": [200, 200]},
           "components": [{"type": "Sprite", "image": "pictures/bands.svg", "preserveAspect": true}]})",
      R"({"name": "WorldCover", "position": [4, 0], "components": [
             {"type": "Sprite", "image": "pictures/bands.svg", "size": [2, 2], "cover": true}]},)");
  // Cover shows the middle third only, over the whole box.
  EXPECT_EQ(ColourAt(105, 360), 'g');
  EXPECT_EQ(ColourAt(295, 360), 'g');
  EXPECT_EQ(ColourAt(200, 265), 'g');
  // Contain shows all three bands in a 200 x 67 strip in the middle of the box.
  EXPECT_EQ(ColourAt(510, 360), 'r');
  EXPECT_EQ(ColourAt(600, 360), 'g');
  EXPECT_EQ(ColourAt(690, 360), 'b');
  EXPECT_EQ(ColourAt(600, 280), 'w') << "above the strip the box is empty";
  // The world box 2 x 2 units at x = 4: 200 pixels from 940 to 1140, all green.
  EXPECT_EQ(ColourAt(945, 360), 'g');
  EXPECT_EQ(ColourAt(1135, 360), 'g');
  EXPECT_EQ(ColourAt(1040, 265), 'g');
  EXPECT_EQ(ColourAt(1150, 360), 'w');
}

TEST_F(FitDrawing, AFlippedNineSliceMirrorsTheWholePicture) {
  Show(R"({"name": "Bands", "rect": {"anchor": [0.5, 0.5], "size": [600, 100]},
           "components": [{"type": "Sprite", "image": "pictures/bands.svg", "border": [100, 0, 100, 0], "flipX": true}]})");
  // 600 wide from x 340: the blue end now on the left, 100 wide, the red end on the right.
  EXPECT_EQ(ColourAt(345, 360), 'b');
  EXPECT_EQ(ColourAt(435, 360), 'b');
  EXPECT_EQ(ColourAt(460, 360), 'g');
  EXPECT_EQ(ColourAt(820, 360), 'g');
  EXPECT_EQ(ColourAt(935, 360), 'r');
}

TEST(SpriteFields, AWrongBorderOrScaleFailsTheLoadNamingTheField) {
  struct Case {
    const char* fields;
    const char* expected;
  };
  for (const Case& c :
       {Case{R"("border": [1, 2, 3])", "border"}, Case{R"("border": [1, -2, 3, 4])", "border"},
        Case{R"("borderScale": 0)", "borderScale"}, Case{R"("border": [4, 4, 4, 4])", "image"}}) {
    TempContent content;
    content.WriteScene(
        "s", std::string(R"({"objects": [{"name": "P", "components": [{"type": "Sprite", )") +
                 c.fields + "}]}]}");
    GameFixture game(content.Dir());
    EXPECT_FALSE(game.Start("s")) << c.fields;
    bool named = false;
    for (auto& e : game.events)
      if (e.kind == "error" && e.text.find(c.expected) != std::string::npos &&
          e.text.find("\"P\"") != std::string::npos)
        named = true;
    EXPECT_TRUE(named) << c.fields;
  }
}

}  // namespace
}  // namespace alefba
