// Text to coverage bitmaps, with Persian shaping: FriBidi orders the runs, HarfBuzz joins the
// letters, FreeType draws the glyphs. World texts and UI texts both draw through this.
//
// NOTE: Two kinds of text reach us. Live text is logical Unicode and is shaped. Many stored texts
// are already shaped (Arabic presentation forms in visual order); those set `shape = false` and
// are drawn glyph for glyph, left to right, exactly as stored.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace alefba {

// The largest em size a text is rasterised at; a larger text is drawn from this size, scaled.
inline constexpr float kMaxTextPixelSize = 512;

struct TextStyle {
  float pixelSize = 32;  // em size in pixels; rounded to whole pixels, clamped to 1..512
  bool bold = false;     // the font's bold file; the regular one when it has none
  // false: pre-shaped text; code points are drawn as they stand in visual (left-to-right)
  // order, with no bidi and no joining.
  bool shape = true;
  // 0: no wrapping; else lines wrap at spaces to this width in pixels. A word wider than this
  // gets a line of its own and overflows it.
  float maxWidth = 0;
  enum class Align { Left, Center, Right } align = Align::Center;  // within the widest line
  float lineSpacing = 1.2f;  // baseline to baseline, in multiples of pixelSize
};

struct TextBitmap {
  int width = 0, height = 0;
  std::vector<uint8_t> alpha;  // coverage 0..255, row-major, width * height bytes
  float baseline = 0;          // row of the first line's baseline, from the top
  bool cut = false;            // the text went past the bounds below and was cut to them
};

// What one text may cost, whatever it holds: its code points (the rest is not laid out), the
// combining marks in a row on one letter (as Unicode's stream-safe form), and its bitmap's sides
// and pixels (the first lines are kept, from the side the text starts on).
inline constexpr size_t kMaxTextCodePoints = 8192;
inline constexpr size_t kMaxMarksInARow = 30;
inline constexpr int kMaxTextBitmapSide = 8192;
inline constexpr int64_t kMaxTextBitmapPixels = int64_t{8} << 20;

// Holds the fonts of a fonts manifest and draws text with them.
//
// NOTE: Every public call locks one mutex, so a loader thread and the main thread may share an
// instance; they just take turns.
class TextShaper {
 public:
  // Loads the fonts listed in `fontsManifest` (paths relative to `baseDir`, the content folder,
  // when not absolute).
  // The first that loads is primary; later ones are fallbacks for glyphs the primary lacks.
  // Returns nullptr and sets *error if none loads.
  static std::unique_ptr<TextShaper> Create(const std::filesystem::path& fontsManifest,
                                            const std::filesystem::path& baseDir,
                                            std::string* error);
  ~TextShaper();
  TextShaper(const TextShaper&) = delete;
  TextShaper& operator=(const TextShaper&) = delete;

  // A 0x0 bitmap when the text draws no glyph at all.
  TextBitmap Render(std::string_view utf8, const TextStyle& style);
  // For tests: the glyph ids of one shaped line in visual order (left to right). The whole text
  // is taken as one line and maxWidth is ignored. An id belongs to whichever font draws it.
  std::vector<uint32_t> ShapeGlyphs(std::string_view utf8, const TextStyle& style);
  // Width in pixels of the widest line after wrapping.
  float MeasureWidth(std::string_view utf8, const TextStyle& style);
  // Names of the fonts that loaded, primary first.
  std::vector<std::string> FontNames() const;

 private:
  struct Impl;
  TextShaper();
  std::unique_ptr<Impl> impl_;
  mutable std::mutex mutex_;
};

}  // namespace alefba
