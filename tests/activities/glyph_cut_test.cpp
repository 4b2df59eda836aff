// Stroke pictures cut from the font's glyph, and the radial fill that sweeps over them.
#include "engine/text/glyph_cut.h"

#include <gtest/gtest.h>

#include "engine/core/scene.h"
#include "tests/support/empty_engine_test.h"
#include "tests/support/offscreen_screen.h"

namespace alefba {
namespace {

TEST(GlyphCut, InsidePolygonHandlesConcaveShapes) {
  // An L: the notch at the top right is outside.
  std::vector<Vec2> l{{0, 0}, {2, 0}, {2, 1}, {1, 1}, {1, 2}, {0, 2}};
  EXPECT_TRUE(InsidePolygon({0.5f, 1.5f}, l));
  EXPECT_TRUE(InsidePolygon({1.5f, 0.5f}, l));
  EXPECT_FALSE(InsidePolygon({1.5f, 1.5f}, l));
  EXPECT_FALSE(InsidePolygon({-0.1f, 0.5f}, l));
}

class GlyphPicture : public test_support::EmptyEngineTest {};

TEST_F(GlyphPicture, APieceHoldsOnlyTheInkInsideItsRegionAndNotTheLeftOutDot) {
  test_support::OffscreenScreen screen(320, 180, true);
  ASSERT_TRUE(screen.shaper);
  // be: the boat above y = -0.29 em, its dot below; the left half of the boat only.
  ASSERT_TRUE(Load(R"({"objects": [
    {"name": "Cam", "tag": "MainCamera", "components": [{"type": "Camera", "orthographicSize": 5}]},
    {"name": "Letter", "children": [{"name": "Piece", "components": [{"type": "GlyphSprite", "glyph": "ب", "em": 10,
      "letter": "Letter", "size": [10, 10], "region": [[-1, -1], [0, -1], [0, 1], [-1, 1]],
      "exclude": [[[-1, -1], [1, -1], [1, -0.29], [-1, -0.29]]]}]}]}]})"));
  auto* piece = engine->ActiveScene()->Root().FindPath("Letter/Piece")->Get<GlyphSprite>();
  piece->Cut(*screen.shaper, 18);
  ASSERT_TRUE(piece->image && piece->image->surface);
  SDL_Surface* s = piece->image->surface;
  auto alpha = [&](Vec2 em) {
    // em -> picture pixel: the picture spans 10 world units = 1 em around the letter's origin.
    int x = int((em.x + 0.5f) * s->w), y = int((0.5f - em.y) * s->h);
    return static_cast<uint8_t*>(s->pixels)[y * s->pitch + x * 4 + 3];
  };
  EXPECT_GT(alpha({-0.2f, -0.2f}), 200);  // the boat's bottom, left half
  EXPECT_EQ(alpha({0.2f, -0.2f}), 0);     // right half: another stroke's
  EXPECT_EQ(alpha({0.01f, -0.39f}), 0);   // the dot is left out
  EXPECT_EQ(alpha({-0.2f, 0.0f}), 0);     // inside the boat there is no ink
}

TEST(RadialFill, ASquareTexturedPictureFullyFilledIsDrawn) {
  // A point on a corner of the rect used to get a texture coordinate a rounding error above 1,
  // and SDL then drew nothing of the whole fill.
  test_support::OffscreenScreen screen(100, 100);
  SDL_Surface* white = SDL_CreateRGBSurfaceWithFormat(0, 8, 8, 32, SDL_PIXELFORMAT_RGBA32);
  SDL_FillRect(white, nullptr, 0xFFFFFFFF);
  ImageAsset image;
  image.surface = white;
  image.width = image.height = 8;
  // Rect sides and screen scales such as the lessons use; a few of them round badly.
  for (float side : {1.0f, 1.5f, 2.0f, 3.0f, 3.264f, 3.97f})
    for (float scale : {20.f, 40.f, 80.f})
      for (auto origin : {FillSpec::Origin::Left, FillSpec::Origin::Right, FillSpec::Origin::Top,
                          FillSpec::Origin::Bottom}) {
        screen.renderer->Clear({0, 0, 0, 1});
        FillSpec fill{FillSpec::Method::Radial360, origin, true, 1.0f};
        float h = side / 2;
        screen.renderer->DrawImage(Affine{scale / side * 1.5f, 0, 0, -scale / side * 1.5f, 50, 50},
                                   {-h, -h, side, side}, &image, {1, 0, 0, 1}, fill);
        EXPECT_EQ(screen.At(45, 55).r, 255)
            << "side " << side << " scale " << scale << " origin " << int(origin);
      }
}

}  // namespace
}  // namespace alefba
