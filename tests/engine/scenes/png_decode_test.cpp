// The game's pictures are decoded by libpng straight into the layout their textures take.
#include "engine/scenes/png_decode.h"

#include <SDL.h>
#include <gtest/gtest.h>
#include <png.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <vector>

#include "tests/support/param_name.h"

namespace alefba {
namespace {

namespace fs = std::filesystem;

// Names the folder after the seed and the running test, so it can only be called while a test
// runs: outside one, current_test_info() is null. A parameterised test's name has a slash before
// its case name, which makes the path two folders deep.
fs::path TempDir() {
  fs::path dir =
      fs::temp_directory_path() /
      ("alefba-png-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "-" +
       ::testing::UnitTest::GetInstance()->current_test_info()->name());
  // create_directories rather than create_directory, because a parameterised test's path can lack
  // its parent too.
  fs::create_directories(dir);
  return dir;
}

// A 2x1 PNG of `format` (libpng's) from RGBA pixels.
bool WritePng(const fs::path& file, png_uint_32 format, const std::vector<uint8_t>& rgba) {
  png_image image;
  // libpng's simplified API reads this struct before writing: its opaque pointer must be null and
  // the flags and colormap count must start at zero, so clear it before setting the version and
  // size.
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  image.width = 2;
  image.height = 1;
  image.format = format;
  // Grey takes the red channel; RGB drops the alpha.
  std::vector<uint8_t> packed;
  // Four bytes in, one to four out. The grey case {200, 0, 0, 255, 7, 0, 0, 255} packs to {200,
  // 7}; RGB gives six bytes for the two pixels and RGBA all eight.
  for (size_t i = 0; i < rgba.size(); i += 4) {
    if (format == PNG_FORMAT_GRAY) {
      packed.push_back(rgba[i]);
    } else {
      packed.insert(packed.end(), {rgba[i], rgba[i + 1], rgba[i + 2]});
      if (format == PNG_FORMAT_RGBA) packed.push_back(rgba[i + 3]);
    }
  }
  // The first 0 says the samples are 8 bit already, the second is a row stride of 0, which means
  // rows packed without padding, as built above.
  return png_image_write_to_file(&image, file.string().c_str(), 0, packed.data(), 0, nullptr) != 0;
}

struct PngCase {
  const char* what;
  png_uint_32 fileFormat;
  // Handed to DecodePng as the layout for a picture without alpha; 0 names none, and ARGB8888 is
  // then expected.
  uint32_t opaqueFormat;
  uint32_t wantFormat;
  bool wantOpaque;
  std::vector<uint8_t> rgba;     // the file's two pixels
  // Each is 0xAARRGGBB whatever the surface's own layout: the pixel 10, 20, 30, 128 is 0x800A141E.
  std::vector<uint32_t> pixels;  // as read back in the wanted format
};

class PngDecode : public ::testing::TestWithParam<PngCase> {};

TEST_P(PngDecode, GivesTheTexturesLayout) {
  const PngCase& c = GetParam();
  fs::path file = TempDir() / "p.png";
  ASSERT_TRUE(WritePng(file, c.fileFormat, c.rgba));
  // Starts as the opposite of what is wanted, so the check below passes only if DecodePng sets it.
  bool opaque = !c.wantOpaque;
  SDL_Surface* s = DecodePng(file, c.opaqueFormat, &opaque);
  ASSERT_NE(s, nullptr) << SDL_GetError();
  EXPECT_EQ(s->format->format, c.wantFormat) << SDL_GetPixelFormatName(s->format->format);
  EXPECT_EQ(opaque, c.wantOpaque);
  ASSERT_EQ(s->w, 2);
  ASSERT_EQ(s->h, 1);
  // Both wanted formats take 32 bits a pixel, and with a single row the pitch does not matter.
  const auto* row = static_cast<const uint32_t*>(s->pixels);
  for (int x = 0; x < 2; ++x) {
    uint8_t r, g, b, a;
    // SDL reports alpha 255 for a format without an alpha channel, so this alone says nothing
    // about the spare byte of RGB888; the raw test on the top byte below does.
    SDL_GetRGBA(row[x], s->format, &r, &g, &b, &a);
    uint32_t got = uint32_t(a) << 24 | uint32_t(r) << 16 | uint32_t(g) << 8 | b;
    EXPECT_EQ(got, c.pixels[size_t(x)]) << "pixel " << x;
    if (c.wantFormat == SDL_PIXELFORMAT_RGB888)
      EXPECT_EQ(row[x] >> 24, 0xFFu) << "an opaque picture's spare byte reads as full alpha";
  }
  SDL_FreeSurface(s);
  fs::remove_all(file.parent_path());
}

// The second pixel is half transparent here and solid in kOpaquePixels, with the same colours, so
// the cases differ in alpha alone.
const std::vector<uint8_t> kPixels = {255, 0, 0, 255, 10, 20, 30, 128};
const std::vector<uint8_t> kOpaquePixels = {255, 0, 0, 255, 10, 20, 30, 255};

INSTANTIATE_TEST_SUITE_P(Files, PngDecode,
                         ::testing::Values(PngCase{"rgba keeps its alpha",
                                                   PNG_FORMAT_RGBA,
                                                   SDL_PIXELFORMAT_RGB888,
                                                   SDL_PIXELFORMAT_ARGB8888,
                                                   false,
                                                   kPixels,
                                                   {0xFFFF0000u, 0x800A141Eu}},
                                           PngCase{"rgb for an rgb888 screen",
                                                   PNG_FORMAT_RGB,
                                                   SDL_PIXELFORMAT_RGB888,
                                                   SDL_PIXELFORMAT_RGB888,
                                                   true,
                                                   kOpaquePixels,
                                                   {0xFFFF0000u, 0xFF0A141Eu}},
                                           PngCase{"rgb for another screen",
                                                   PNG_FORMAT_RGB,
                                                   0,
                                                   SDL_PIXELFORMAT_ARGB8888,
                                                   true,
                                                   kOpaquePixels,
                                                   {0xFFFF0000u, 0xFF0A141Eu}},
                                           PngCase{"grey",
                                                   PNG_FORMAT_GRAY,
                                                   SDL_PIXELFORMAT_RGB888,
                                                   SDL_PIXELFORMAT_RGB888,
                                                   true,
                                                   {200, 0, 0, 255, 7, 0, 0, 255},
                                                   {0xFFC8C8C8u, 0xFF070707u}}),
                         test_support::NameByWhat());

TEST(PngDecodeTest, AFileThatIsNoPngOrIsCutSaysWhy) {
  fs::path dir = TempDir();
  ASSERT_TRUE(WritePng(dir / "whole.png", PNG_FORMAT_RGBA, kPixels));
  std::ifstream in(dir / "whole.png", std::ios::binary);
  // The empty braces make the end-of-stream iterator.
  std::string whole{std::istreambuf_iterator<char>(in), {}};
  // The temporary stream closes at the end of the statement, so the file is complete before it is
  // decoded.
  std::ofstream(dir / "cut.png", std::ios::binary) << whole.substr(0, whole.size() / 2);
  std::ofstream(dir / "text.png") << "not a picture";
  for (const char* name : {"cut.png", "text.png", "missing.png"}) {
    // Clears the message of the previous name; otherwise a silent failure would pass on the text
    // left by an earlier one.
    SDL_ClearError();
    bool opaque = true;
    EXPECT_EQ(DecodePng(dir / name, 0, &opaque), nullptr) << name;
    EXPECT_STRNE(SDL_GetError(), "") << name;
  }
  fs::remove_all(dir);
}

}  // namespace
}  // namespace alefba
