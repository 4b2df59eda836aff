// A window's first scene is drawn ahead while the window opens: a renderer without a screen
// starts the pictures and texts its frame shows, and the first frame on the screen, though it
// has only a frame's making time, finds them all made and draws whole.
#include <SDL.h>
#include <gtest/gtest.h>

#include <vector>

#include "engine/render/frame_budget.h"
#include "engine/render/render.h"
#include "engine/scenes/assets.h"
#include "tests/support/game_fixture.h"
#include "tests/support/offscreen_screen.h"
#include "tests/support/require_fonts.h"

namespace alefba {
namespace {

using test_support::GameFixture;
using test_support::OffscreenScreen;

std::vector<uint8_t> Pixels(const OffscreenScreen& s) {
  const auto* p = static_cast<const uint8_t*>(s.surface->pixels);
  return {p, p + size_t(s.surface->pitch) * size_t(s.surface->h)};
}

TEST(DrawnAhead, TheFirstFrameOnTheScreenFindsItsPicturesAndTextsMade) {
  OffscreenScreen screen(1280, 720, true);
  if (!screen.shaper) ALEFBA_SKIP_WITHOUT_FONTS("no font for the titles");
  GameFixture game;
  ASSERT_TRUE(game.Start("startup"));
  game.Frame();
  Renderer ahead(screen.shaper.get(), 1280, 720);
  ahead.SetSkipUnchangedFrames(true);  // a window's frames, with their making time
  game.engine->Draw(ahead);
  EXPECT_FALSE(ahead.LastFrameDrew()) << "there is no screen to draw on yet";
  EXPECT_GT(ahead.CachedTexts(), 0u) << "the titles are rasterised ahead";
  WaitForPreparedPictures();

  ahead.Attach(screen.sdl, 0, screen.surface);
  game.engine->Draw(ahead);
  EXPECT_TRUE(ahead.LastFrameDrew()) << "nothing the first frame shows had to wait";

  // The same moment drawn the plain way, everything made as it is asked for.
  frame_budget::Start(0);
  OffscreenScreen plain(1280, 720, true);
  game.engine->Draw(*plain.renderer);
  EXPECT_EQ(Pixels(screen), Pixels(plain));
}

}  // namespace
}  // namespace alefba
