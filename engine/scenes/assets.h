// Images and sounds named by scene files, decoded off the main thread and shared.
//
// NOTE: Decoding (PNG, SVG, WAV) may run on a loader thread; textures and mixer chunks are made
// on the main thread the first time they are used, because SDL renderers are single-threaded.
#pragma once

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "engine/core/math.h"

struct SDL_Surface;
struct SDL_Texture;
struct SDL_Renderer;
struct Mix_Chunk;

namespace alefba {

// Call before destroying a renderer: every picture's textures made for it are let go while it
// still lives. Pictures outlive renderers (libraries are shared), and SDL frees a renderer's
// textures with it, so a picture would otherwise hold freed textures, or a later renderer at the
// same address would take them for its own.
void ReleaseRendererTextures(SDL_Renderer* renderer);

// Waits until the pictures handed to the preparer threads are ready (a first frame, which has
// nothing on the screen to keep meanwhile).
void WaitForPreparedPictures();

struct ImageAsset {
  std::string name;  // as the scene file names it, relative to content/
  // The decoded pixels (RGBA) until textures are made from them; large ones are then let go
  // and decoded again from `sourceFile` if another drawn size is wanted.
  SDL_Surface* surface = nullptr;
  int width = 0, height = 0;
  float rasterScale = 1;  // pixels drawn per pixel of the source (SVGs are rasterised larger)
  // An SVG not yet rasterised (lazy libraries): drawn to width x height on first use.
  std::filesystem::path pendingSvg;
  std::filesystem::path sourceFile;  // empty for pictures made from bytes
  ~ImageAsset();
  // Makes (once) and returns the texture at the picture's own size for `renderer`.
  SDL_Texture* Texture(SDL_Renderer* renderer);

  // A texture to draw at `w` x `h` screen pixels. Pictures are resampled to the size they are
  // drawn, so the common draw is a plain copy: the first size asked gets its texture at once,
  // a later size once it has been asked for a few frames running (a size that changes every
  // frame, as in a bounce, is drawn scaled from the nearest texture made).
  struct Drawn {
    SDL_Texture* texture = nullptr;
    int w = 0, h = 0;
    uint64_t serial = 0;                             // differs for every texture made
    bool opaque = false;                             // every pixel fully covers
    int trimX = 0, trimY = 0, trimW = 0, trimH = 0;  // the part that is not fully transparent
  };
  // Opaque pictures are made in `opaqueFormat` (an SDL pixel format; the screen's, so copies are
  // plain row copies), others as ARGB8888.
  Drawn TextureFor(SDL_Renderer* renderer, int w, int h, int64_t frame, uint32_t opaqueFormat = 0);
  // The texture at the picture's own size (parts drawn at several scales).
  Drawn OwnSizeTexture(SDL_Renderer* renderer, int64_t frame, uint32_t opaqueFormat = 0);
  // Starts making the pixels of a `w` x `h` texture on a preparer thread, ahead of the frame
  // that draws it (a first scene loading while its window opens). Called from the thread that
  // draws, before it draws.
  void Prepare(int w, int h, uint32_t opaqueFormat = 0);
  // Textures made so far (tests).
  size_t TexturesMade() const { return made_.size(); }
  // Lets every texture go (its renderer is about to end).
  void ReleaseTextures();

 private:
  struct Made {
    Drawn drawn;
    int64_t used = 0;
  };
  bool Make(SDL_Renderer* renderer, int w, int h, int64_t frame, uint32_t opaqueFormat);
  bool QueuePreparation(int w, int h, uint32_t opaqueFormat);
  void DropTextures();
  std::vector<Made> made_;
  SDL_Renderer* owner_ = nullptr;
  bool ownerScales_ = false;  // the owner draws textures scaled at no cost (not software)
  int askW_ = 0, askH_ = 0;
  int64_t askSince_ = 0, askLast_ = -100;
};

// The pixels of `rgba` (RGBA32, ARGB8888 or RGB888) resampled to `w` x `h` as ARGB8888: area
// averages when shrinking, linear when growing, with alpha premultiplied so edges do not darken.
SDL_Surface* ResampleToArgb(SDL_Surface* rgba, int w, int h);

struct SoundAsset : std::enable_shared_from_this<SoundAsset> {
  std::string name;
  std::filesystem::path file;
  double seconds = 0;  // length of the clip
  ~SoundAsset();
  // Decoded on first use (from any thread); nullptr when there is no audio device. One asked
  // for before the device opened is decoded by DecodeSoundsAskedEarly.
  Mix_Chunk* Chunk();
  bool Decoded() const { return tried_; }

 private:
  friend void DecodeSoundsAskedEarly();
  Mix_Chunk* Decode();
  std::mutex mutex_;
  Mix_Chunk* chunk_ = nullptr;
  std::atomic<bool> tried_{false};
  std::atomic<bool> askedEarly_{false};
};

// Decodes the sounds asked for while no device was open (the first scene's, while its window
// opened), on the thread that opens the device, before it says the device is open.
void DecodeSoundsAskedEarly();

using ImageRef = std::shared_ptr<ImageAsset>;

// The size an SVG gives itself in its <svg> tag (width and height, else the viewBox); {0, 0}
// when it gives none.
Vec2 SvgNativeSize(const std::string& head);

// The pixels an SVG of `native` size is rasterised at (see AssetLibrary::Image).
inline void SvgRasterSize(Vec2 native, float scale, int minSide, int maxSide, int* w, int* h) {
  float side = std::max(native.x, native.y);
  float k = std::min(std::max(scale, float(minSide) / side), float(maxSide) / side);
  *w = std::max(1, int(native.x * k));
  *h = std::max(1, int(native.y * k));
}

// Cooked pictures: the build rasterises the game's SVGs to PNG beside where the SVG would be,
// "art/logo.svg" to "art/logo.svg.<side>.png", once for each largest side the game asks for
// (a size that would repeat the next larger one is left out). The PNG carries the SVG's own
// size in a text chunk, so the picture keeps its size in the world.
inline constexpr int kCookedSides[] = {1280, 2048};
inline constexpr char kCookedSizeKey[] = "alefba-svg-size";  // value "W H"
inline std::string CookedName(const std::string& svg, int side) {
  return svg + "." + std::to_string(side) + ".png";
}
// The own size a cooked PNG carries; {0, 0} when `png` (its first bytes) carries none.
Vec2 CookedNativeSize(const std::string& png);
// `png` with `native` written into it as CookedNativeSize reads it; empty when it is no PNG.
std::string WithCookedSize(std::string png, Vec2 native);
using SoundRef = std::shared_ptr<SoundAsset>;

// Thread-safe cache of decoded assets under one content folder.
class AssetLibrary {
 public:
  explicit AssetLibrary(std::filesystem::path contentDir);
  const std::filesystem::path& ContentDir() const { return contentDir_; }
  // nullptr with *error set when the file is missing or cannot be decoded. SVGs are rasterised
  // at `svgScale` times their own size so they stay sharp when scaled up, but never larger than
  // `svgMaxSide` pixels a side, which bounds the memory of full-screen pictures, and never
  // smaller than `svgMinSide`.
  // NOTE: the cache holds pictures only while some scene uses them.
  ImageRef Image(const std::string& name, std::string* error);
  SoundRef Sound(const std::string& name, std::string* error);
  // Images decoded from bytes (web images); not cached. `type` ("PNG", "JPG", "GIF") decodes
  // the bytes as that format only, instead of guessing the format from what they contain.
  static ImageRef ImageFromBytes(const std::string& bytes, std::string* error,
                                 const char* type = nullptr);
  float svgScale = 2.0f;
  int svgMaxSide = 1600;
  int svgMinSide = 384;
  // Rasterise SVGs when first drawn instead of when loaded (headless runs that rarely draw).
  // A file is still parsed at load, so a broken picture fails the load either way.
  bool lazySvg = false;

 private:
  // The cooked PNG that stands for `svg`; empty when none was made.
  std::filesystem::path CookedFile(const std::filesystem::path& svg) const;
  std::filesystem::path contentDir_;
  std::mutex mutex_;
  std::map<std::string, std::weak_ptr<ImageAsset>> images_;
  std::map<std::string, std::weak_ptr<SoundAsset>> sounds_;
};

}  // namespace alefba
