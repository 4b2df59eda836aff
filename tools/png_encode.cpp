/*
 * Scans the picture once for opacity and distinct colours, then builds complete PNG files in
 * memory and returns the shortest. With at most 256 colours a palette version is tried first; a
 * truecolour version, with or without alpha, is tried in either case. For both, the pixels are
 * packed without row padding, filtered row by row, deflated and wrapped in chunks. The candidates
 * share one `best` string, which stays empty if no compression succeeds.
 */
#include "tools/png_encode.h"

#include <zlib.h>

#include <algorithm>
#include <cstdlib>
#include <unordered_map>
#include <vector>

namespace alefba {
namespace {

// Most significant byte first, the order PNG uses for its integers: 258 becomes 0, 0, 1, 2.
void PutU32(std::string& out, uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8) out += char((v >> shift) & 0xff);
}

// The length counts the data alone, while the CRC covers type and data, so those two are joined
// before the checksum is taken.
void Chunk(std::string& png, const char* type, const std::string& data) {
  PutU32(png, uint32_t(data.size()));
  std::string body = std::string(type, 4) + data;
  png += body;
  PutU32(png, uint32_t(crc32(0, reinterpret_cast<const Bytef*>(body.data()), uInt(body.size()))));
}

// Picks the neighbour closest to a + b - c. Ties must go to a, then b, then c, because a decoder
// repeats the same choice to undo the filter.
uint8_t Paeth(int a, int b, int c) {
  int p = a + b - c, pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
  return uint8_t(pa <= pb && pa <= pc ? a : pb <= pc ? b : c);
}

// One row filtered with `type` (0 none, 1 sub, 2 up, 3 average, 4 Paeth) into `out`.
void FilterRow(int type, const uint8_t* row, const uint8_t* prior, size_t n, int bpp,
               uint8_t* out) {
  for (size_t i = 0; i < n; ++i) {
    // a is the same channel one pixel to the left, b the byte above and c the one above left.
    // Neighbours outside the picture count as 0.
    int a = i >= size_t(bpp) ? row[i - bpp] : 0, b = prior ? prior[i] : 0;
    int c = prior && i >= size_t(bpp) ? prior[i - bpp] : 0;
    int x = row[i];
    switch (type) {
      case 0:
        out[i] = uint8_t(x);
        break;
      case 1:
        out[i] = uint8_t(x - a);
        break;
      case 2:
        out[i] = uint8_t(x - b);
        break;
      case 3:
        // Differences wrap modulo 256, and the decoder's addition wraps back: x = 5 with a = 10
        // and b = 20 gives -10, stored as 246.
        out[i] = uint8_t(x - (a + b) / 2);
        break;
      default:
        out[i] = uint8_t(x - Paeth(a, b, c));
        break;
    }
  }
}

// The rows behind their filter bytes: one filter for all rows (0-4), or per row the one whose
// bytes are smallest as signed values (5, the usual heuristic).
std::string Filtered(const std::vector<uint8_t>& pixels, size_t rowBytes, int rows, int bpp,
                     int choice) {
  std::string out;
  out.reserve((rowBytes + 1) * size_t(rows));
  std::vector<uint8_t> best(rowBytes), tried(rowBytes);
  for (int y = 0; y < rows; ++y) {
    const uint8_t* row = pixels.data() + size_t(y) * rowBytes;
    const uint8_t* prior = y ? row - rowBytes : nullptr;
    int type = choice;
    if (choice == 5) {
      uint64_t bestSum = UINT64_MAX;
      for (int t = 0; t < 5; ++t) {
        FilterRow(t, row, prior, rowBytes, bpp, tried.data());
        uint64_t sum = 0;
        // Distance from zero as a signed byte: 246 counts as 10, 128 as 128.
        for (uint8_t v : tried) sum += v < 128 ? v : 256 - v;
        // Swapping keeps the winning row without a copy; both buffers have the same size, and the
        // next trial overwrites `tried`. On a tie the lower filter number stays.
        if (sum < bestSum) bestSum = sum, type = t, best.swap(tried);
      }
    } else {
      FilterRow(type, row, prior, rowBytes, bpp, best.data());
    }
    out += char(type);
    out.append(reinterpret_cast<const char*>(best.data()), rowBytes);
  }
  return out;
}

// An empty result means failure, since even empty input deflates to a few bytes.
std::string Deflate(const std::string& raw, int strategy) {
  z_stream z{};
  if (deflateInit2(&z, 9, Z_DEFLATED, 15, 9, strategy) != Z_OK) return {};
  // This bound lets a single Z_FINISH call complete the stream, so no output loop is needed.
  std::string out(deflateBound(&z, uLong(raw.size())), '\0');
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(raw.data()));
  z.avail_in = uInt(raw.size());
  z.next_out = reinterpret_cast<Bytef*>(out.data());
  z.avail_out = uInt(out.size());
  int done = deflate(&z, Z_FINISH);
  out.resize(z.total_out);
  deflateEnd(&z);
  return done == Z_STREAM_END ? out : std::string();
}

}  // namespace

std::string EncodePng(const uint8_t* rgba, int w, int h, int pitch) {
  if (w <= 0 || h <= 0) return {};
  bool opaque = true;
  std::unordered_map<uint32_t, int> colours;  // RGBA -> palette index, while there are few
  bool fewColours = true;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const uint8_t* p = rgba + size_t(y) * size_t(pitch) + size_t(x) * 4;
      opaque = opaque && p[3] == 255;
      if (fewColours) {
        uint32_t key = uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
        // The 257th distinct colour ends the counting; the map is then incomplete and must not be
        // used as a palette.
        if (colours.emplace(key, 0).second && colours.size() > 256) fewColours = false;
      }
    }

  std::string ihdr;
  PutU32(ihdr, uint32_t(w));
  PutU32(ihdr, uint32_t(h));
  std::string head = "\x89PNG\r\n\x1a\n";
  std::string best;
  // Adds one candidate per filter and strategy. `extra` holds finished chunks that must stand
  // between IHDR and IDAT. Equal sizes keep the earlier candidate.
  auto consider = [&](uint8_t colourType, const std::vector<uint8_t>& pixels, int bpp,
                      const std::string& extra, std::initializer_list<int> filters) {
    size_t rowBytes = size_t(w) * size_t(bpp);
    for (int filter : filters) {
      std::string raw = Filtered(pixels, rowBytes, h, bpp, filter);
      for (int strategy : {Z_DEFAULT_STRATEGY, Z_FILTERED}) {
        std::string data = Deflate(raw, strategy);
        if (data.empty()) continue;
        std::string png = head;
        // Bit depth 8, the colour type, then zeros for compression method, filter method and no
        // interlacing: 13 bytes with width and height.
        Chunk(png, "IHDR", ihdr + char(8) + char(colourType) + std::string(3, '\0'));
        png += extra;
        Chunk(png, "IDAT", data);
        Chunk(png, "IEND", "");
        if (best.empty() || png.size() < best.size()) best = std::move(png);
      }
    }
  };

  if (fewColours) {
    // Translucent entries first, so the transparency chunk stops at the last of them.
    std::vector<uint32_t> list;
    for (auto& [key, index] : colours) list.push_back(key);
    // Comparing keys within each group also makes the palette independent of the map's iteration
    // order.
    std::sort(list.begin(), list.end(), [](uint32_t a, uint32_t b) {
      bool sa = (a & 0xff) != 0xff, sb = (b & 0xff) != 0xff;
      return sa != sb ? sa : a < b;
    });
    std::string plte, trns;
    for (size_t i = 0; i < list.size(); ++i) {
      colours[list[i]] = int(i);
      plte += char(list[i] >> 24);
      plte += char(list[i] >> 16);
      plte += char(list[i] >> 8);
      // The low byte of the key is alpha. Entries past the end of tRNS are opaque, so 3
      // translucent colours out of 10 need 3 bytes.
      if ((list[i] & 0xff) != 0xff) trns += char(list[i]);
    }
    std::vector<uint8_t> indices(size_t(w) * size_t(h));
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        const uint8_t* p = rgba + size_t(y) * size_t(pitch) + size_t(x) * 4;
        uint32_t key = uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
        indices[size_t(y) * size_t(w) + size_t(x)] = uint8_t(colours[key]);
      }
    std::string extra;
    Chunk(extra, "PLTE", plte);
    if (!trns.empty()) Chunk(extra, "tRNS", trns);
    // PLTE has to precede tRNS, which is why `extra` is built in that order.
    consider(3, indices, 1, extra, {0});
  }
  int bpp = opaque ? 3 : 4;
  std::vector<uint8_t> pixels(size_t(w) * size_t(h) * size_t(bpp));
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const uint8_t* p = rgba + size_t(y) * size_t(pitch) + size_t(x) * 4;
      std::copy(p, p + bpp, pixels.begin() + (size_t(y) * size_t(w) + size_t(x)) * size_t(bpp));
    }
  // Colour type 2 is RGB and 6 is RGBA, matching the 3 or 4 bytes copied per pixel.
  consider(opaque ? 2 : 6, pixels, bpp, "", {0, 5, 1});
  return best;
}

}  // namespace alefba
