// Triangles handed to SDL stay within what its software rasteriser draws safely: clipped to the
// screen and cut small enough for their texture, with nothing lost or drawn twice on the way.
#include "engine/render/safe_geometry.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>

#include "engine/scenes/assets.h"
#include "tests/support/offscreen_screen.h"
#include "tests/support/param_name.h"

namespace alefba {
namespace {

const SDL_Color kBlue{63, 167, 214, 255};

SDL_Vertex At(float x, float y, float u = 0, float v = 0) { return {{x, y}, kBlue, {u, v}}; }

// The slice of the radial fill on which lesson 52 (ط) crashed at 1920x1080, over a picture of
// 1590 x 1590 pixels.
const std::vector<SDL_Vertex> kLesson52Slice{
    At(693.6f, 612, 0.5f, 0.5f), At(693.6f, 1407.06f, 0.5f, 1), At(-101.46f, 1407.06f, 0, 1)};

// Twice the triangle's area on SDL's grid (whole pixels, then one bit of fraction), as it
// computes it.
int64_t SdlArea(const SDL_Vertex& a, const SDL_Vertex& b, const SDL_Vertex& c) {
  auto fixed = [](float f) { return int64_t(int(f)) * 2; };
  int64_t ax = fixed(a.position.x), ay = fixed(a.position.y);
  int64_t bx = fixed(b.position.x), by = fixed(b.position.y);
  int64_t cx = fixed(c.position.x), cy = fixed(c.position.y);
  return std::llabs((bx - ax) * (cy - ay) - (by - ay) * (cx - ax));
}

double Area(const SDL_Vertex& a, const SDL_Vertex& b, const SDL_Vertex& c) {
  return std::fabs((double(b.position.x) - a.position.x) * (double(c.position.y) - a.position.y) -
                   (double(b.position.y) - a.position.y) * (double(c.position.x) - a.position.x)) /
         2;
}

struct GeometryCase {
  const char* what;
  std::vector<SDL_Vertex> vertices;
  SDL_Rect clip;
  int texels;
  double area;  // of the triangles within the clip, in pixels
};

const float kNaN = std::numeric_limits<float>::quiet_NaN();

// The slice widens by a pixel a row below its top corner, 468 rows down to y = 1080; its left
// edge, x = 1305.6 - y, passes x = 500 at y = 805.6.
const GeometryCase kGeometry[] = {
    {"lesson 52 slice at 1920x1080", kLesson52Slice, {0, 0, 1920, 1080}, 1590, 468.0 * 468 / 2},
    {"lesson 52 slice in a clip", kLesson52Slice, {0, 700, 500, 380}, 1590, 274.4 * 274.4 / 2},
    {"far past every edge",
     {At(-1e7f, -1e7f, 0, 0), At(1e7f, -1e7f, 1, 0), At(0, 1e7f, 0.5f, 1)},
     {0, 0, 2560, 1440},
     4096,
     2560.0 * 1440},
    {"untextured far past every edge",
     {At(-1e7f, -1e7f), At(1e7f, -1e7f), At(0, 1e7f)},
     {0, 0, 800, 600},
     0,
     800.0 * 600},
    {"inside", {At(10, 10), At(50, 10, 1, 0), At(10, 40, 0, 1)}, {0, 0, 800, 600}, 64, 600},
    {"off the screen", {At(-50, -50), At(-10, -50), At(-10, -10)}, {0, 0, 800, 600}, 64, 0},
    {"flat", {At(10, 10), At(100, 100), At(200, 200)}, {0, 0, 800, 600}, 64, 0},
    {"not a number", {At(10, 10), At(kNaN, 100), At(200, 20)}, {0, 0, 800, 600}, 64, 0},
    {"empty clip", kLesson52Slice, {100, 100, 0, 0}, 1590, 0},
};

class SafeGeometryCases : public ::testing::TestWithParam<GeometryCase> {};

TEST_P(SafeGeometryCases, KeepsTheClippedAreaInPiecesTheRasteriserTakes) {
  const GeometryCase& c = GetParam();
  std::vector<int> idx;
  for (size_t i = 0; i < c.vertices.size(); ++i) idx.push_back(int(i));
  std::vector<SDL_Vertex> outV{At(1, 1)};  // what came before stays, and indices count past it
  std::vector<int> outIdx;
  SafeGeometry(c.vertices, idx, c.clip, c.texels, outV, outIdx);
  ASSERT_EQ(outIdx.size() % 3, 0u);
  double area = 0;
  for (size_t i = 0; i < outIdx.size(); i += 3) {
    const SDL_Vertex* p[3];
    for (int k = 0; k < 3; ++k) {
      ASSERT_GE(outIdx[i + k], 0);
      ASSERT_LT(size_t(outIdx[i + k]) + 1, outV.size());
      p[k] = &outV[size_t(outIdx[i + k]) + 1];
      EXPECT_GE(p[k]->position.x, float(c.clip.x));
      EXPECT_LE(p[k]->position.x, float(c.clip.x + c.clip.w));
      EXPECT_GE(p[k]->position.y, float(c.clip.y));
      EXPECT_LE(p[k]->position.y, float(c.clip.y + c.clip.h));
      EXPECT_GE(p[k]->tex_coord.x, 0.f);
      EXPECT_LE(p[k]->tex_coord.x, 1.f);
      EXPECT_GE(p[k]->tex_coord.y, 0.f);
      EXPECT_LE(p[k]->tex_coord.y, 1.f);
    }
    // SDL multiplies this area by a texel coordinate in 32 bits.
    EXPECT_LT(SdlArea(*p[0], *p[1], *p[2]) * std::max(c.texels, 1), int64_t(1) << 31);
    area += Area(*p[0], *p[1], *p[2]);
  }
  EXPECT_NEAR(area, c.area, 1 + c.area * 1e-4);
}

INSTANTIATE_TEST_SUITE_P(Triangles, SafeGeometryCases, ::testing::ValuesIn(kGeometry),
                         test_support::NameByWhat());

TEST(SafeGeometry, TexturePositionsFollowTheCut) {
  // Half of a textured triangle, cut at x = 50: the cut's point has the texture halfway.
  std::vector<SDL_Vertex> v{At(0, 0, 0, 0), At(100, 0, 1, 0), At(0, 100, 0, 1)};
  std::vector<SDL_Vertex> outV;
  std::vector<int> outIdx;
  SafeGeometry(v, {0, 1, 2}, {0, 0, 50, 200}, 64, outV, outIdx);
  bool found = false;
  for (const SDL_Vertex& p : outV)
    if (p.position.x == 50 && p.position.y == 0) {
      found = true;
      EXPECT_FLOAT_EQ(p.tex_coord.x, 0.5f);
      EXPECT_FLOAT_EQ(p.tex_coord.y, 0.f);
    }
  EXPECT_TRUE(found);
}

TEST(SafeGeometry, CellsShrinkAsTheTextureGrows) {
  for (int texels : {1, 64, 1590, 4096, 16384, 1 << 20}) {
    int side = SafeCellSide(texels);
    EXPECT_GE(side, 1);
    // The largest triangle in a cell, in SDL's units, times the largest texel coordinate.
    EXPECT_LT(int64_t(side) * side * 4 * texels, int64_t(1) << 31) << texels;
  }
  EXPECT_GT(SafeCellSide(64), SafeCellSide(4096));
}

// The radial fill of a picture much larger than the screen, as the tracing lessons draw their
// strokes at large screens, through the renderer onto a software screen.
struct FillCase {
  const char* what;
  int w, h;              // screen
  float scale;           // pixels per local unit (the rect is 2 x 2 units)
  float cx, cy;          // the rect's centre on screen
  float amount;          // of the sweep
  SDL_Rect clip;         // w = 0: none
  int insideX, insideY;  // a pixel the fill covers
};

const FillCase kFills[] = {
    {"lesson 52", 1920, 1080, 795.06f, 693.6f, 612, 0.4475f, {0, 0, 695, 1080}, 300, 900},
    {"whole sweep at 800x600", 800, 600, 900, 400, 300, 1, {0, 0, 0, 0}, 20, 20},
    {"whole sweep at 1280x720", 1280, 720, 1200, 640, 360, 1, {0, 0, 0, 0}, 1270, 710},
    {"whole sweep at 1920x1080", 1920, 1080, 1400, 960, 540, 1, {0, 0, 0, 0}, 5, 1075},
    {"whole sweep at 2560x1440", 2560, 1440, 1500, 1280, 720, 1, {0, 0, 0, 0}, 2550, 5},
    {"corner past the screen", 2560, 1440, 1400, 2560, 1440, 0.3f, {0, 0, 0, 0}, 2500, 1430},
    {"a sliver at 1920x1080", 1920, 1080, 1500, 960, 540, 0.002f, {0, 0, 0, 0}, 958, 1000},
};

class LargeRadialFill : public ::testing::TestWithParam<FillCase> {};

TEST_P(LargeRadialFill, DrawsWithoutReadingOutsideThePicture) {
  const FillCase& c = GetParam();
  test_support::OffscreenScreen screen(c.w, c.h);
  SDL_Surface* white = SDL_CreateRGBSurfaceWithFormat(0, 16, 16, 32, SDL_PIXELFORMAT_RGBA32);
  SDL_FillRect(white, nullptr, 0xFFFFFFFF);
  ImageAsset image;
  image.surface = white;
  image.width = image.height = 16;
  Renderer& r = *screen.renderer;
  r.Clear({0, 0, 0, 1});
  if (c.clip.w > 0) {
    Rect clip{float(c.clip.x), float(c.clip.y), float(c.clip.w), float(c.clip.h)};
    r.SetClip(&clip);
  }
  // Half alpha: a pixel drawn twice, or missed, where the fill is cut shows as another shade.
  FillSpec fill{FillSpec::Method::Radial360, FillSpec::Origin::Bottom, true, c.amount};
  r.DrawImage(Affine{c.scale, 0, 0, -c.scale, c.cx, c.cy}, {-1, -1, 2, 2}, &image, {1, 0, 0, 0.5f},
              fill);
  r.SetClip(nullptr);
  SDL_Color in = screen.At(c.insideX, c.insideY);
  EXPECT_NEAR(in.r, 128, 2);
  EXPECT_EQ(in.g, 0);
  if (c.amount == 1) {
    // Swept whole over a rect larger than the screen: every pixel has the same shade.
    int off = 0;
    for (int y = 0; y < c.h; ++y)
      for (int x = 0; x < c.w; ++x) off += std::abs(screen.At(x, y).r - in.r) > 1;
    EXPECT_EQ(off, 0);
  }
  if (c.clip.w > 0) EXPECT_EQ(screen.At(c.clip.x + c.clip.w + 10, c.insideY).r, 0);
}

INSTANTIATE_TEST_SUITE_P(Screens, LargeRadialFill, ::testing::ValuesIn(kFills),
                         test_support::NameByWhat());

}  // namespace
}  // namespace alefba
