// An off-screen software renderer whose pixels a test reads back.
#pragma once

#include <SDL.h>

#include <filesystem>
#include <memory>
#include <string>

#include "engine/render/render.h"
#include "engine/scenes/assets.h"
#include "engine/text/text_shaper.h"

namespace alefba::test_support {

// Owns the surface, the SDL renderer drawing into it and the engine's Renderer on top. Without
// `text` the shaper stays null, and Renderer is given that null pointer.
struct OffscreenScreen {
  // With `text`, the game's fonts are loaded so texts draw too.
  OffscreenScreen(int w, int h, bool text = false) {
    surface = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_RGBA32);
    sdl = SDL_CreateSoftwareRenderer(surface);
    if (text) {
      std::string error;
      shaper = TextShaper::Create(std::filesystem::path(ALEFBA_CONTENT_DIR) / "fonts.json",
                                  ALEFBA_CONTENT_DIR, &error);
    }
    renderer = std::make_unique<Renderer>(sdl, shaper.get());
  }
  ~OffscreenScreen() {
    // Taken down in reverse order of building: the Renderer uses `sdl`, the textures belong to
    // `sdl`, and `sdl` draws into `surface`.
    renderer.reset();
    ReleaseRendererTextures(sdl);
    SDL_DestroyRenderer(sdl);
    SDL_FreeSurface(surface);
  }
  OffscreenScreen(const OffscreenScreen&) = delete;
  OffscreenScreen& operator=(const OffscreenScreen&) = delete;

  SDL_Color At(int x, int y) const {
    // Rows are `pitch` bytes apart, which may exceed w * 4. With a pitch of 256, pixel (3, 2)
    // starts at byte 2 * 256 + 3 * 4 = 524. The point must lie inside the surface.
    auto* p = static_cast<uint8_t*>(surface->pixels) + y * surface->pitch + x * 4;
    return {p[0], p[1], p[2], p[3]};
  }
  SDL_Surface* surface;
  SDL_Renderer* sdl;
  std::unique_ptr<TextShaper> shaper;
  std::unique_ptr<Renderer> renderer;
};

}  // namespace alefba::test_support
