// Drawing through SDL2's renderer, so the same code draws in a window or into an off-screen
// surface (headless screenshots).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/core/math.h"
#include "engine/core/object.h"
#include "engine/scenes/assets.h"

struct SDL_Renderer;
struct SDL_Texture;
struct SDL_Vertex;
struct SDL_Rect;
struct SDL_Surface;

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
  uint64_t version_ = 0;  // changes with every frame written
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
  // `screenFormat` is the SDL pixel format of an off-screen target (a window's is found
  // alone); opaque pictures are made in it so that copying them is a plain row copy.
  // `screen` is the surface an off-screen software renderer draws into (a window's is found
  // alone); with it, plain copies are blended by hand (engine/render/blit.h).
  Renderer(SDL_Renderer* sdl, TextShaper* text, uint32_t screenFormat = 0,
           SDL_Surface* screen = nullptr);
  // A renderer for a `width` x `height` screen that is not there yet (a window opening): its
  // frames draw nothing, but start making the pictures and texts they show, so the first frame
  // on the screen finds them made. Attach gives it the screen, once.
  Renderer(TextShaper* text, int width, int height);
  void Attach(SDL_Renderer* sdl, uint32_t screenFormat = 0, SDL_Surface* screen = nullptr);
  ~Renderer();
  SDL_Renderer* Sdl() const { return sdl_; }
  TextShaper* Text() const { return text_; }
  int Width() const;
  int Height() const;

  void Clear(Color c);

  // A frame's drawing is gathered between BeginFrame and EndFrame and compared with the frame
  // before: an unchanged frame draws nothing, and with the software renderer (whose screen
  // keeps its pixels) only the parts that changed are drawn again. Outside a frame every call
  // draws at once.
  void BeginFrame();
  // True when it drew (the screen needs presenting).
  bool EndFrame();
  bool LastFrameDrew() const { return lastDrew_; }
  // The screen boxes the last frame drew (the whole screen when it drew everything).
  const std::vector<SDL_Rect>& DrawnAreas() const { return drawnAreas_; }
  // The next frame is drawn whole (the screen was lost, exposed or resized).
  void Invalidate() { valid_ = false; }
  // Whether the loop presents only frames that drew. Until it says so, renderers whose screen
  // does not keep its pixels (GL) draw every frame whole.
  void SetSkipUnchangedFrames(bool on) { skipUnchanged_ = on; }
  // Whether the screen keeps its pixels between frames (the software renderer).
  bool KeepsPixels() const { return keepsPixels_; }
  // Text bitmaps kept for the frames to come (tests).
  size_t CachedTexts() const { return textCache_.size(); }
  // Clips what follows to `r` (screen pixels); nullptr for the whole screen.
  void SetClip(const Rect* r);
  struct FrameStats {
    int commands = 0;      // gathered this frame, after culling
    int culled = 0;        // off screen, dropped
    int drawn = 0;         // commands run (a command may run once per changed area)
    long dirtyPixels = 0;  // screen pixels drawn again
  };
  const FrameStats& Stats() const { return stats_; }
  // Draws `image` (or a solid quad when null) over `local` mapped by `toScreen`.
  void DrawImage(const Affine& toScreen, Rect local, ImageAsset* image, Color tint,
                 const FillSpec& fill = {}, bool flipX = false);
  // Draws part `uv` of `image` (0..1 of the picture from its top-left corner, y down) over
  // `local`, mirrored left to right when `flipX`. `ownSize` takes the picture at its own size
  // (parts cut at different scales, as nine-slice borders), else at the size this part implies.
  void DrawImagePart(const Affine& toScreen, Rect local, ImageAsset* image, Rect uv, Color tint,
                     bool flipX, bool ownSize);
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
  struct Command;
  struct Gathered;
  struct Source;
  void CopyRect(const Source& src, const Affine& toScreen, Rect part, Rect whole, Color tint,
                bool flipX, const Rect* uv = nullptr, bool ownSize = false);
  void Geometry(const Source& src, const std::vector<SDL_Vertex>& v, const std::vector<int>& idx);
  // The screen, or the part of it the clip leaves.
  SDL_Rect CurrentClip();
  void Add(Command& c);
  void Run(const Command& c, const Gathered& g, const SDL_Rect* area);
  bool OwnCopy(const Command& c, const SDL_Rect& clip);
  SDL_Surface* ScreenSurface();
  SDL_Surface* screen_ = nullptr;
  // The software renderer turns a picture anew at every draw; a turned draw that holds still
  // is turned once into a texture of its own, then copied.
  struct Turned;
  Turned* Turn(const Command& c);
  SDL_Texture* TurnedCopy(const Command& c, SDL_Rect* box);
  bool MakeTurn(const Command& c, Turned& t);
  SDL_Texture* White();
  SDL_Texture* white_ = nullptr;
  SDL_Renderer* sdl_;
  TextShaper* text_;
  std::unordered_map<std::string, std::unique_ptr<CachedText>> textCache_;
  struct TextSize {
    float size = 0;
    int64_t since = -1000, last = -1000;  // frames: since the size last changed, last drawn
  };
  std::unordered_map<std::string, TextSize> textSizes_;
  std::unique_ptr<Gathered> frame_, last_;
  std::vector<SDL_Rect> drawnAreas_;
  bool gathering_ = false, valid_ = false, lastDrew_ = true, skipUnchanged_ = false,
       keepsPixels_ = false;
  int64_t frameCount_ = 0;
  uint32_t screenFormat_ = 0;
  std::unordered_map<std::string, std::unique_ptr<Turned>> turned_;
  int outW_ = 0, outH_ = 0;
  int aheadW_ = 0, aheadH_ = 0;  // the screen's size before there is one
  bool clipOn_ = false;
  int clip_[4] = {0, 0, 0, 0};
  FrameStats stats_;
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
