// Text layout in three steps: FriBidi splits each line into runs by embedding level and orders
// them; HarfBuzz shapes each run (joining, ligatures, marks); FreeType rasterises the glyphs into
// one coverage bitmap. Positions stay in 26.6 fixed point until the glyphs are placed.
#include "engine/text/text_shaper.h"

#include <fribidi.h>
#include <ft2build.h>
#include <hb-ot.h>
#include <hb.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <unordered_map>
#include <utility>
#include FT_FREETYPE_H
#include FT_OUTLINE_H
#include FT_SIZES_H

namespace alefba {
namespace {

// Glyphs are rasterised at quarter-pixel horizontal offsets so joined letters meet cleanly.
constexpr int kSubpixelSteps = 4;
// Sizes in use at once before the caches are dropped; UI uses a handful.
constexpr size_t kMaxSizedFonts = 24;

std::vector<uint32_t> DecodeUtf8(std::string_view s) {
  std::vector<uint32_t> out;
  out.reserve(s.size());
  size_t i = 0;
  while (i < s.size()) {
    const auto b = static_cast<unsigned char>(s[i]);
    int extra = b < 0x80             ? 0
                : (b & 0xE0) == 0xC0 ? 1
                : (b & 0xF0) == 0xE0 ? 2
                : (b & 0xF8) == 0xF0 ? 3
                                     : -1;
    uint32_t c = extra == 0 ? b : extra == 1 ? (b & 0x1F) : extra == 2 ? (b & 0x0F) : (b & 0x07);
    bool ok = extra >= 0 && i + extra < s.size();
    for (int k = 1; ok && k <= extra; ++k) {
      const auto cont = static_cast<unsigned char>(s[i + k]);
      if ((cont & 0xC0) != 0x80) {
        ok = false;
        break;
      }
      c = (c << 6) | (cont & 0x3F);
    }
    static constexpr uint32_t kMinForLength[] = {0, 0x80, 0x800, 0x10000};
    if (ok && (c < kMinForLength[extra] || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF))) {
      ok = false;
    }
    if (ok) {
      out.push_back(c);
      i += extra + 1;
    } else {
      out.push_back(0xFFFD);
      ++i;  // resynchronise on the next byte
    }
  }
  return out;
}

bool IsStrongRtl(uint32_t c) {
  const FriBidiCharType t = fribidi_get_bidi_type(c);
  return t == FRIBIDI_TYPE_RTL || t == FRIBIDI_TYPE_AL;
}

// Code points that draw nothing in stored text: controls, bidi marks, joiners, BOM.
bool IsInvisible(uint32_t c) {
  return c < 0x20 || (c >= 0x7F && c < 0xA0) || c == 0xAD || (c >= 0x200B && c <= 0x200F) ||
         (c >= 0x202A && c <= 0x202E) || (c >= 0x2060 && c <= 0x2069) || c == 0xFEFF;
}

bool IsParagraphBreak(uint32_t c) { return c == '\n' || c == 0x2028 || c == 0x2029; }

int64_t FloorDiv(int64_t a, int64_t b) { return a >= 0 ? a / b : -((-a + b - 1) / b); }

struct FontFile {
  std::filesystem::path path;
  std::vector<unsigned char> bytes;  // FreeType and HarfBuzz both read this memory
  FT_Face ft = nullptr;
  hb_face_t* hb = nullptr;
};

struct Family {
  std::string name;
  FontFile* regular = nullptr;
  FontFile* bold = nullptr;  // nullptr: the regular file stands in
};

struct GlyphImage {
  int left = 0, top = 0, width = 0, height = 0;  // top: rows above the baseline
  std::vector<uint8_t> pixels;
};

// One font file at one pixel size.
struct SizedFont {
  FT_Size ftSize = nullptr;
  hb_font_t* hb = nullptr;
  std::unordered_map<uint64_t, GlyphImage> glyphs;  // key: glyph id * steps + subpixel step
};

// Positions in 26.6 pixels; dy points up as in HarfBuzz.
struct Glyph {
  size_t font = 0;
  uint32_t id = 0;
  int32_t advance = 0, dx = 0, dy = 0;
};

struct Line {
  std::vector<Glyph> glyphs;
  int64_t width = 0;  // 26.6
};

// What one call draws with.
struct Pass {
  int size = 32 * 64;  // 26.6 pixels, whole pixels only (see Sized)
  bool bold = false;
  bool shape = true;
  bool rtlBase = false;
};

// Any strong right-to-left letter makes the paragraph right to left, even when Latin comes first:
// a Persian sentence that starts with a name still reads from the right.
Pass MakePass(const TextStyle& style, const std::vector<uint32_t>& text) {
  Pass pass;
  const float px =
      std::isfinite(style.pixelSize) ? std::clamp(style.pixelSize, 1.0f, kMaxTextPixelSize) : 32;
  pass.size = static_cast<int>(std::lround(px)) * 64;
  pass.bold = style.bold;
  pass.shape = style.shape;
  pass.rtlBase = style.shape && std::any_of(text.begin(), text.end(), IsStrongRtl);
  return pass;
}

struct Span {
  size_t begin, end;
};

}  // namespace

struct TextShaper::Impl {
  FT_Library library = nullptr;
  hb_language_t persian = hb_language_from_string("fa", -1);
  std::vector<std::unique_ptr<FontFile>> files;
  std::vector<Family> families;
  std::map<std::pair<const FontFile*, int>, SizedFont> sized;

  ~Impl() {
    DropSizes();
    for (auto& f : files) {
      hb_face_destroy(f->hb);
      FT_Done_Face(f->ft);
    }
    if (library) FT_Done_FreeType(library);
  }

  void DropSizes() {
    for (auto& [key, s] : sized) {
      hb_font_destroy(s.hb);
      FT_Done_Size(s.ftSize);
    }
    sized.clear();
  }

  // Called only at the start of a public call, so references into `sized` stay valid within it.
  void TrimCache() {
    if (sized.size() > kMaxSizedFonts) DropSizes();
  }

  FontFile* LoadFile(const std::filesystem::path& path, std::string* why) {
    std::error_code ec;
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    if (!std::filesystem::is_regular_file(path, ec) || !in || in.tellg() < 0) {
      *why = path.string() + ": cannot open";
      return nullptr;
    }
    auto file = std::make_unique<FontFile>();
    file->path = path;
    file->bytes.resize(static_cast<size_t>(in.tellg()));
    in.seekg(0);
    if (!in.read(reinterpret_cast<char*>(file->bytes.data()),
                 std::streamsize(file->bytes.size()))) {
      *why = path.string() + ": cannot read";
      return nullptr;
    }
    if (FT_New_Memory_Face(library, file->bytes.data(), static_cast<FT_Long>(file->bytes.size()), 0,
                           &file->ft) != 0) {
      *why = path.string() + ": not a font FreeType can read";
      return nullptr;
    }
    if (!FT_IS_SCALABLE(file->ft) || !file->ft->charmap) {
      FT_Done_Face(file->ft);
      *why = path.string() + ": not a scalable Unicode font";
      return nullptr;
    }
    hb_blob_t* blob = hb_blob_create(reinterpret_cast<const char*>(file->bytes.data()),
                                     static_cast<unsigned>(file->bytes.size()),
                                     HB_MEMORY_MODE_READONLY, nullptr, nullptr);
    file->hb = hb_face_create(blob, 0);
    hb_blob_destroy(blob);
    files.push_back(std::move(file));
    return files.back().get();
  }

  SizedFont& Sized(size_t font, const Pass& pass) {
    const Family& fam = families[font];
    FontFile* file = pass.bold && fam.bold ? fam.bold : fam.regular;
    auto [it, inserted] = sized.try_emplace({file, pass.size});
    SizedFont& s = it->second;
    if (inserted) {
      // NOTE: Whole-pixel sizes only: TrueType fonts flagged for integer ppem would otherwise
      // be scaled differently by FreeType than by HarfBuzz.
      FT_New_Size(file->ft, &s.ftSize);
      FT_Activate_Size(s.ftSize);
      FT_Set_Char_Size(file->ft, 0, pass.size, 72, 72);
      s.hb = hb_font_create(file->hb);
      hb_ot_font_set_funcs(s.hb);
      hb_font_set_scale(s.hb, pass.size, pass.size);
    }
    return s;
  }

  // Shapes text[start, start + len) as one direction, appending glyphs in visual order. Clusters
  // this font cannot draw are shaped again with the next font, keeping the surrounding text as
  // context so joining still works across the switch.
  void ShapeRun(const uint32_t* text, size_t textLen, size_t start, size_t len, bool rtl,
                size_t font, const Pass& pass, std::vector<Glyph>* out) {
    SizedFont& sf = Sized(font, pass);
    hb_buffer_t* buf = hb_buffer_create();
    hb_buffer_add_utf32(buf, text, static_cast<int>(textLen), static_cast<unsigned>(start),
                        static_cast<int>(len));
    hb_buffer_set_direction(buf, rtl ? HB_DIRECTION_RTL : HB_DIRECTION_LTR);
    hb_buffer_set_language(buf, persian);
    hb_buffer_guess_segment_properties(buf);
    hb_buffer_set_flags(buf, HB_BUFFER_FLAG_REMOVE_DEFAULT_IGNORABLES);
    hb_shape(sf.hb, buf, nullptr, 0);

    unsigned count = 0;
    const hb_glyph_info_t* info = hb_buffer_get_glyph_infos(buf, &count);
    const hb_glyph_position_t* pos = hb_buffer_get_glyph_positions(buf, &count);
    const bool lastFont = font + 1 == families.size();

    std::vector<uint32_t> starts;
    for (unsigned i = 0; i < count; ++i) starts.push_back(info[i].cluster);
    std::sort(starts.begin(), starts.end());
    starts.erase(std::unique(starts.begin(), starts.end()), starts.end());
    auto clusterEnd = [&](uint32_t c) -> size_t {
      auto it = std::upper_bound(starts.begin(), starts.end(), c);
      return it == starts.end() ? start + len : *it;
    };
    // Glyphs of one cluster are adjacent; returns the end of the cluster at i and whether any of
    // its glyphs is missing from this font.
    auto clusterAt = [&](unsigned i, bool* missing) {
      unsigned j = i;
      *missing = false;
      while (j < count && info[j].cluster == info[i].cluster) *missing |= info[j++].codepoint == 0;
      return j;
    };

    unsigned i = 0;
    while (i < count) {
      bool missing = false;
      unsigned j = clusterAt(i, &missing);
      if (!missing || lastFont) {
        for (; i < j; ++i) {
          out->push_back(
              {font, info[i].codepoint, pos[i].x_advance, pos[i].x_offset, pos[i].y_offset});
        }
        continue;
      }
      uint32_t lo = info[i].cluster, hi = info[i].cluster;
      while (j < count) {
        bool next = false;
        unsigned k = clusterAt(j, &next);
        if (!next) break;
        lo = std::min(lo, info[j].cluster);
        hi = std::max(hi, info[j].cluster);
        j = k;
      }
      ShapeRun(text, textLen, lo, clusterEnd(hi) - lo, rtl, font + 1, pass, out);
      i = j;
    }
    hb_buffer_destroy(buf);
  }

  Line ShapeLine(const uint32_t* text, size_t n, const Pass& pass) {
    Line line;
    if (n == 0) return line;
    std::vector<FriBidiCharType> types(n);
    std::vector<FriBidiBracketType> brackets(n);
    std::vector<FriBidiLevel> levels(n);
    fribidi_get_bidi_types(text, static_cast<FriBidiStrIndex>(n), types.data());
    fribidi_get_bracket_types(text, static_cast<FriBidiStrIndex>(n), types.data(), brackets.data());
    // Each line is its own paragraph, so FriBidi's paragraph-end handling also settles the
    // trailing white space of wrapped lines (rule L1).
    FriBidiParType base = pass.rtlBase ? FRIBIDI_PAR_RTL : FRIBIDI_PAR_LTR;
    const FriBidiLevel baseLevel = pass.rtlBase ? 1 : 0;
    if (fribidi_get_par_embedding_levels_ex(types.data(), brackets.data(),
                                            static_cast<FriBidiStrIndex>(n), &base,
                                            levels.data()) == 0) {
      std::fill(levels.begin(), levels.end(), baseLevel);
    }

    struct Run {
      size_t start, len;
      FriBidiLevel level;
    };
    std::vector<Run> runs;
    for (size_t i = 0; i < n; ++i) {
      if (runs.empty() || runs.back().level != levels[i]) {
        runs.push_back({i, 0, levels[i]});
      }
      ++runs.back().len;
    }
    // Rule L2 on whole runs: from the highest level down to the lowest odd one, reverse every
    // stretch of runs at that level or above.
    int maxLevel = 0, minOdd = 1000;
    for (const Run& r : runs) {
      maxLevel = std::max(maxLevel, int{r.level});
      if (r.level & 1) minOdd = std::min(minOdd, int{r.level});
    }
    for (int lvl = maxLevel; lvl >= minOdd && lvl > 0; --lvl) {
      for (size_t i = 0; i < runs.size();) {
        if (runs[i].level < lvl) {
          ++i;
          continue;
        }
        size_t j = i;
        while (j < runs.size() && runs[j].level >= lvl) ++j;
        std::reverse(runs.begin() + i, runs.begin() + j);
        i = j;
      }
    }
    for (const Run& r : runs) ShapeRun(text, n, r.start, r.len, r.level & 1, 0, pass, &line.glyphs);
    for (const Glyph& g : line.glyphs) line.width += g.advance;
    return line;
  }

  // Stored text: one glyph per code point from the first font that has it, no reordering.
  Line PreshapedLine(const uint32_t* text, size_t n, const Pass& pass) {
    Line line;
    for (size_t i = 0; i < n; ++i) {
      if (IsInvisible(text[i])) continue;
      Glyph g;
      for (size_t f = 0; f < families.size(); ++f) {
        hb_codepoint_t id = 0;
        if (hb_font_get_nominal_glyph(Sized(f, pass).hb, text[i], &id)) {
          g.font = f;
          g.id = id;
          break;
        }
      }
      g.advance = hb_font_get_glyph_h_advance(Sized(g.font, pass).hb, g.id);
      line.glyphs.push_back(g);
      line.width += g.advance;
    }
    return line;
  }

  Line LayoutLine(const uint32_t* text, size_t n, const Pass& pass) {
    return pass.shape ? ShapeLine(text, n, pass) : PreshapedLine(text, n, pass);
  }

  // Greedy word wrap at spaces. Pre-shaped right-to-left text is stored in visual order, so its
  // first line is the rightmost stretch: it is filled from the end of the string.
  std::vector<Span> Wrap(const uint32_t* text, size_t n, int64_t limit, bool fromEnd,
                         const Pass& pass) {
    std::vector<Span> words;
    for (size_t i = 0; i < n;) {
      if (text[i] == ' ') {
        ++i;
        continue;
      }
      size_t j = i;
      while (j < n && text[j] != ' ') ++j;
      words.push_back({i, j});
      i = j;
    }
    if (words.size() <= 1) return {{0, n}};
    const size_t last = words.size() - 1;
    // The first line keeps leading spaces and the last keeps trailing ones; breaks drop them.
    auto begin = [&](size_t w) { return w == 0 ? 0 : words[w].begin; };
    auto end = [&](size_t w) { return w == last ? n : words[w].end; };
    auto fits = [&](size_t a, size_t b) {
      return LayoutLine(text + a, b - a, pass).width <= limit;
    };
    std::vector<Span> lines;
    if (!fromEnd) {
      for (size_t i = 0; i <= last;) {
        size_t j = i;
        while (j < last && fits(begin(i), end(j + 1))) ++j;
        lines.push_back({begin(i), end(j)});
        i = j + 1;
      }
    } else {
      for (size_t j = last + 1; j-- > 0;) {
        size_t i = j;
        while (i > 0 && fits(begin(i - 1), end(j))) --i;
        lines.push_back({begin(i), end(j)});
        j = i;
      }
    }
    return lines;
  }

  std::vector<Line> Layout(std::string_view utf8, const TextStyle& style, Pass* pass,
                           bool* cut = nullptr) {
    std::vector<uint32_t> text = DecodeUtf8(utf8);
    std::erase(text, uint32_t{'\r'});
    if (Bound(text) && cut) *cut = true;
    *pass = MakePass(style, text);
    const bool anyRtl = std::any_of(text.begin(), text.end(), IsStrongRtl);
    const bool wrap = std::isfinite(style.maxWidth) && style.maxWidth > 0;
    const auto limit = static_cast<int64_t>(std::min(style.maxWidth, 1e6f) * 64);

    std::vector<Line> lines;
    size_t p = 0;
    while (p <= text.size()) {
      size_t q = p;
      while (q < text.size() && !IsParagraphBreak(text[q])) ++q;
      const uint32_t* para = text.data() + p;
      const size_t n = q - p;
      std::vector<Span> spans =
          wrap ? Wrap(para, n, limit, !pass->shape && anyRtl, *pass) : std::vector<Span>{{0, n}};
      for (const Span& s : spans)
        lines.push_back(LayoutLine(para + s.begin, s.end - s.begin, *pass));
      p = q + 1;
    }
    return lines;
  }

  const GlyphImage& Image(size_t font, const Pass& pass, uint32_t id, int step) {
    SizedFont& sf = Sized(font, pass);
    const uint64_t key = uint64_t{id} * kSubpixelSteps + step;
    auto [it, inserted] = sf.glyphs.try_emplace(key);
    GlyphImage& img = it->second;
    if (!inserted) return img;
    const Family& fam = families[font];
    FT_Face face = (pass.bold && fam.bold ? fam.bold : fam.regular)->ft;
    FT_Activate_Size(sf.ftSize);
    // Unhinted, so the outlines match HarfBuzz's unhinted advances.
    if (FT_Load_Glyph(face, id, FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP) != 0) return img;
    FT_GlyphSlot slot = face->glyph;
    if (slot->format == FT_GLYPH_FORMAT_OUTLINE) {
      FT_Outline_Translate(&slot->outline, step * 64 / kSubpixelSteps, 0);
    }
    if (FT_Render_Glyph(slot, FT_RENDER_MODE_NORMAL) != 0) return img;
    const FT_Bitmap& bm = slot->bitmap;
    if (bm.pixel_mode != FT_PIXEL_MODE_GRAY || bm.width == 0 || bm.rows == 0) return img;
    img.left = slot->bitmap_left;
    img.top = slot->bitmap_top;
    img.width = static_cast<int>(bm.width);
    img.height = static_cast<int>(bm.rows);
    img.pixels.resize(size_t(img.width) * img.height);
    for (int y = 0; y < img.height; ++y) {
      const unsigned char* row =
          bm.pitch >= 0 ? bm.buffer + y * bm.pitch : bm.buffer + (img.height - 1 - y) * -bm.pitch;
      std::copy(row, row + img.width, img.pixels.begin() + size_t(y) * img.width);
    }
    return img;
  }

  // Keeps a text within what one text may cost (text_shaper.h); true when it cut something.
  static bool Bound(std::vector<uint32_t>& text) {
    bool cut = false;
    if (text.size() > kMaxTextCodePoints) {
      text.resize(kMaxTextCodePoints);
      cut = true;
    }
    hb_unicode_funcs_t* uni = hb_unicode_funcs_get_default();
    size_t run = 0, kept = 0;
    for (uint32_t c : text) {
      const hb_unicode_general_category_t g = hb_unicode_general_category(uni, c);
      const bool mark = g == HB_UNICODE_GENERAL_CATEGORY_NON_SPACING_MARK ||
                        g == HB_UNICODE_GENERAL_CATEGORY_SPACING_MARK ||
                        g == HB_UNICODE_GENERAL_CATEGORY_ENCLOSING_MARK;
      run = mark ? run + 1 : 0;
      if (run > kMaxMarksInARow) {
        cut = true;
        continue;
      }
      text[kept++] = c;
    }
    text.resize(kept);
    return cut;
  }

  TextBitmap Render(std::string_view utf8, const TextStyle& style) {
    Pass pass;
    bool cut = false;
    std::vector<Line> lines = Layout(utf8, style, &pass, &cut);
    int64_t widest = 0;
    size_t glyphCount = 0;
    for (const Line& l : lines) {
      widest = std::max(widest, l.width);
      glyphCount += l.glyphs.size();
    }
    if (glyphCount == 0) return {};

    hb_font_extents_t ext{};
    hb_font_get_h_extents(Sized(0, pass).hb, &ext);
    const float ascender = ext.ascender / 64.0f, descender = -ext.descender / 64.0f;
    const float px = pass.size / 64.0f;
    const float lineAdvance =
        std::max(0.0f, std::isfinite(style.lineSpacing) ? style.lineSpacing : 1.2f) * px;

    // Layout space: x from the left of the widest line, y down from the first baseline.
    struct Placed {
      const GlyphImage* img;
      int left, top;
    };
    std::vector<Placed> placed;
    float minX = 0, maxX = widest / 64.0f;
    float minY = -ascender, maxY = (lines.size() - 1) * lineAdvance + descender;
    for (size_t k = 0; k < lines.size(); ++k) {
      const Line& line = lines[k];
      const int baseY = static_cast<int>(std::lround(k * lineAdvance));
      int64_t pen = 0;
      if (style.align == TextStyle::Align::Center) pen = (widest - line.width) / 2;
      if (style.align == TextStyle::Align::Right) pen = widest - line.width;
      for (const Glyph& g : line.glyphs) {
        const int64_t gx = pen + g.dx;
        const int64_t ix = FloorDiv(gx, 64);
        const int step = static_cast<int>((gx - ix * 64) * kSubpixelSteps / 64);
        const int iy = baseY - static_cast<int>(std::lround(g.dy / 64.0));
        pen += g.advance;
        const GlyphImage& img = Image(g.font, pass, g.id, step);
        if (img.width == 0) continue;
        Placed p{&img, static_cast<int>(ix) + img.left, iy - img.top};
        minX = std::min(minX, float(p.left));
        maxX = std::max(maxX, float(p.left + img.width));
        minY = std::min(minY, float(p.top));
        maxY = std::max(maxY, float(p.top + img.height));
        placed.push_back(p);
      }
    }

    // The whole text's box in layout pixels, then the part of it the bitmap may hold: the top
    // lines, from the left, or from the right for a right-to-left text.
    int64_t x0 = static_cast<int64_t>(std::floor(minX)),
            y0 = static_cast<int64_t>(std::floor(minY));
    int64_t w = static_cast<int64_t>(std::ceil(maxX)) - x0;
    int64_t h = static_cast<int64_t>(std::ceil(maxY)) - y0;
    if (w > kMaxTextBitmapSide) {
      if (pass.rtlBase) x0 += w - kMaxTextBitmapSide;
      w = kMaxTextBitmapSide;
      cut = true;
    }
    if (h > kMaxTextBitmapSide) {
      h = kMaxTextBitmapSide;
      cut = true;
    }
    if (w * h > kMaxTextBitmapPixels) {
      h = std::max<int64_t>(1, kMaxTextBitmapPixels / w);
      cut = true;
    }
    TextBitmap out;
    out.width = static_cast<int>(w);
    out.height = static_cast<int>(h);
    out.baseline = static_cast<float>(-y0);
    out.cut = cut;
    out.alpha.assign(size_t(out.width) * out.height, 0);
    // Coverage union (a + b - ab): where joined letters meet at a fractional pixel, the two
    // partial edges add up to a solid stroke instead of leaving a pale seam, and where they
    // overlap the ink never exceeds full.
    for (const Placed& p : placed) {
      const int64_t left = p.left - x0, top = p.top - y0;
      const int xa = static_cast<int>(std::max<int64_t>(0, -left));
      const int xb = static_cast<int>(std::min<int64_t>(p.img->width, w - left));
      for (int y = 0; y < p.img->height; ++y) {
        const int64_t row = top + y;
        if (row < 0 || row >= h || xa >= xb) continue;
        uint8_t* dst = &out.alpha[size_t(row) * out.width];
        const uint8_t* src = &p.img->pixels[size_t(y) * p.img->width];
        for (int x = xa; x < xb; ++x) {
          uint8_t& d = dst[left + x];
          d = static_cast<uint8_t>(d + src[x] - (d * src[x] + 127) / 255);
        }
      }
    }
    return out;
  }
};

TextShaper::TextShaper() : impl_(std::make_unique<Impl>()) {}
TextShaper::~TextShaper() = default;

std::unique_ptr<TextShaper> TextShaper::Create(const std::filesystem::path& fontsManifest,
                                               const std::filesystem::path& baseDir,
                                               std::string* error) {
  auto fail = [&](std::string message) -> std::unique_ptr<TextShaper> {
    if (error) *error = std::move(message);
    return nullptr;
  };
  std::ifstream in(fontsManifest);
  if (!in) return fail("fonts manifest " + fontsManifest.string() + " is missing or unreadable");
  const nlohmann::json manifest = nlohmann::json::parse(in, nullptr, false);
  if (manifest.is_discarded())
    return fail("fonts manifest " + fontsManifest.string() + " is not valid JSON");
  if (!manifest.is_object() || !manifest.contains("fonts") || !manifest["fonts"].is_array()) {
    return fail("fonts manifest " + fontsManifest.string() + " has no \"fonts\" list");
  }

  std::unique_ptr<TextShaper> shaper(new TextShaper());
  Impl& impl = *shaper->impl_;
  if (FT_Init_FreeType(&impl.library) != 0) return fail("FreeType failed to start");
  auto resolve = [&](const std::string& p) {
    std::filesystem::path path(p);
    return path.is_absolute() ? path : baseDir / path;
  };
  std::string reasons;
  for (const nlohmann::json& entry : manifest["fonts"]) {
    auto text = [&](const char* key) {
      return entry.is_object() && entry.contains(key) && entry[key].is_string()
                 ? entry[key].get<std::string>()
                 : std::string();
    };
    Family fam;
    fam.name = text("name");
    std::string why;
    const std::string regular = text("regular");
    fam.regular = regular.empty() ? nullptr : impl.LoadFile(resolve(regular), &why);
    if (regular.empty())
      why = (fam.name.empty() ? "an entry" : fam.name) + " names no regular file";
    if (!fam.regular) {
      reasons += (reasons.empty() ? "" : "; ") + why;
      continue;
    }
    // A bold file that fails to load only costs the bold look.
    const std::string bold = text("bold");
    if (!bold.empty()) fam.bold = impl.LoadFile(resolve(bold), &why);
    if (fam.name.empty()) fam.name = fam.regular->path.stem().string();
    impl.families.push_back(std::move(fam));
  }
  if (impl.families.empty()) {
    return fail("no font in " + fontsManifest.string() + " loaded" +
                (reasons.empty() ? std::string(" (the list is empty)") : ": " + reasons));
  }
  return shaper;
}

TextBitmap TextShaper::Render(std::string_view utf8, const TextStyle& style) {
  std::lock_guard lock(mutex_);
  impl_->TrimCache();
  return impl_->Render(utf8, style);
}

std::vector<uint32_t> TextShaper::ShapeGlyphs(std::string_view utf8, const TextStyle& style) {
  std::lock_guard lock(mutex_);
  impl_->TrimCache();
  const std::vector<uint32_t> text = DecodeUtf8(utf8);
  const Pass pass = MakePass(style, text);
  Line line = impl_->LayoutLine(text.data(), text.size(), pass);
  std::vector<uint32_t> ids;
  for (const Glyph& g : line.glyphs) ids.push_back(g.id);
  return ids;
}

float TextShaper::MeasureWidth(std::string_view utf8, const TextStyle& style) {
  std::lock_guard lock(mutex_);
  impl_->TrimCache();
  Pass pass;
  int64_t widest = 0;
  for (const Line& l : impl_->Layout(utf8, style, &pass)) widest = std::max(widest, l.width);
  return widest / 64.0f;
}

std::vector<std::string> TextShaper::FontNames() const {
  std::lock_guard lock(mutex_);
  std::vector<std::string> names;
  for (const Family& f : impl_->families) names.push_back(f.name);
  return names;
}

}  // namespace alefba
