// Drawing through SDL2's renderer, so the same code draws in a window or into an off-screen
// surface (headless screenshots).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/scenes/assets.h"
#include "engine/core/math.h"
#include "engine/core/object.h"

struct SDL_Renderer;
struct SDL_Texture;

namespace alefba {

class TextShaper;
struct TextStyle;

// A picture that changes while it is shown (video): an SDL streaming texture that frames are
// written into. Like image textures it belongs to one renderer and must go before it.
class VideoTexture {
 public:
  VideoTexture() = default;
  ~VideoTexture();
  VideoTexture(const VideoTexture&) = delete;
  VideoTexture& operator=(const VideoTexture&) = delete;
  // Writes a `width` x `height` RGBA frame: `fill` gets the locked rows and their pitch. The
  // texture is made again when the size or the renderer changes. False when SDL refuses.
  bool Upload(SDL_Renderer* renderer, int width, int height,
              const std::function<void(uint8_t* pixels, int pitch)>& fill);
  // Whether the texture holds a frame for `renderer`.
  bool ReadyFor(SDL_Renderer* renderer) const { return texture_ && owner_ == renderer && filled_; }
  int Width() const { return width_; }
  int Height() const { return height_; }

 private:
  friend class Renderer;
  SDL_Texture* texture_ = nullptr;
  SDL_Renderer* owner_ = nullptr;
  int width_ = 0, height_ = 0;
  bool filled_ = false;
};

// How much of an image is shown (a UI fill amount).
struct FillSpec {
  enum class Method { None, Horizontal, Vertical, Radial360 };
  enum class Origin { Bottom, Right, Top, Left };  // radial: where the sweep starts
  Method method = Method::None;
  Origin origin = Origin::Bottom;  // horizontal: Left/Right; vertical: Bottom/Top
  bool clockwise = true;
  float amount = 1;  // 0..1
};

class Renderer {
 public:
  Renderer(SDL_Renderer* sdl, TextShaper* text);
  ~Renderer();
  SDL_Renderer* Sdl() const { return sdl_; }
  TextShaper* Text() const { return text_; }
  int Width() const;
  int Height() const;

  void Clear(Color c);
  // Draws `image` (or a solid quad when null) over `local` mapped by `toScreen`.
  void DrawImage(const Affine& toScreen, Rect local, ImageAsset* image, Color tint,
                 const FillSpec& fill = {}, bool flipX = false);
  // Draws the frame held by `video` over `local`; nothing when it holds none for this renderer.
  void DrawVideo(const Affine& toScreen, Rect local, const VideoTexture& video, Color tint);
  // A polyline `width` pixels wide through points given in the space `toScreen` maps from.
  void DrawPolyline(const Affine& toScreen, const std::vector<Vec2>& points, float width,
                    Color color, bool loop = false);
  // Draws text with its `pivot` (0..1 of the text's box) at the local origin; `unitsPerPixel`
  // converts the bitmap to local units. Bitmaps are cached by text and style.
  void DrawText(const Affine& toScreen, const std::string& text, const TextStyle& style,
                float unitsPerPixel, Color color, Vec2 pivot = {0.5f, 0.5f});

 private:
  struct CachedText;
  void CopyRect(SDL_Texture* tex, const Affine& toScreen, Rect part, Rect whole, Color tint, bool flipX);
  SDL_Texture* white_ = nullptr;
  SDL_Renderer* sdl_;
  TextShaper* text_;
  std::unordered_map<std::string, std::unique_ptr<CachedText>> textCache_;
};

// What a drawing component gets: the renderer and the map from its object to the screen.
class RenderContext {
 public:
  Renderer& renderer;
  Affine layerToScreen;  // world (camera) or canvas space to screen pixels
  float pixelsPerUnit = 1;
  Affine ObjectToScreen(const GameObject& obj) const { return layerToScreen * obj.WorldMatrix(); }
};

}  // namespace alefba
