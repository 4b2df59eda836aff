#include "engine/text/text_shaper.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <numeric>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/require_fonts.h"

namespace alefba {
namespace {

namespace fs = std::filesystem;

const fs::path kContent = ALEFBA_CONTENT_DIR;
// Lies outside the content folder, so each test that names a file here first checks that it
// exists.
const fs::path kNoto = "/usr/share/fonts/truetype/noto";

// A scratch folder for manifests, removed with the test.
class ScratchDir {
 public:
  // Must be made inside a running test, whose suite and name go into the path; the process id
  // keeps two runs at the same time apart.
  ScratchDir() {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    path_ = fs::temp_directory_path() / ("alefba_text_" + std::string(info->test_suite_name()) +
                                         "_" + info->name() + "_" + std::to_string(::getpid()));
    fs::create_directories(path_);
  }
  // Runs as well when an ASSERT_ macro returns from the test early.
  ~ScratchDir() { fs::remove_all(path_); }
  const fs::path& path() const { return path_; }
  // Replaces a file of the same name, which lets a loop write one manifest after another. The
  // stream is a temporary, so the text is on disk before the path is returned.
  fs::path Write(const std::string& name, const std::string& text) const {
    std::ofstream(path_ / name) << text;
    return path_ / name;
  }
  // A manifest listing each regular file in turn.
  fs::path Manifest(const std::vector<std::string>& regulars) const {
    nlohmann::json fonts = nlohmann::json::array();
    // The font's name is the file name without its extension: "/x/NotoSans-Regular.ttf" is listed
    // as "NotoSans-Regular", the name FontNames() is later expected to give.
    for (const auto& r : regulars)
      fonts.push_back({{"name", fs::path(r).stem().string()}, {"regular", r}});
    return Write("fonts.json", nlohmann::json{{"fonts", fonts}}.dump());
  }

 private:
  fs::path path_;
};

// Glyph ids in visual order, left to right. Id 0 is the font's missing-glyph box, so the tests
// count zeros to find letters no font could draw. With `shape` off the code points are taken in
// the order they are stored.
std::vector<uint32_t> Glyphs(TextShaper& shaper, const std::string& text, bool shape = true) {
  TextStyle style;
  style.shape = shape;
  return shaper.ShapeGlyphs(text, style);
}

// Leftmost and rightmost inked column in rows [top, bottom); {-1, -1} when blank.
std::pair<int, int> InkColumns(const TextBitmap& bm, int top, int bottom) {
  // -1 means no ink found yet, and is what a blank range returns. Rows are clamped to the bitmap,
  // so a caller may pass a range that sticks out of it.
  int lo = -1, hi = -1;
  for (int y = std::max(0, top); y < std::min(bm.height, bottom); ++y) {
    for (int x = 0; x < bm.width; ++x) {
      // Pixels under half coverage do not count, which keeps faint smoothed edges from widening
      // the result.
      if (bm.alpha[size_t(y) * bm.width + x] < 128) continue;
      lo = lo < 0 ? x : std::min(lo, x);
      hi = std::max(hi, x);
    }
  }
  return {lo, hi};
}

// Total ink, used to compare stroke weight. The long start value makes the whole sum a long.
long Coverage(const TextBitmap& bm) {
  return std::accumulate(bm.alpha.begin(), bm.alpha.end(), 0L);
}

// The expected result of shaping, written as pre-shaped text in visual order: joined letters as
// presentation forms, isolated ones as the plain letter (fonts draw both with the letter's own
// glyph).
struct ShapingCase {
  const char* text;
  const char* visual;
  bool needsLatin;  // Latin letters: only fonts that have them
};

// The visual side has one code point per expected glyph. The first case has four letters but three
// glyphs, since lam and alef merge: م, the ligature, then the initial س at the right end.
const ShapingCase kShapingCases[] = {
    // س initial, lam-alef final ligature, م isolated after the non-joining alef.
    {"سلام", "مﻼﺳ", false},
    // ق initial, ل medial, م final.
    {"قلم", "ﻢﻠﻗ", false},
    // The zero-width non-joiner ends the word's first half: final ه, then initial ه.
    {"بچه‌ها", "ﺎﻫﻪﭽﺑ", false},
    {"بچهها", "ﺎﻬﻬﭽﺑ", false},
    // Numbers read left to right inside right-to-left text, Latin and Persian digits alike.
    {"سلام 123", "123 مﻼﺳ", false},
    {"سال ۱۴۰۳", "۱۴۰۳ لﺎﺳ", false},
    // Any Persian makes the paragraph right to left, even when Latin comes first.
    {"abc سلام", "مﻼﺳ abc", true},
    // Space at the end of a left-to-right embedding goes to the line's end (rule L1).
    {"سلام \u202aabc \u202c", " abc مﻼﺳ", true},
};

// The missing-glyph check comes first because a font lacking the forms could give zeros on both
// sides and match by accident. ASSERT returns from this helper only, so the caller's loop goes on
// to its next case.
void ExpectShapes(TextShaper& shaper, const ShapingCase& c) {
  SCOPED_TRACE(c.text);
  const std::vector<uint32_t> expected = Glyphs(shaper, c.visual, /*shape=*/false);
  ASSERT_EQ(std::count(expected.begin(), expected.end(), 0u), 0) << "font lacks the expected forms";
  EXPECT_EQ(Glyphs(shaper, c.text), expected);
}

class TextShaperTest : public ::testing::Test {
 protected:
  // Runs once per suite, so loading fonts is not repeated for each test. LineLayoutTest inherits
  // it and gets a shaper of its own through the same static pointer. On failure the pointer stays
  // null and error_ keeps the reason for SetUp to report.
  static void SetUpTestSuite() {
    shaper_ = TextShaper::Create(kContent / "fonts.json", kContent, &error_).release();
  }
  static void TearDownTestSuite() {
    delete shaper_;
    // Leaves no dangling pointer for the next suite that uses these statics.
    shaper_ = nullptr;
  }
  void SetUp() override {
    if (!shaper_) ALEFBA_SKIP_WITHOUT_FONTS("no font installed: " << error_);
  }
  // Only for use in a test's body: SetUp stops the test before that when there is no shaper.
  TextShaper& shaper() { return *shaper_; }

  static TextShaper* shaper_;
  static std::string error_;
};
TextShaper* TextShaperTest::shaper_ = nullptr;
std::string TextShaperTest::error_;

TEST_F(TextShaperTest, JoinsAndOrdersPersian) {
  // Without Vazirmatn fetched, Noto Sans Arabic alone has no Latin letters.
  const auto latin = Glyphs(shaper(), "abc", /*shape=*/false);
  // One zero among a, b and c is enough to leave out the two cases marked needsLatin.
  const bool hasLatin = std::count(latin.begin(), latin.end(), 0u) == 0;
  for (const ShapingCase& c : kShapingCases) {
    if (hasLatin || !c.needsLatin) ExpectShapes(shaper(), c);
  }
}

TEST_F(TextShaperTest, JoinedFormsDifferFromLettersShapedAlone) {
  std::vector<uint32_t> alone;
  for (const char* letter : {"م", "ا", "ل", "س"}) {  // visual order
    const auto g = Glyphs(shaper(), letter);
    ASSERT_EQ(g.size(), 1u);
    alone.push_back(g[0]);
  }
  const auto joined = Glyphs(shaper(), "سلام");
  EXPECT_NE(joined, alone);
  ASSERT_FALSE(joined.empty());
  // The lists may differ merely because lam and alef merged, four glyphs against three, so one
  // letter is checked by itself. In visual order the last glyph is the rightmost, which is the
  // first letter read.
  EXPECT_NE(joined.back(), alone.back()) << "س should take its initial form";
}

TEST_F(TextShaperTest, PreshapedTextKeepsStoredOrder) {
  // "بمانید" stored as presentation forms in visual order.
  const std::string stored = "ﺪﯿﻧﺎﻤﺑ";
  const auto glyphs = Glyphs(shaper(), stored, /*shape=*/false);
  const std::vector<std::string> codePoints = {"ﺪ", "ﯿ", "ﻧ", "ﺎ", "ﻤ", "ﺑ"};
  ASSERT_EQ(glyphs.size(), codePoints.size());
  // Each form is looked up alone and must sit at its stored index, which shows that nothing was
  // reordered, joined again or replaced.
  for (size_t i = 0; i < codePoints.size(); ++i) {
    EXPECT_EQ(glyphs[i], Glyphs(shaper(), codePoints[i], false)[0]) << "glyph " << i;
  }
  // Shaping the same string would treat it as logical order and mirror it.
  auto mirrored = Glyphs(shaper(), stored, /*shape=*/true);
  // Turning the result back must give the stored order exactly, so shaping changes only the
  // direction here and not the glyphs.
  std::reverse(mirrored.begin(), mirrored.end());
  EXPECT_EQ(mirrored, glyphs);
}

TEST_F(TextShaperTest, PreshapedTextSkipsInvisibleMarks) {
  const auto plain = Glyphs(shaper(), "ﺎﺑ", false);
  ASSERT_EQ(plain.size(), 2u);
  // The marks stand in the middle, at both ends, at the start and at the end, so trimming the
  // edges would not be enough.
  for (const char* marked : {"ﺎ\u200cﺑ", "\u200fﺎﺑ\u200e", "\ufeffﺎﺑ", "ﺎﺑ\n"}) {
    EXPECT_EQ(Glyphs(shaper(), marked, false), plain) << marked;
  }
}

TEST_F(TextShaperTest, TextWithoutGlyphsGivesEmptyBitmap) {
  for (bool shape : {true, false}) {
    for (const char* text : {"", "\n", "\n\n", "\u200c", "\r\n"}) {
      SCOPED_TRACE(::testing::Message() << "shape=" << shape << " text=" << text);
      TextStyle style;
      style.shape = shape;
      // A positive width turns wrapping on, so text with nothing to draw passes through line
      // breaking too.
      style.maxWidth = 50;
      const TextBitmap bm = shaper().Render(text, style);
      // Newlines alone add no height: even "\n\n" is 0 by 0 and not two blank lines.
      EXPECT_EQ(bm.width, 0);
      EXPECT_EQ(bm.height, 0);
      EXPECT_TRUE(bm.alpha.empty());
      EXPECT_EQ(shaper().MeasureWidth(text, style), 0.0f);
    }
  }
}

TEST_F(TextShaperTest, BitmapIsWellFormed) {
  struct Case {
    const char* text;
    TextStyle style;
  };
  TextStyle tiny;
  tiny.pixelSize = 0;  // clamped, not a crash
  TextStyle huge;
  // The shaper has to cap this, since a bitmap of that size could not be allocated.
  huge.pixelSize = 1e9f;
  huge.maxWidth = -5;  // no wrapping
  TextStyle zeroSpacing;
  // Both lines of its case fall on one baseline, and the bitmap must still have a height.
  zeroSpacing.lineSpacing = 0;
  TextStyle preshaped;
  preshaped.shape = false;
  const Case cases[] = {
      {"سلام", TextStyle{}},
      {"\xff\xfe\xc3", TextStyle{}},  // invalid UTF-8
      {"a", tiny},
      {"ب", huge},
      {"بپ\nتث", zeroSpacing},
      {"ﺪﯿﻧﺎﻤﺑ", preshaped},
      {"   ", TextStyle{}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const TextBitmap bm = shaper().Render(c.text, c.style);
    // Holds for the invalid bytes and the three spaces as well: unlike a lone newline, they take
    // up width.
    ASSERT_GT(bm.width, 0);
    ASSERT_GT(bm.height, 0);
    // One alpha value per pixel with no padding between rows, which InkColumns relies on when it
    // indexes by y * width + x.
    EXPECT_EQ(bm.alpha.size(), size_t(bm.width) * bm.height);
    EXPECT_GE(bm.baseline, 0);
    EXPECT_LE(bm.baseline, bm.height);
  }
}

// Texts no screen shows, as a server may send them: each is cut to a bounded bitmap (the first
// lines, from the side it starts on) instead of one sized to the whole text.
TEST_F(TextShaperTest, AHostileTextIsCutToABoundedBitmap) {
  auto repeat = [](const std::string& unit, size_t bytes) {
    std::string out;
    while (out.size() < bytes) out += unit;
    return out;
  };
  TextStyle line;
  line.pixelSize = 48;
  TextStyle wrapped = line;
  wrapped.maxWidth = 600;
  TextStyle largest = line;
  largest.pixelSize = 512;
  struct Case {
    const char* what;
    std::string text;
    TextStyle style;
  };
  const Case cases[] = {
      {"40 KB of combining marks on one letter", "ب" + repeat("\u064E", 40000), line},
      {"40 KB of marks, each letter with many", repeat("ب" + repeat("\u0651", 200), 40000), line},
      {"54 KB of words on one line", repeat("سلام دوست من ", 54000), line},
      {"54 KB of words wrapped", repeat("سلام دوست من ", 54000), wrapped},
      {"20000 lines", repeat("ب\n", 40000), line},
      {"long line at the largest size", repeat("ب", 4000), largest},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const TextBitmap bm = shaper().Render(c.text, c.style);
    EXPECT_TRUE(bm.cut);
    EXPECT_GT(bm.width, 0);
    EXPECT_LE(bm.width, kMaxTextBitmapSide);
    EXPECT_LE(bm.height, kMaxTextBitmapSide);
    EXPECT_LE(int64_t(bm.width) * bm.height, kMaxTextBitmapPixels);
    EXPECT_EQ(bm.alpha.size(), size_t(bm.width) * bm.height);
    // The start of the text is what stays: right to left, the ink reaches the right edge.
    EXPECT_GE(InkColumns(bm, 0, bm.height).second, bm.width - 64);
  }
  const TextBitmap plain = shaper().Render("سلام دوست من", line);
  EXPECT_FALSE(plain.cut);
  EXPECT_EQ(shaper().Render("ب" + repeat("\u064E", 2 * kMaxMarksInARow), line).width,
            shaper().Render("ب" + repeat("\u064E", kMaxMarksInARow), line).width);
}

TEST_F(TextShaperTest, InkSitsOnTheBaselineInsideTheBitmap) {
  TextStyle style;
  style.pixelSize = 40;
  const TextBitmap bm = shaper().Render("سلام", style);
  ASSERT_GT(bm.height, 0);
  // Most of the ink of Persian letters is above the baseline; the bitmap fits it snugly.
  const auto above = InkColumns(bm, 0, int(bm.baseline));
  // Also catches a blank range, for which InkColumns gives -1.
  EXPECT_GE(above.first, 0);
  EXPECT_LE(above.first, 3) << "leftmost ink should reach the left edge";
  EXPECT_GE(above.second, bm.width - 4) << "rightmost ink should reach the right edge";
  // The bitmap's width and the measured width are allowed to differ by a few pixels.
  EXPECT_NEAR(bm.width, shaper().MeasureWidth("سلام", style), 6);
}

TEST_F(TextShaperTest, WrapsAtSpacesIntoSeveralLines) {
  const std::string text =
      "امروز با هم الفبا را یاد می‌گیریم و بازی می‌کنیم";
  TextStyle oneLine;
  oneLine.pixelSize = 32;
  TextStyle wrapped = oneLine;
  wrapped.maxWidth = 200;
  const float fullWidth = shaper().MeasureWidth(text, oneLine);
  // Two lines of at most 200 hold 400, so text wider than that needs three or more. The height
  // check below rests on this.
  ASSERT_GT(fullWidth, 2 * wrapped.maxWidth);

  const float width = shaper().MeasureWidth(text, wrapped);
  EXPECT_LE(width, wrapped.maxWidth);
  EXPECT_GT(width, wrapped.maxWidth / 2) << "greedy wrapping should fill lines";
  const TextBitmap single = shaper().Render(text, oneLine);
  const TextBitmap several = shaper().Render(text, wrapped);
  const float lineAdvance = wrapped.pixelSize * wrapped.lineSpacing;
  // Three lines put two line advances between the first baseline and the last; the 2 taken off
  // leaves room for rounding.
  EXPECT_GE(several.height, single.height + 2 * lineAdvance - 2) << "at least three lines";
  EXPECT_LE(several.width, wrapped.maxWidth + 8);
}

TEST_F(TextShaperTest, WordWiderThanTheLineOverflowsOnItsOwnLine) {
  TextStyle style;
  style.maxWidth = 10;
  const float word = shaper().MeasureWidth("الفبا", style);
  EXPECT_GT(word, style.maxWidth);
  TextStyle free = style;
  free.maxWidth = 0;
  // The same height as without a limit shows that the word was neither split nor pushed below an
  // empty line.
  EXPECT_EQ(shaper().Render("الفبا", style).height, shaper().Render("الفبا", free).height);
  // Two such words: one each, so the width is the wider word's.
  EXPECT_EQ(shaper().MeasureWidth("الفبا الفبا", style), word);
}

// Lines are drawn 2 em apart so each line's rows can be told apart.
class LineLayoutTest : public TextShaperTest {
 protected:
  // At 32 pixels and a spacing of 2, baselines are 64 rows apart.
  LineLayoutTest() {
    style_.pixelSize = 32;
    style_.lineSpacing = 2;
  }
  std::pair<int, int> LineInk(const TextBitmap& bm, int line) const {
    // Looks from 32 rows above the line's baseline to 16 below it. The next line's window starts
    // 32 below, so 16 rows lie between the two and no row is counted for both.
    const int base = int(bm.baseline + line * style_.pixelSize * style_.lineSpacing);
    return InkColumns(bm, base - int(style_.pixelSize), base + int(style_.pixelSize * 0.5f));
  }
  TextStyle style_;
};

TEST_F(LineLayoutTest, AlignsEachLineWithinTheWidest) {
  struct Case {
    TextStyle::Align align;
    const char* name;
  };
  for (const Case c :
       {Case{TextStyle::Align::Left, "left"}, Case{TextStyle::Align::Center, "center"},
        Case{TextStyle::Align::Right, "right"}}) {
    SCOPED_TRACE(c.name);
    style_.align = c.align;
    // The second line is a single letter, far narrower than the first, so its place shows the
    // alignment and thirds of the width are enough to tell.
    const TextBitmap bm = shaper().Render("سلام بچه‌ها\nب", style_);
    const auto [lo, hi] = LineInk(bm, 1);
    // Needed before the switch: a blank line gives -1 for both ends, which would pass the
    // left-aligned check.
    ASSERT_GE(lo, 0) << "second line has no ink";
    const int mid = (lo + hi) / 2;
    switch (c.align) {
      case TextStyle::Align::Left:
        EXPECT_LT(hi, bm.width / 3);
        break;
      case TextStyle::Align::Right:
        EXPECT_GT(lo, 2 * bm.width / 3);
        break;
      case TextStyle::Align::Center:
        EXPECT_NEAR(mid, bm.width / 2, bm.width / 10);
        break;
    }
  }
}

TEST_F(LineLayoutTest, PreshapedRightToLeftTextWrapsFromTheRight) {
  // Stored visual order: the first words read are at the right end, so they belong on top.
  // Words, left to right: a long one, then two short ones that fit together.
  const std::string longWord = "ﻢﯾﺮﯿﮔﯽﻣدﺎﯾ", shortWords = "ﺎﺑ ﺎﺑ";
  style_.shape = false;
  // With lines starting at the left edge, a line's right end tells its length.
  style_.align = TextStyle::Align::Left;
  const float longWidth = shaper().MeasureWidth(longWord, style_);
  const float shortWidth = shaper().MeasureWidth(shortWords, style_);
  // Keeps the two lines different enough in length for the comparison of their right ends to mean
  // something.
  ASSERT_GT(longWidth, shortWidth * 1.5f);
  // Just wide enough for the long word alone, and so for the two short ones together, but not for
  // all three.
  style_.maxWidth = longWidth + 1;
  const TextBitmap bm = shaper().Render(longWord + " " + shortWords, style_);
  const auto top = LineInk(bm, 0), bottom = LineInk(bm, 1);
  ASSERT_GE(top.first, 0);
  ASSERT_GE(bottom.first, 0);
  EXPECT_LT(top.second, bottom.second) << "the short words should be on top";
  // The top line is as wide as both short words, so they stayed together and did not take a line
  // each.
  EXPECT_NEAR(top.second - top.first, shortWidth, 6);
}

TEST_F(LineLayoutTest, PreshapedLeftToRightTextWrapsFromTheLeft) {
  style_.shape = false;
  style_.align = TextStyle::Align::Left;
  const float longWidth = shaper().MeasureWidth("mmmmmmmm", style_);
  // Room for the long word but not for another after it, so the break must fall right behind it.
  style_.maxWidth = longWidth + 1;
  const TextBitmap bm = shaper().Render("mmmmmmmm ii ii", style_);
  const auto top = LineInk(bm, 0), bottom = LineInk(bm, 1);
  ASSERT_GE(bottom.first, 0);
  // A blank top line fails here too, as its right end would be -1.
  EXPECT_GT(top.second, bottom.second) << "the long word comes first and stays on top";
}

TEST_F(TextShaperTest, BoldDrawsHeavierStrokes) {
  TextStyle regular, bold;
  bold.bold = true;
  // Asks for more than a tenth extra ink. Multiplying before dividing keeps the integer arithmetic
  // from rounding the factor 11 / 10 down to 1.
  EXPECT_GT(Coverage(shaper().Render("سلام بچه‌ها", bold)),
            Coverage(shaper().Render("سلام بچه‌ها", regular)) * 11 / 10);
}

TEST_F(TextShaperTest, WidthScalesWithPixelSize) {
  TextStyle small, large;
  small.pixelSize = 24;
  large.pixelSize = 48;
  const float a = shaper().MeasureWidth("سلام بچه‌ها", small);
  const float b = shaper().MeasureWidth("سلام بچه‌ها", large);
  EXPECT_GT(a, 0);
  // Twice the size must give twice the width, give or take 2 pixels.
  EXPECT_NEAR(b, 2 * a, 2);
}

TEST_F(TextShaperTest, ConcurrentCallersGetTheSameBitmaps) {
  // A fresh shaper, so both threads fill its caches at the same time.
  std::string error;
  auto fresh = TextShaper::Create(kContent / "fonts.json", kContent, &error);
  ASSERT_NE(fresh, nullptr) << error;
  const std::vector<std::string> texts = {"سلام", "الفبا", "بچه‌ها", "abc ۱۲۳"};
  auto renderAll = [&](TextShaper* shaper, std::vector<TextBitmap>* out) {
    // Ten sizes of four texts make 40 bitmaps, in the same order on every call, so equal indexes
    // can be compared later.
    for (int size = 20; size < 30; ++size) {
      TextStyle style;
      style.pixelSize = float(size);
      for (const auto& t : texts) out->push_back(shaper->Render(t, style));
    }
  };
  std::vector<TextBitmap> reference, a, b;
  // Made on one thread by the suite's shaper, as the result both threads must match.
  renderAll(&shaper(), &reference);
  // The threads share only the shaper and the list of texts; each fills a vector of its own. Those
  // vectors are passed by pointer and may be read only after both joins.
  std::thread ta(renderAll, fresh.get(), &a), tb(renderAll, fresh.get(), &b);
  ta.join();
  tb.join();
  // Sizes are asserted before the loop because it indexes all three vectors by the reference's
  // length.
  ASSERT_EQ(a.size(), reference.size());
  ASSERT_EQ(b.size(), reference.size());
  for (size_t i = 0; i < reference.size(); ++i) {
    EXPECT_EQ(a[i].alpha, reference[i].alpha) << i;
    EXPECT_EQ(b[i].alpha, reference[i].alpha) << i;
  }
}

// Each font the game lists must shape Persian on its own, since any of them may end up primary.
TEST(TextShaperFonts, EachListedFontShapesPersian) {
  std::ifstream in(kContent / "fonts.json");
  ASSERT_TRUE(in) << "fonts.json is missing";
  const auto manifest = nlohmann::json::parse(in);
  ScratchDir dir;
  int tried = 0;
  for (const auto& font : manifest.at("fonts")) {
    for (const char* face : {"regular", "bold"}) {
      if (!font.contains(face)) continue;
      fs::path file = font.at(face).get<std::string>();
      // Made a full path here, as the manifest written below sits in a scratch folder.
      if (file.is_relative()) file = kContent / file;
      if (!fs::exists(file)) {  // Vazirmatn comes from scripts/fetch_fonts
        if (test_support::FontsRequired()) ADD_FAILURE() << file << " is missing";
        continue;
      }
      SCOPED_TRACE(file.string());
      std::string error;
      // The manifest holds this one file, so no fallback can hide a letter it lacks. A bold file
      // is listed as "regular" too, and so is tested by itself.
      auto shaper = TextShaper::Create(dir.Manifest({file.string()}), kContent, &error);
      ASSERT_NE(shaper, nullptr) << error;
      ++tried;
      for (const ShapingCase& c : kShapingCases) {
        if (!c.needsLatin) ExpectShapes(*shaper, c);
      }
    }
  }
  // Without this the test would pass having checked no font at all.
  if (tried == 0) ALEFBA_SKIP_WITHOUT_FONTS("no listed font is installed");
}

TEST(TextShaperFonts, FallbackFontDrawsWhatThePrimaryLacks) {
  const fs::path latinOnly = kNoto / "NotoSans-Regular.ttf";
  const fs::path arabic = kNoto / "NotoSansArabic-Regular.ttf";
  if (!fs::exists(latinOnly) || !fs::exists(arabic))
    ALEFBA_SKIP_WITHOUT_FONTS("Noto fonts not installed");
  ScratchDir dir;
  std::string error;
  auto arabicOnly = TextShaper::Create(dir.Manifest({arabic.string()}), kContent, &error);
  ASSERT_NE(arabicOnly, nullptr) << error;
  auto both =
      TextShaper::Create(dir.Manifest({latinOnly.string(), arabic.string()}), kContent, &error);
  ASSERT_NE(both, nullptr) << error;
  // Names come back in manifest order, which makes the Latin font the primary and the Arabic one
  // the fallback.
  ASSERT_EQ(both->FontNames(),
            (std::vector<std::string>{"NotoSans-Regular", "NotoSansArabic-Regular"}));

  // Joining survives the switch to the fallback font.
  EXPECT_EQ(Glyphs(*both, "سلام"), Glyphs(*arabicOnly, "سلام"));
  // Glyph ids belong to a font, so the same ids with and without the Latin font in front show that
  // the fallback shaped the whole word.
  EXPECT_EQ(Glyphs(*both, "ﺪﯿﻧﺎﻤﺑ", false), Glyphs(*arabicOnly, "ﺪﯿﻧﺎﻤﺑ", false));
  // Latin from the primary, Persian from the fallback, in one line: nothing is left undrawn.
  const auto mixed = Glyphs(*both, "Ali علی");
  // Three Latin letters, a space and three Persian letters, none of them merged.
  EXPECT_EQ(mixed.size(), 7u);
  EXPECT_EQ(std::count(mixed.begin(), mixed.end(), 0u), 0);
  const auto latinInArabicFont = Glyphs(*arabicOnly, "Ali");
  EXPECT_EQ(std::count(latinInArabicFont.begin(), latinInArabicFont.end(), 0u), 3)
      << "the Arabic font really has no Latin, so the primary must have drawn it";
}

TEST(TextShaperCreate, MissingManifestExplainsItself) {
  std::string error;
  const fs::path missing = "/nonexistent/alefba/fonts.json";
  EXPECT_EQ(TextShaper::Create(missing, kContent, &error), nullptr);
  EXPECT_NE(error.find(missing.string()), std::string::npos) << error;
  EXPECT_NE(error.find("missing"), std::string::npos) << error;
  EXPECT_EQ(TextShaper::Create(missing, kContent, nullptr), nullptr)
      << "null error pointer is fine";
}

TEST(TextShaperCreate, BadManifestsAreRejectedWithTheReason) {
  struct Case {
    const char* manifest;
    const char* errorMentions;
  };
  // The last two entries are relative paths, looked up in the content folder passed to Create and
  // not in the scratch folder. The Nameless case shows that an entry without a file is reported by
  // its name.
  const Case cases[] = {
      {"{\"fonts\": [", "not valid JSON"},
      {"{\"typefaces\": []}", "no \"fonts\" list"},
      {"[1, 2]", "no \"fonts\" list"},
      {"{\"fonts\": []}", "empty"},
      {"{\"fonts\": [{\"name\": \"Ghost\", \"regular\": \"/nonexistent/ghost.ttf\"}]}",
       "/nonexistent/ghost.ttf"},
      {"{\"fonts\": [{\"name\": \"Nameless\"}, 7]}", "Nameless names no regular file"},
      // A file that exists but is no font, and a folder.
      {"{\"fonts\": [{\"regular\": \"fonts.json\"}]}", "not a font"},
      {"{\"fonts\": [{\"regular\": \"scenes\"}]}", "scenes: cannot open"},
  };
  ScratchDir dir;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.manifest);
    std::string error;
    // Each round overwrites the same fonts.json, so the shaper must be created right after its own
    // manifest is written.
    EXPECT_EQ(TextShaper::Create(dir.Write("fonts.json", c.manifest), kContent, &error), nullptr);
    EXPECT_NE(error.find(c.errorMentions), std::string::npos) << error;
  }
}

TEST(TextShaperCreate, FirstFontThatLoadsIsPrimary) {
  const fs::path arabic = kNoto / "NotoSansArabic-Regular.ttf";
  if (!fs::exists(arabic)) ALEFBA_SKIP_WITHOUT_FONTS("Noto Sans Arabic not installed");
  ScratchDir dir;
  std::string error;
  // The first entry does not exist. It is passed over because a later one loads; only a manifest
  // where nothing loads gives null.
  auto shaper = TextShaper::Create(dir.Manifest({"/nonexistent/first.ttf", arabic.string()}),
                                   kContent, &error);
  ASSERT_NE(shaper, nullptr) << error;
  // Just the font that loaded is listed, which leaves it in first place.
  EXPECT_EQ(shaper->FontNames(), std::vector<std::string>{"NotoSansArabic-Regular"});
}

TEST(TextShaperCreate, RelativePathsResolveAgainstTheContentFolder) {
  const fs::path arabic = kNoto / "NotoSansArabic-Regular.ttf";
  if (!fs::exists(arabic)) ALEFBA_SKIP_WITHOUT_FONTS("Noto Sans Arabic not installed");
  ScratchDir dir;
  fs::create_directories(dir.path() / "root/fonts");
  fs::copy_file(arabic, dir.path() / "root/fonts/a.ttf");
  // The manifest lies in the scratch folder itself while the font is under root/fonts, so the two
  // calls below differ only in the content folder they pass.
  const fs::path manifest = dir.Manifest({"fonts/a.ttf"});
  std::string error;
  // Finds root/fonts/a.ttf although the manifest is one folder up, so the manifest's own place is
  // not what counts.
  EXPECT_NE(TextShaper::Create(manifest, dir.path() / "root", &error), nullptr) << error;
  EXPECT_EQ(TextShaper::Create(manifest, dir.path(), &error), nullptr);
  // The message must give the full path that was tried, not the relative one from the manifest.
  EXPECT_NE(error.find((dir.path() / "fonts/a.ttf").string()), std::string::npos) << error;
}

}  // namespace
}  // namespace alefba
