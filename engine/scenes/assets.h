// Images and sounds named by scene files, decoded off the main thread and shared.
//
// NOTE: Decoding (PNG, SVG, WAV) may run on a loader thread; textures and mixer chunks are made
// on the main thread the first time they are used, because SDL renderers are single-threaded.
#pragma once

#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "engine/core/math.h"

struct SDL_Surface;
struct SDL_Texture;
struct SDL_Renderer;
struct Mix_Chunk;

namespace alefba {

struct ImageAsset {
  std::string name;  // as the scene file names it, relative to content/
  SDL_Surface* surface = nullptr;
  int width = 0, height = 0;
  float rasterScale = 1;  // pixels drawn per pixel of the source (SVGs are rasterised larger)
  // An SVG not yet rasterised (lazy libraries): drawn to width x height on first use.
  std::filesystem::path pendingSvg;
  ~ImageAsset();
  // Makes (once) and returns the texture for `renderer`.
  SDL_Texture* Texture(SDL_Renderer* renderer);

 private:
  SDL_Texture* texture_ = nullptr;
  SDL_Renderer* textureOwner_ = nullptr;
};

struct SoundAsset {
  std::string name;
  std::filesystem::path file;
  double seconds = 0;  // length of the clip
  ~SoundAsset();
  Mix_Chunk* Chunk();  // loaded on first use; nullptr when there is no audio device

 private:
  Mix_Chunk* chunk_ = nullptr;
  bool tried_ = false;
};

using ImageRef = std::shared_ptr<ImageAsset>;

// The size an SVG gives itself in its <svg> tag (width and height, else the viewBox); {0, 0}
// when it gives none.
Vec2 SvgNativeSize(const std::string& head);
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
  static ImageRef ImageFromBytes(const std::string& bytes, std::string* error, const char* type = nullptr);
  float svgScale = 2.0f;
  int svgMaxSide = 1600;
  int svgMinSide = 384;
  // Rasterise SVGs when first drawn instead of when loaded (headless runs that rarely draw).
  // A file is still parsed at load, so a broken picture fails the load either way.
  bool lazySvg = false;

 private:
  std::filesystem::path contentDir_;
  std::mutex mutex_;
  std::map<std::string, std::weak_ptr<ImageAsset>> images_;
  std::map<std::string, std::weak_ptr<SoundAsset>> sounds_;
};

}  // namespace alefba
