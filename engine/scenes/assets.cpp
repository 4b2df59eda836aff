#include "engine/scenes/assets.h"

#include <SDL.h>
#include <SDL_image.h>
#include <SDL_mixer.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>

namespace alefba {

namespace {
std::filesystem::path ResolveAsset(const std::filesystem::path& contentDir, const std::string& name) {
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
}  // namespace

Vec2 SvgNativeSize(const std::string& head) {
  size_t open = head.find("<svg");
  if (open == std::string::npos) return {};
  size_t close = head.find('>', open);
  std::string tag = head.substr(open, close == std::string::npos ? std::string::npos : close - open);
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

ImageAsset::~ImageAsset() {
  if (texture_) SDL_DestroyTexture(texture_);
  if (surface) SDL_FreeSurface(surface);
}

namespace {
// An SVG drawn at w x h pixels, as RGBA; null when it cannot be read.
SDL_Surface* RasteriseSvg(const std::filesystem::path& path, int w, int h) {
  SDL_RWops* rw = SDL_RWFromFile(path.string().c_str(), "rb");
  SDL_Surface* s = rw ? IMG_LoadSizedSVG_RW(rw, w, h) : nullptr;
  if (rw) SDL_RWclose(rw);
  return ToRgba(s);
}
}  // namespace

SDL_Texture* ImageAsset::Texture(SDL_Renderer* renderer) {
  if (texture_ && textureOwner_ == renderer) return texture_;
  if (texture_) SDL_DestroyTexture(texture_);
  if (!surface && !pendingSvg.empty()) {
    surface = RasteriseSvg(pendingSvg, width, height);
    pendingSvg.clear();
  }
  texture_ = surface ? SDL_CreateTextureFromSurface(renderer, surface) : nullptr;
  if (texture_) {
    // The renderer keeps its own copy; one copy of each picture is enough.
    SDL_FreeSurface(surface);
    surface = nullptr;
    SDL_SetTextureBlendMode(texture_, SDL_BLENDMODE_BLEND);
    SDL_SetTextureScaleMode(texture_, SDL_ScaleModeLinear);
  }
  textureOwner_ = renderer;
  return texture_;
}

SoundAsset::~SoundAsset() {
  if (chunk_) Mix_FreeChunk(chunk_);
}

Mix_Chunk* SoundAsset::Chunk() {
  if (tried_) return chunk_;
  tried_ = true;
  int freq = 0, channels = 0;
  Uint16 format = 0;
  if (Mix_QuerySpec(&freq, &format, &channels) == 0) return nullptr;  // no audio device
  chunk_ = Mix_LoadWAV(file.string().c_str());
  return chunk_;
}

AssetLibrary::AssetLibrary(std::filesystem::path contentDir) : contentDir_(std::move(contentDir)) {}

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
  if (!std::filesystem::exists(path)) {
    if (error) *error = "image file \"" + name + "\" not found (looked at " + path.string() + ")";
    return nullptr;
  }
  SDL_Surface* s = nullptr;
  float rasterScale = 1;
  int w = 0, h = 0;
  std::filesystem::path pending;  // a lazy SVG, drawn when first used
  if (path.extension() == ".svg") {
    // One rasterisation at the final size; the picture's own size comes from its header.
    std::ifstream in(path, std::ios::binary);
    std::string head(4096, '\0');
    in.read(head.data(), long(head.size()));
    head.resize(size_t(in.gcount()));
    Vec2 native = SvgNativeSize(head);
    if (native.x > 0 && native.y > 0) {
      float side = std::max(native.x, native.y);
      float scale = std::min(std::max(svgScale, float(svgMinSide) / side), float(svgMaxSide) / side);
      w = std::max(1, int(native.x * scale));
      h = std::max(1, int(native.y * scale));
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
    s = ToRgba(IMG_Load(path.string().c_str()));
  }
  if (!s && pending.empty()) {
    if (error) *error = "image file \"" + name + "\" could not be decoded: " + IMG_GetError();
    return nullptr;
  }
  auto img = std::make_shared<ImageAsset>();
  img->name = name;
  img->surface = s;
  img->pendingSvg = pending;
  img->width = s ? s->w : w;
  img->height = s ? s->h : h;
  img->rasterScale = rasterScale;
  std::lock_guard lock(mutex_);
  images_[name] = img;
  return img;
}

ImageRef AssetLibrary::ImageFromBytes(const std::string& bytes, std::string* error, const char* type) {
  SDL_RWops* rw = SDL_RWFromConstMem(bytes.data(), int(bytes.size()));
  SDL_Surface* s = rw ? ToRgba(type ? IMG_LoadTyped_RW(rw, 1, type) : IMG_Load_RW(rw, 1)) : nullptr;
  if (!s) {
    if (error) *error = std::string("not a picture: ") + IMG_GetError();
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
  SDL_AudioSpec spec;
  Uint8* buf = nullptr;
  Uint32 len = 0;
  if (!std::filesystem::exists(path) || !SDL_LoadWAV(path.string().c_str(), &spec, &buf, &len)) {
    if (error)
      *error = "sound file \"" + name + "\" not found or not a WAV file (looked at " + path.string() +
               "; run scripts/setup to make the game's sounds)";
    return nullptr;
  }
  int frameBytes = (SDL_AUDIO_BITSIZE(spec.format) / 8) * spec.channels;
  double seconds = frameBytes && spec.freq ? double(len) / frameBytes / spec.freq : 0;
  SDL_FreeWAV(buf);
  auto snd = std::make_shared<SoundAsset>();
  snd->name = name;
  snd->file = path;
  snd->seconds = seconds;
  std::lock_guard lock(mutex_);
  sounds_[name] = snd;
  return snd;
}

}  // namespace alefba
