/*
 * Draws lines and reads single pixels back from memory, and checks point editing and scene loading
 * on the component itself. The drawing tests put a line object into the active scene, call the
 * component's draw directly with a fixed world-to-screen matrix, then ask whether chosen pixels
 * are red. The tests ask the engine for no frame in between, so they can change a field and draw
 * again at once.
 */
#include "engine/render/line_renderer.h"

#include <SDL.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "engine/core/engine.h"
#include "engine/core/scene.h"
#include "engine/scenes/assets.h"
#include "platform/preference_store.h"
#include "tests/support/empty_engine_test.h"

namespace alefba {
namespace {

// Draws into a 100 x 100 software surface; the world maps at 10 pixels a unit, origin in the
// middle, y up.
class LineRendererTest : public test_support::EmptyEngineTest {
 protected:
  LineRendererTest() {
    surface_ = SDL_CreateRGBSurfaceWithFormat(0, 100, 100, 32, SDL_PIXELFORMAT_RGBA32);
    sdl_ = SDL_CreateSoftwareRenderer(surface_);
    renderer_ = std::make_unique<Renderer>(sdl_, nullptr);
  }
  // The order matters: the wrapper and the textures kept for the SDL renderer go while that
  // renderer still exists, and the surface goes last because the software renderer draws into it.
  ~LineRendererTest() override {
    renderer_.reset();
    ReleaseRendererTextures(sdl_);
    SDL_DestroyRenderer(sdl_);
    SDL_FreeSurface(surface_);
  }

  // The scene owns the object, so the returned pointer is borrowed and lasts only as long as that
  // object.
  LineRenderer* Line(Vec2 pos, std::vector<Vec2> points, float width = 0.4f) {
    auto o = std::make_unique<GameObject>("Line");
    o->transform.position = pos;
    auto* lr = o->Add<LineRenderer>();
    lr->points = std::move(points);
    lr->width = width;
    lr->color = {1, 0, 0, 1};
    engine->ActiveScene()->Root().AddChild(std::move(o));
    return lr;
  }
  // Clearing first keeps an earlier draw from counting. The matrix takes world (2, 3) to pixel
  // (10*2 + 50, -10*3 + 50) = (70, 20).
  void Draw(LineRenderer& lr) {
    renderer_->Clear({0, 0, 0, 1});
    RenderContext ctx{*renderer_, Affine{10, 0, 0, -10, 50, 50}, 10};
    lr.Draw(ctx);
  }
  // RGBA32 keeps red first and green second in memory, and rows are `pitch` bytes apart. Nothing
  // checks the range, so x and y must be 0 to 99.
  bool Red(int x, int y) const {
    auto* px = static_cast<uint8_t*>(surface_->pixels) + y * surface_->pitch + x * 4;
    return px[0] > 200 && px[1] < 50;
  }

  SDL_Surface* surface_ = nullptr;
  SDL_Renderer* sdl_ = nullptr;
  std::unique_ptr<Renderer> renderer_;
};

TEST_F(LineRendererTest, LocalPointsFollowTheObject) {
  LineRenderer* lr = Line({2, 0}, {{0, -3}, {0, 3}});
  EXPECT_TRUE(lr->Draws());
  Draw(*lr);
  EXPECT_TRUE(Red(70, 50));
  EXPECT_TRUE(Red(70, 25));
  EXPECT_FALSE(Red(70, 15));  // past the end
  EXPECT_FALSE(Red(50, 50));
  EXPECT_FALSE(Red(73, 50));  // 4 pixels wide: 0.4 units at 10 pixels a unit
}

TEST_F(LineRendererTest, WorldSpacePointsIgnoreTheObject) {
  LineRenderer* lr = Line({2, 0}, {{0, -3}, {0, 3}});
  lr->worldSpace = true;
  Draw(*lr);
  EXPECT_TRUE(Red(50, 50));
  EXPECT_FALSE(Red(70, 50));
}

TEST_F(LineRendererTest, WidthIsInWorldUnitsWhateverTheScale) {
  LineRenderer* lr = Line({2, 0}, {{0, -1}, {0, 1}});
  lr->gameObject()->transform.scale = {3, 3};
  Draw(*lr);
  EXPECT_TRUE(Red(70, 25));  // the points scale: 3 units up
  EXPECT_TRUE(Red(71, 50));
  // A width scaled by 3 would be 12 pixels, columns 64 to 76, and would reach this one.
  EXPECT_FALSE(Red(74, 50));  // the width does not
}

TEST_F(LineRendererTest, LoopClosesTheShapeAndShortLinesDrawNothing) {
  LineRenderer* lr = Line({0, 0}, {{-3, -3}, {3, -3}, {3, 3}});
  Draw(*lr);
  EXPECT_FALSE(Red(50, 50));  // on the closing diagonal
  lr->loop = true;
  Draw(*lr);
  EXPECT_TRUE(Red(50, 50));
  // `loop` is still true here, so a single point must give no line even when closed.
  lr->SetPositions({{0, 0}});
  Draw(*lr);
  EXPECT_FALSE(Red(50, 50));
}

TEST_F(LineRendererTest, PointEditing) {
  LineRenderer* lr = Line({0, 0}, {});
  lr->SetPointCount(2);
  EXPECT_EQ(lr->points, (std::vector<Vec2>{{0, 0}, {0, 0}}));
  lr->SetPosition(1, {1, 1});
  lr->SetPointCount(3);  // a drawn line grows by one, then sets its last point
  EXPECT_EQ(lr->Position(2), (Vec2{1, 1}));
  lr->SetPosition(2, {2, 0});
  // Index 7 is past the end: the write is dropped rather than growing the list, and reading there
  // gives (0, 0).
  lr->SetPosition(7, {9, 9});
  EXPECT_EQ(lr->PointCount(), 3u);
  EXPECT_EQ(lr->Position(7), (Vec2{0, 0}));
  lr->AddPoint({3, 3});
  EXPECT_EQ(lr->points, (std::vector<Vec2>{{0, 0}, {1, 1}, {2, 0}, {3, 3}}));
  lr->SetPointCount(1);
  EXPECT_EQ(lr->points, (std::vector<Vec2>{{0, 0}}));
  lr->Clear();
  EXPECT_EQ(lr->PointCount(), 0u);
}

TEST_F(LineRendererTest, ReadsItsFieldsFromTheSceneFile) {
  std::ofstream(dir_ / "scenes" / "t.json")
      << R"({"objects": [{"name": "Path", "position": [1, 1], "components": [
      {"type": "LineRenderer", "points": [[-1, 0], [1, 0]], "width": 0.2, "color": "#ff0000", "worldSpace": true, "loop": true}]}]})";
  ASSERT_TRUE(engine->StartScene("t"));
  auto* lr = engine->Find("Path")->Get<LineRenderer>();
  ASSERT_NE(lr, nullptr);
  EXPECT_EQ(lr->points, (std::vector<Vec2>{{-1, 0}, {1, 0}}));
  EXPECT_FLOAT_EQ(lr->width, 0.2f);
  EXPECT_EQ(lr->color, (Color{1, 0, 0, 1}));
  EXPECT_TRUE(lr->worldSpace);
  EXPECT_TRUE(lr->loop);
  // In world space the line lies on row 50, columns 40 to 60; following the object at (1, 1) would
  // put it on row 40.
  Draw(*lr);
  EXPECT_TRUE(Red(55, 50));
}

}  // namespace
}  // namespace alefba
