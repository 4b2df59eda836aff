#include "engine/scenes/assets.h"

#include <SDL.h>
#include <malloc.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <fstream>
#include <functional>
#include <thread>
#include <unordered_map>
#include <utility>

#include "engine/media/mixer.h"
#include "engine/media/sound_file.h"
#include "engine/render/blit.h"
#include "engine/render/frame_budget.h"
#include "engine/scenes/image_library.h"
#include "engine/scenes/png_decode.h"

namespace alefba {

namespace {
std::filesystem::path ResolveAsset(const std::filesystem::path& contentDir,
                                   const std::string& name) {
  return contentDir / name;
}

bool SafeName(const std::string& name) {
  // Scene files name assets inside the content folder only.
  if (name.empty() || name[0] == '/' || name.find('\\') != std::string::npos) return false;
  for (auto& part : std::filesystem::path(name))
    if (part == "..") return false;
  return true;
}

float Attribute(const std::string& tag, const char* name) {
  std::string key = std::string(" ") + name + "=";
  size_t at = tag.find(key);
  if (at == std::string::npos) return 0;
  at += key.size();
  if (at < tag.size() && (tag[at] == '"' || tag[at] == '\'')) ++at;
  return std::strtof(tag.c_str() + at, nullptr);
}

SDL_Surface* ToRgba(SDL_Surface* s) {
  if (!s) return nullptr;
  if (s->format->format == SDL_PIXELFORMAT_RGBA32) return s;
  SDL_Surface* c = SDL_ConvertSurfaceFormat(s, SDL_PIXELFORMAT_RGBA32, 0);
  SDL_FreeSurface(s);
  return c;
}

const ImageApi* ImagesOrError() {
  std::string why;
  const ImageApi* api = Images(&why);
  if (!api) SDL_SetError("no SDL_image to read the picture with (%s)", why.c_str());
  return api;
}

// A picture file as RGBA: PNGs by libpng, others by SDL_image.
SDL_Surface* LoadRgba(const std::filesystem::path& file) {
  bool opaque = false;
  if (file.extension() == ".png") return ToRgba(DecodePng(file, 0, &opaque));
  const ImageApi* img = ImagesOrError();
  return img ? ToRgba(img->Load(file.string().c_str())) : nullptr;
}
}  // namespace

Vec2 SvgNativeSize(const std::string& head) {
  size_t open = head.find("<svg");
  if (open == std::string::npos) return {};
  size_t close = head.find('>', open);
  std::string tag =
      head.substr(open, close == std::string::npos ? std::string::npos : close - open);
  for (char& c : tag)
    if (c == '\n' || c == '\t' || c == '\r') c = ' ';
  Vec2 size{Attribute(tag, "width"), Attribute(tag, "height")};
  if (size.x > 0 && size.y > 0) return size;
  size_t vb = tag.find(" viewBox=");
  if (vb == std::string::npos) return {};
  float v[4] = {0, 0, 0, 0};
  const char* p = tag.c_str() + vb + 10;
  for (float& x : v) {
    char* end = nullptr;
    x = std::strtof(p, &end);
    p = end;
    while (*p == ',' || *p == ' ') ++p;
  }
  return {v[2], v[3]};
}

Vec2 CookedNativeSize(const std::string& png) {
  static const char kSignature[] = "\x89PNG\r\n\x1a\n";
  if (png.size() < 8 || png.compare(0, 8, kSignature, 8) != 0) return {};
  auto u32 = [&](size_t at) {
    return uint32_t(uint8_t(png[at])) << 24 | uint32_t(uint8_t(png[at + 1])) << 16 |
           uint32_t(uint8_t(png[at + 2])) << 8 | uint32_t(uint8_t(png[at + 3]));
  };
  // The chunks before the pixels; the build writes the size right after the header.
  for (size_t at = 8; at + 8 <= png.size();) {
    uint32_t length = u32(at);
    std::string type = png.substr(at + 4, 4);
    if (type == "IDAT" || length > png.size() - at - 8) break;
    if (type == "tEXt") {
      std::string data = png.substr(at + 8, length);
      size_t nul = data.find('\0');
      if (nul != std::string::npos && data.compare(0, nul, kCookedSizeKey) == 0) {
        char* end = nullptr;
        const char* p = data.c_str() + nul + 1;
        float w = std::strtof(p, &end);
        float h = end != p ? std::strtof(end, nullptr) : 0;
        if (std::isfinite(w) && std::isfinite(h) && w > 0 && h > 0 && w < 1e5f && h < 1e5f)
          return {w, h};
        return {};
      }
    }
    at += 12 + size_t(length);
  }
  return {};
}

namespace {
uint32_t Crc32(const char* bytes, size_t n) {
  static const auto table = [] {
    std::array<uint32_t, 256> t{};
    for (uint32_t i = 0; i < 256; ++i) {
      uint32_t c = i;
      for (int k = 0; k < 8; ++k) c = c & 1 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
      t[i] = c;
    }
    return t;
  }();
  uint32_t c = 0xFFFFFFFFu;
  for (size_t i = 0; i < n; ++i) c = table[(c ^ uint8_t(bytes[i])) & 0xFF] ^ (c >> 8);
  return c ^ 0xFFFFFFFFu;
}

void PutU32(std::string& out, uint32_t v) {
  for (int shift : {24, 16, 8, 0}) out.push_back(char((v >> shift) & 0xFF));
}
}  // namespace

std::string WithCookedSize(std::string png, Vec2 native) {
  static const char kSignature[] = "\x89PNG\r\n\x1a\n";
  if (png.size() < 33 || png.compare(0, 8, kSignature, 8) != 0 || png.compare(12, 4, "IHDR") != 0)
    return {};
  char value[64];
  std::snprintf(value, sizeof value, "%.6g %.6g", double(native.x), double(native.y));
  std::string body = std::string("tEXt") + kCookedSizeKey + '\0' + value;
  std::string chunk;
  PutU32(chunk, uint32_t(body.size() - 4));
  chunk += body;
  PutU32(chunk, Crc32(body.data(), body.size()));
  png.insert(33, chunk);  // after the signature and the header chunk
  return png;
}

namespace {
void ForgetPrepared(const ImageAsset* image);

// Pictures that hold textures, by the renderer they were made for (main thread only, as are
// textures).
std::unordered_map<SDL_Renderer*, std::vector<ImageAsset*>>& TextureHolders() {
  static std::unordered_map<SDL_Renderer*, std::vector<ImageAsset*>> holders;
  return holders;
}

void Unhold(SDL_Renderer* renderer, ImageAsset* image) {
  auto it = TextureHolders().find(renderer);
  if (it == TextureHolders().end()) return;
  auto& list = it->second;
  list.erase(std::remove(list.begin(), list.end(), image), list.end());
  if (list.empty()) TextureHolders().erase(it);
}
}  // namespace

void ReleaseRendererTextures(SDL_Renderer* renderer) {
  auto it = TextureHolders().find(renderer);
  if (it == TextureHolders().end()) return;
  std::vector<ImageAsset*> holders = std::move(it->second);
  TextureHolders().erase(it);
  for (ImageAsset* image : holders) image->ReleaseTextures();
}

ImageAsset::~ImageAsset() {
  ForgetPrepared(this);
  DropTextures();
  if (surface) SDL_FreeSurface(surface);
}

void ImageAsset::ReleaseTextures() {
  for (Made& m : made_)
    if (m.drawn.texture) SDL_DestroyTexture(m.drawn.texture);
  made_.clear();
  owner_ = nullptr;
}

namespace {
// An SVG drawn at w x h pixels, as RGBA; null when it cannot be read.
SDL_Surface* RasteriseSvg(const std::filesystem::path& path, int w, int h) {
  SDL_RWops* rw = SDL_RWFromFile(path.string().c_str(), "rb");
  const ImageApi* img = rw ? ImagesOrError() : nullptr;
  SDL_Surface* s = img ? img->LoadSizedSVG_RW(rw, w, h) : nullptr;
  if (rw) SDL_RWclose(rw);
  return ToRgba(s);
}

std::atomic<uint64_t> nextSerial{1};

// Frames a new size must hold before it gets a texture of its own, and how many sizes a
// picture keeps.
constexpr int64_t kSteadyFrames = 40;
constexpr size_t kSizesKept = 2;
// Decoded pixels kept after their textures are made, for a later size without decoding again.
constexpr int kKeptSourceBytes = 256 * 1024;

struct Tap {
  int first = 0, count = 0;
  size_t weights = 0;  // index of the first weight
};

// For each of `dst` pixels along one axis, the source pixels it draws from and their weights.
void Taps(int src, int dst, std::vector<Tap>& taps, std::vector<float>& weights) {
  taps.resize(size_t(dst));
  weights.clear();
  float scale = float(dst) / float(src);
  for (int i = 0; i < dst; ++i) {
    Tap& t = taps[size_t(i)];
    t.weights = weights.size();
    if (scale < 1) {
      float a = float(i) / scale, b = float(i + 1) / scale;
      int first = std::max(0, int(std::floor(a))), last = std::min(src - 1, int(std::ceil(b)) - 1);
      t.first = first;
      for (int j = first; j <= last; ++j)
        weights.push_back((std::min(b, float(j + 1)) - std::max(a, float(j))) * scale);
      t.count = last - first + 1;
    } else {
      float x = (float(i) + 0.5f) / scale - 0.5f;
      int j = int(std::floor(x));
      float f = x - float(j);
      int j0 = std::clamp(j, 0, src - 1), j1 = std::clamp(j + 1, 0, src - 1);
      t.first = j0;
      if (j1 == j0) {
        weights.push_back(1);
        t.count = 1;
      } else {
        weights.push_back(1 - f);
        weights.push_back(f);
        t.count = 2;
      }
    }
  }
}

// Whether every pixel is opaque, and the box of those that are not fully transparent.
bool Coverage(SDL_Surface* argb, int box[4]) {
  bool opaque = true;
  int x0 = argb->w, y0 = argb->h, x1 = -1, y1 = -1;
  for (int y = 0; y < argb->h; ++y) {
    auto* row = reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(argb->pixels) +
                                                  y * argb->pitch);
    for (int x = 0; x < argb->w; ++x) {
      uint32_t a = row[x] >> 24;
      if (a != 0xFF) opaque = false;
      if (a) {
        x0 = std::min(x0, x), x1 = std::max(x1, x);
        y0 = std::min(y0, y), y1 = std::max(y1, y);
      }
    }
  }
  if (x1 < 0) x0 = y0 = 0, x1 = y1 = -1;
  box[0] = x0, box[1] = y0, box[2] = x1 - x0 + 1, box[3] = y1 - y0 + 1;
  return opaque;
}
}  // namespace

namespace {
// One row of the vertical pass: each source pixel's channels, premultiplied, added to `column`
// with weight `wgt`. R, G, B are the bytes' places in a pixel; without alpha every pixel covers.
template <int R, int G, int B, bool kAlpha>
void AddRow(const uint8_t* row, int width, float wgt, float* column) {
  for (int x = 0; x < width; ++x) {
    const uint8_t* p = row + x * 4;
    float a = (kAlpha ? p[3] : 255) * wgt;
    float* c = column + size_t(x) * 4;
    c[0] += p[R] * a;
    c[1] += p[G] * a;
    c[2] += p[B] * a;
    c[3] += a;
  }
}

// `src` (RGBA32, ARGB8888 or RGB888) resampled to `w` x `h` in `outFormat` (ARGB8888, or RGB888
// for an opaque source: the same bytes).
SDL_Surface* Resample(SDL_Surface* src, int w, int h, uint32_t outFormat) {
  if (!src || w <= 0 || h <= 0) return nullptr;
  uint32_t inFormat = src->format->format;
  if (src->w == w && src->h == h) return SDL_ConvertSurfaceFormat(src, outFormat, 0);
  void (*addRow)(const uint8_t*, int, float, float*) = nullptr;
  if (inFormat == SDL_PIXELFORMAT_RGBA32)
    addRow = AddRow<0, 1, 2, true>;
  else if (inFormat == SDL_PIXELFORMAT_ARGB8888 && SDL_BYTEORDER == SDL_LIL_ENDIAN)
    addRow = AddRow<2, 1, 0, true>;
  else if (inFormat == SDL_PIXELFORMAT_RGB888 && SDL_BYTEORDER == SDL_LIL_ENDIAN)
    addRow = AddRow<2, 1, 0, false>;
  SDL_Surface* converted = nullptr;
  if (!addRow) {
    converted = SDL_ConvertSurfaceFormat(src, SDL_PIXELFORMAT_RGBA32, 0);
    if (!converted) return nullptr;
    src = converted;
    addRow = AddRow<0, 1, 2, true>;
  }
  SDL_Surface* out = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, outFormat);
  if (!out) {
    if (converted) SDL_FreeSurface(converted);
    return nullptr;
  }
  std::vector<Tap> tx, ty;
  std::vector<float> wx, wy;
  Taps(src->w, w, tx, wx);
  Taps(src->h, h, ty, wy);
  const int sw = src->w;
  std::vector<float> column(size_t(sw) * 4);  // one row of the vertical pass, premultiplied
  const auto* pixels = static_cast<const uint8_t*>(src->pixels);
  for (int y = 0; y < h; ++y) {
    std::fill(column.begin(), column.end(), 0.f);
    const Tap& t = ty[size_t(y)];
    for (int k = 0; k < t.count; ++k)
      addRow(pixels + (t.first + k) * src->pitch, sw, wy[t.weights + size_t(k)], column.data());
    auto* dst = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(out->pixels) + y * out->pitch);
    for (int x = 0; x < w; ++x) {
      const Tap& u = tx[size_t(x)];
      float r = 0, g = 0, b = 0, a = 0;
      for (int k = 0; k < u.count; ++k) {
        float wgt = wx[u.weights + size_t(k)];
        const float* c = &column[size_t(u.first + k) * 4];
        r += c[0] * wgt;
        g += c[1] * wgt;
        b += c[2] * wgt;
        a += c[3] * wgt;
      }
      // The sums are never negative: rounding is adding a half and cutting.
      auto to8 = [](float v) { return uint32_t(std::min(v + 0.5f, 255.f)); };
      uint32_t A = to8(std::max(a, 0.f)), R = 0, G = 0, B = 0;
      if (a > 0.5f) {
        float k = 1.f / a;
        R = to8(std::max(r * k, 0.f));
        G = to8(std::max(g * k, 0.f));
        B = to8(std::max(b * k, 0.f));
      }
      dst[x] = A << 24 | R << 16 | G << 8 | B;
    }
  }
  if (converted) SDL_FreeSurface(converted);
  return out;
}
}  // namespace

SDL_Surface* ResampleToArgb(SDL_Surface* rgba, int w, int h) {
  return Resample(rgba, w, h, SDL_PIXELFORMAT_ARGB8888);
}

void ImageAsset::DropTextures() {
  if (owner_) Unhold(owner_, this);
  for (Made& m : made_)
    if (m.drawn.texture) SDL_DestroyTexture(m.drawn.texture);
  made_.clear();
}

namespace {
// The pixels of a texture at one size, resampled off the main thread for a window frame.
struct Prepared {
  int w = 0, h = 0;
  std::atomic<bool> done{false};
  SDL_Surface* pixels = nullptr;  // null when it failed
  bool opaque = false;
  int box[4] = {0, 0, 0, 0};
  ~Prepared() {
    if (pixels) SDL_FreeSurface(pixels);
  }
};

// A few threads that resample pictures for the frames to come.
class Preparer {
 public:
  Preparer() {
    unsigned n = std::clamp(std::thread::hardware_concurrency() / 2, 1u, 3u);
    for (unsigned i = 0; i < n; ++i) threads_.emplace_back([this] { Work(); });
  }
  ~Preparer() {
    {
      std::lock_guard lock(mutex_);
      stop_ = true;
    }
    wake_.notify_all();
    for (auto& t : threads_) t.join();
  }
  void Add(std::function<void()> job) {
    {
      std::lock_guard lock(mutex_);
      jobs_.push_back(std::move(job));
      ++pending_;
    }
    wake_.notify_one();
  }
  void WaitIdle() {
    std::unique_lock lock(mutex_);
    idle_.wait(lock, [&] { return pending_ == 0; });
  }

 private:
  void Work() {
    for (;;) {
      std::function<void()> job;
      {
        std::unique_lock lock(mutex_);
        wake_.wait(lock, [&] { return stop_ || !jobs_.empty(); });
        if (stop_) return;
        job = std::move(jobs_.front());
        jobs_.pop_front();
      }
      job();
      job = nullptr;
      bool drained = false;
      {
        std::lock_guard lock(mutex_);
        drained = jobs_.empty();
        if (--pending_ == 0) idle_.notify_all();
      }
      // The pictures' pixels were let go on this thread: its memory goes back to the system.
      if (drained) malloc_trim(0);
    }
  }
  std::mutex mutex_;
  std::condition_variable wake_, idle_;
  std::deque<std::function<void()>> jobs_;
  size_t pending_ = 0;  // queued or under way
  std::vector<std::thread> threads_;
  bool stop_ = false;
};

// Kept to the end of the process: pictures may go after static objects do.
Preparer& Preparers() {
  static Preparer* preparer = new Preparer;
  return *preparer;
}

// One size under way per picture. Pictures are let go on any thread.
std::mutex preparedMutex;
std::unordered_map<const ImageAsset*, std::shared_ptr<Prepared>>& PreparedFor() {
  static auto* prepared = new std::unordered_map<const ImageAsset*, std::shared_ptr<Prepared>>;
  return *prepared;
}

}  // namespace

void WaitForPreparedPictures() { Preparers().WaitIdle(); }

namespace {

void ForgetPrepared(const ImageAsset* image) {
  std::lock_guard lock(preparedMutex);
  PreparedFor().erase(image);
}

// Pixels for a texture from `from`, their coverage, and opaque ones in the screen's format.
// A source known to be opaque needs no look at its pixels, and one that is `taken` (let go
// here) and already at the size and in the format wanted is used as it is.
SDL_Surface* TexturePixels(SDL_Surface* from, bool taken, bool fromOpaque, int w, int h,
                           uint32_t opaqueFormat, bool* opaque, int box[4]) {
  if (!from) return nullptr;
  uint32_t format = fromOpaque && opaqueFormat == SDL_PIXELFORMAT_RGB888 ? SDL_PIXELFORMAT_RGB888
                                                                         : SDL_PIXELFORMAT_ARGB8888;
  SDL_Surface* pixels = from;
  if (!taken || from->w != w || from->h != h || from->format->format != format) {
    pixels = Resample(from, w, h, format);
    if (taken) SDL_FreeSurface(from);
    if (!pixels) return nullptr;
  }
  if (fromOpaque) {
    *opaque = true;
    box[0] = box[1] = 0, box[2] = w, box[3] = h;
  } else {
    *opaque = Coverage(pixels, box);
  }
  if (*opaque && opaqueFormat && opaqueFormat != SDL_PIXELFORMAT_ARGB8888 &&
      pixels->format->format != opaqueFormat) {
    if (SDL_Surface* screenFormat = SDL_ConvertSurfaceFormat(pixels, opaqueFormat, 0)) {
      SDL_FreeSurface(pixels);
      pixels = screenFormat;
    }
  }
  return pixels;
}

// A picture file decoded for a texture: PNGs straight into the texture's layout, others as RGBA.
SDL_Surface* DecodeFile(const std::filesystem::path& file, uint32_t opaqueFormat, bool* opaque) {
  *opaque = false;
  if (file.extension() == ".png") return DecodePng(file, opaqueFormat, opaque);
  return LoadRgba(file);
}
}  // namespace

// Under preparedMutex: the pixels of a `w` x `h` texture are made on a preparer thread. False
// when there is nothing to make them from.
bool ImageAsset::QueuePreparation(int w, int h, uint32_t opaqueFormat) {
  auto& prepared = PreparedFor();
  auto job = std::make_shared<Prepared>();
  job->w = w, job->h = h;
  // A large picture that can be read again hands its pixels to the job (they would go after
  // its first textures anyway): copying megabytes here would hold up the frame.
  SDL_Surface* source = nullptr;
  if (surface && surface->pitch * surface->h > kKeptSourceBytes && !sourceFile.empty())
    source = std::exchange(surface, nullptr);
  else if (surface)
    source = SDL_DuplicateSurface(surface);
  std::filesystem::path svg = !source
                                  ? (!pendingSvg.empty()                ? pendingSvg
                                     : sourceFile.extension() == ".svg" ? sourceFile
                                                                        : std::filesystem::path())
                                  : std::filesystem::path();
  std::filesystem::path file = !source && svg.empty() ? sourceFile : std::filesystem::path();
  if (!source && svg.empty() && file.empty()) return false;
  int ownW = width, ownH = height;
  prepared[this] = job;
  Preparers().Add([job, source, svg, file, ownW, ownH, opaqueFormat] {
    bool fromOpaque = false;
    SDL_Surface* from = source         ? source
                        : !svg.empty() ? RasteriseSvg(svg, ownW, ownH)
                                       : DecodeFile(file, opaqueFormat, &fromOpaque);
    job->pixels =
        TexturePixels(from, true, fromOpaque, job->w, job->h, opaqueFormat, &job->opaque, job->box);
    job->done = true;
  });
  return true;
}

void ImageAsset::Prepare(int w, int h, uint32_t opaqueFormat) {
  w = std::max(1, w);
  h = std::max(1, h);
  if (int64_t(w) * h > int64_t(4096) * 4096) return;
  std::lock_guard lock(preparedMutex);
  if (PreparedFor().count(this)) return;
  for (const Made& m : made_)
    if (m.drawn.w == w && m.drawn.h == h) return;
  QueuePreparation(w, h, opaqueFormat);
}

bool ImageAsset::Make(SDL_Renderer* renderer, int w, int h, int64_t frame, uint32_t opaqueFormat) {
  std::unique_lock lock(preparedMutex);
  auto& prepared = PreparedFor();
  std::shared_ptr<Prepared> ready;
  if (auto it = prepared.find(this); it != prepared.end()) {
    if (!it->second->done) {
      // One size at a time: another size asked meanwhile waits for it.
      if (made_.empty()) frame_budget::Deferred();
      return false;
    }
    if (it->second->w == w && it->second->h == h) {
      // Ready pixels become a texture within the frame's making time too: a scene whose
      // pictures all come ready at once spreads their uploads over frames.
      if (frame_budget::Spent()) {
        if (made_.empty()) frame_budget::Deferred();
        return false;
      }
      ready = it->second;
    }
    prepared.erase(it);
  }
  if (!ready && frame_budget::Limited()) {
    // A window frame: the pixels are made on a preparer thread, and the texture in a later
    // frame; a picture with a texture is drawn from it meanwhile, one without waits.
    if (!QueuePreparation(w, h, opaqueFormat)) return false;
    if (made_.empty()) frame_budget::Deferred();
    return false;
  }
  lock.unlock();
  if (!ready && frame_budget::Spent()) {
    // A picture with a texture is drawn from it meanwhile; one without waits, and its frame too.
    if (made_.empty()) frame_budget::Deferred();
    return false;
  }
  Drawn d;
  int box[4];
  SDL_Surface* pixels = nullptr;
  if (ready && ready->pixels) {
    pixels = std::exchange(ready->pixels, nullptr);
    d.opaque = ready->opaque;
    std::copy(ready->box, ready->box + 4, box);
  } else {
    if (!surface && !pendingSvg.empty()) {
      surface = RasteriseSvg(pendingSvg, width, height);
      pendingSvg.clear();
    }
    if (!surface && !sourceFile.empty()) {
      // Decoded again for a new size: the pixels were let go after the first textures.
      surface = sourceFile.extension() == ".svg" ? RasteriseSvg(sourceFile, width, height)
                                                 : LoadRgba(sourceFile);
    }
    if (!surface) return false;
    pixels = TexturePixels(surface, false, false, w, h, opaqueFormat, &d.opaque, box);
  }
  if (!pixels) return false;
  d.trimX = box[0], d.trimY = box[1], d.trimW = box[2], d.trimH = box[3];
  d.texture = SDL_CreateTexture(renderer, pixels->format->format, TextureAccess(renderer), w, h);
  if (d.texture) {
    SDL_UpdateTexture(d.texture, nullptr, pixels->pixels, pixels->pitch);
    SDL_SetTextureBlendMode(d.texture, SDL_BLENDMODE_BLEND);
    SDL_SetTextureScaleMode(d.texture, SDL_ScaleModeLinear);
    d.w = w;
    d.h = h;
    d.serial = nextSerial++;
  }
  SDL_FreeSurface(pixels);
  if (!d.texture) return false;
  if (made_.size() >= kSizesKept) {
    auto oldest = std::min_element(made_.begin(), made_.end(),
                                   [](const Made& a, const Made& b) { return a.used < b.used; });
    SDL_DestroyTexture(oldest->drawn.texture);
    made_.erase(oldest);
  }
  made_.push_back({d, frame});
  if (surface && surface->pitch * surface->h > kKeptSourceBytes && !sourceFile.empty()) {
    SDL_FreeSurface(surface);
    surface = nullptr;
  }
  return true;
}

ImageAsset::Drawn ImageAsset::TextureFor(SDL_Renderer* renderer, int w, int h, int64_t frame,
                                         uint32_t opaqueFormat) {
  if (owner_ != renderer) {
    DropTextures();
    owner_ = renderer;
    TextureHolders()[renderer].push_back(this);
    ownerScales_ = TextureAccess(renderer) == SDL_TEXTUREACCESS_STATIC;
  }
  w = std::max(1, w);
  h = std::max(1, h);
  if (ownerScales_) {
    // A GPU scales as it draws: a texture larger than the picture's own pixels would hold no
    // more detail, only more memory and upload time.
    w = std::min(w, width);
    h = std::min(h, height);
  }
  if (w != askW_ || h != askH_ || frame > askLast_ + 1) {
    askW_ = w;
    askH_ = h;
    askSince_ = frame;
  }
  askLast_ = frame;
  for (Made& m : made_)
    if (m.drawn.w == w && m.drawn.h == h) {
      m.used = frame;
      return m.drawn;
    }
  // Very large draws (a picture zoomed far past the screen) keep to the nearest texture.
  bool sane = int64_t(w) * h <= int64_t(4096) * 4096;
  if (sane && (made_.empty() || frame - askSince_ >= kSteadyFrames) &&
      Make(renderer, w, h, frame, opaqueFormat))
    return made_.back().drawn;
  if (made_.empty() && !Make(renderer, width, height, frame, opaqueFormat)) return {};
  // The nearest made: the smallest that is not smaller, else the largest.
  Made* best = nullptr;
  for (Made& m : made_) {
    bool covers = m.drawn.w >= w && m.drawn.h >= h;
    bool bestCovers = best && best->drawn.w >= w && best->drawn.h >= h;
    if (!best || (covers && (!bestCovers || m.drawn.w < best->drawn.w)) ||
        (!covers && !bestCovers && m.drawn.w > best->drawn.w))
      best = &m;
  }
  best->used = frame;
  return best->drawn;
}

ImageAsset::Drawn ImageAsset::OwnSizeTexture(SDL_Renderer* renderer, int64_t frame,
                                             uint32_t opaqueFormat) {
  if (owner_ != renderer) {
    DropTextures();
    owner_ = renderer;
    TextureHolders()[renderer].push_back(this);
  }
  for (Made& m : made_)
    if (m.drawn.w == width && m.drawn.h == height) {
      m.used = frame;
      return m.drawn;
    }
  if (!Make(renderer, width, height, frame, opaqueFormat)) return {};
  return made_.back().drawn;
}

SDL_Texture* ImageAsset::Texture(SDL_Renderer* renderer) {
  return TextureFor(renderer, width, height, askLast_ + 1).texture;
}

SoundAsset::~SoundAsset() {
  if (chunk_) Mixer()->FreeChunk(chunk_);
}

namespace {
std::mutex earlyMutex;
std::vector<std::weak_ptr<SoundAsset>>& AskedEarly() {
  static auto* asked = new std::vector<std::weak_ptr<SoundAsset>>;
  return *asked;
}
}  // namespace

Mix_Chunk* SoundAsset::Chunk() {
  if (tried_) return chunk_;
  if (!AudioOpen()) {
    // Without an audio device nothing is decoded; one that opens later decodes it then.
    std::weak_ptr<SoundAsset> self = weak_from_this();
    if (!self.expired() && !askedEarly_.exchange(true)) {
      std::lock_guard lock(earlyMutex);
      auto& asked = AskedEarly();
      if (asked.size() >= 256)  // a long run without sound: only the living are kept
        asked.erase(std::remove_if(asked.begin(), asked.end(), [](auto& w) { return w.expired(); }),
                    asked.end());
      asked.push_back(std::move(self));
    }
    return nullptr;
  }
  return Decode();
}

void DecodeSoundsAskedEarly() {
  std::vector<std::weak_ptr<SoundAsset>> asked;
  {
    std::lock_guard lock(earlyMutex);
    asked.swap(AskedEarly());
  }
  for (auto& weak : asked)
    if (SoundRef sound = weak.lock()) sound->Decode();
}

Mix_Chunk* SoundAsset::Decode() {
  std::lock_guard lock(mutex_);
  if (tried_) return chunk_;
  int freq = 0, channels = 0;
  Uint16 format = 0;
  const MixerApi* mix = Mixer();
  if (!mix || mix->QuerySpec(&freq, &format, &channels) == 0) return nullptr;
  chunk_ = mix->LoadWAV_RW(SDL_RWFromFile(file.string().c_str(), "rb"), 1);
  tried_ = true;
  return chunk_;
}

namespace {
// Pictures' pixels are megabytes each, made on loader and preparer threads and let go on the
// main one. Once such a block is freed glibc raises its threshold for mapping blocks apart past
// it, and later ones come from the threads' arenas, whose freed holes stay resident (tens of
// megabytes after a few scene changes). A fixed threshold keeps every large block mapped on its
// own, so letting a picture go gives its memory back at once.
constexpr int kMappedApartBytes = 256 * 1024;
void MapLargeBlocksApart() {
  static std::once_flag once;
  std::call_once(once, [] { mallopt(M_MMAP_THRESHOLD, kMappedApartBytes); });
}
}  // namespace

AssetLibrary::AssetLibrary(std::filesystem::path contentDir) : contentDir_(std::move(contentDir)) {
  MapLargeBlocksApart();
}

std::filesystem::path AssetLibrary::CookedFile(const std::filesystem::path& svg) const {
  // The one made for the smallest side that is not smaller than this window wants, else the
  // largest made.
  std::string base = svg.string();
  std::filesystem::path largest;
  for (int side : kCookedSides) {
    std::filesystem::path made = CookedName(base, side);
    std::error_code ec;
    if (!std::filesystem::exists(made, ec)) continue;
    if (side >= svgMaxSide) return made;
    largest = made;
  }
  return largest;
}

ImageRef AssetLibrary::Image(const std::string& name, std::string* error) {
  {
    std::lock_guard lock(mutex_);
    if (auto it = images_.find(name); it != images_.end())
      if (auto live = it->second.lock()) return live;
  }
  if (!SafeName(name)) {
    if (error) *error = "image \"" + name + "\" must be a path inside the content folder";
    return nullptr;
  }
  auto path = ResolveAsset(contentDir_, name);
  std::filesystem::path cooked =
      path.extension() == ".svg" ? CookedFile(path) : std::filesystem::path();
  if (cooked.empty() && !std::filesystem::exists(path)) {
    if (error) *error = "image file \"" + name + "\" not found (looked at " + path.string() + ")";
    return nullptr;
  }
  SDL_Surface* s = nullptr;
  float rasterScale = 1;
  int w = 0, h = 0;
  std::filesystem::path pending;  // a lazy SVG, drawn when first used
  bool later = false;             // a lazy cooked picture, decoded when first used
  if (!cooked.empty()) {
    std::ifstream in(cooked, std::ios::binary);
    std::string head(4096, '\0');
    in.read(head.data(), long(head.size()));
    head.resize(size_t(in.gcount()));
    Vec2 native = CookedNativeSize(head);
    if (native.x <= 0 || head.size() < 24) {
      if (error)
        *error = "image file \"" + name + "\": its cooked picture " + cooked.string() +
                 " carries no size; build the game again (cmake --build) to cook it anew";
      return nullptr;
    }
    auto u32 = [&](size_t at) {
      return int(uint8_t(head[at])) << 24 | int(uint8_t(head[at + 1])) << 16 |
             int(uint8_t(head[at + 2])) << 8 | int(uint8_t(head[at + 3]));
    };
    w = u32(16), h = u32(20);  // from the PNG header
    rasterScale = float(w) / native.x;
    path = cooked;
    if (lazySvg && w > 0 && h > 0)
      later = true;
    else
      s = LoadRgba(cooked);
  } else if (path.extension() == ".svg") {
    // One rasterisation at the final size; the picture's own size comes from its header.
    std::ifstream in(path, std::ios::binary);
    std::string head(4096, '\0');
    in.read(head.data(), long(head.size()));
    head.resize(size_t(in.gcount()));
    Vec2 native = SvgNativeSize(head);
    if (native.x > 0 && native.y > 0) {
      SvgRasterSize(native, svgScale, svgMinSide, svgMaxSide, &w, &h);
      rasterScale = float(w) / native.x;
      // A lazy library still reads the file, at a few pixels, so a broken one fails here.
      s = RasteriseSvg(path, lazySvg ? 8 : w, lazySvg ? 8 : h);
      if (s && lazySvg) {
        SDL_FreeSurface(s);
        s = nullptr;
        pending = path;
      }
    }
  } else {
    s = LoadRgba(path);
  }
  if (!s && pending.empty() && !later) {
    if (error) *error = "image file \"" + name + "\" could not be decoded: " + SDL_GetError();
    return nullptr;
  }
  auto img = std::make_shared<ImageAsset>();
  img->name = name;
  img->surface = s;
  img->pendingSvg = pending;
  img->sourceFile = path;
  img->width = s ? s->w : w;
  img->height = s ? s->h : h;
  img->rasterScale = rasterScale;
  std::lock_guard lock(mutex_);
  images_[name] = img;
  return img;
}

ImageRef AssetLibrary::ImageFromBytes(const std::string& bytes, std::string* error,
                                      const char* type) {
  SDL_RWops* rw = SDL_RWFromConstMem(bytes.data(), int(bytes.size()));
  const ImageApi* api = rw ? ImagesOrError() : nullptr;
  if (rw && !api) SDL_RWclose(rw);
  SDL_Surface* s =
      api ? ToRgba(type ? api->LoadTyped_RW(rw, 1, type) : api->Load_RW(rw, 1)) : nullptr;
  if (!s) {
    if (error) *error = std::string("not a picture: ") + SDL_GetError();
    return nullptr;
  }
  auto img = std::make_shared<ImageAsset>();
  img->name = "(downloaded)";
  img->surface = s;
  img->width = s->w;
  img->height = s->h;
  return img;
}

SoundRef AssetLibrary::Sound(const std::string& name, std::string* error) {
  {
    std::lock_guard lock(mutex_);
    if (auto it = sounds_.find(name); it != sounds_.end())
      if (auto live = it->second.lock()) return live;
  }
  if (!SafeName(name)) {
    if (error) *error = "sound \"" + name + "\" must be a path inside the content folder";
    return nullptr;
  }
  auto path = ResolveAsset(contentDir_, name);
  std::string why;
  double seconds = SoundFileSeconds(path, &why);
  if (seconds < 0) {
    if (error)
      *error = "sound file \"" + name + "\" cannot be played: " + why + " (looked at " +
               path.string() + "; the game plays Ogg Vorbis and WAV files; run scripts/setup " +
               "to make the game's sounds)";
    return nullptr;
  }
  auto snd = std::make_shared<SoundAsset>();
  snd->name = name;
  snd->file = path;
  snd->seconds = seconds;
  std::lock_guard lock(mutex_);
  sounds_[name] = snd;
  return snd;
}

}  // namespace alefba
