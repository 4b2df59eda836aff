// The share panel as drawn: the invitation's emoji show as pictures, not as empty boxes.
#include <gtest/gtest.h>

#include "engine/core/scene.h"
#include "outreach/share_and_rate.h"
#include "tests/support/game_fixture.h"
#include "tests/support/offscreen_screen.h"

namespace alefba {
namespace {

TEST(SharePanel, DrawsTheInvitationsEmojiAsPictures) {
  test_support::GameFixture game;
  ASSERT_TRUE(game.Start("menu"));
  game.RunFor(4.2);
  auto* share = game.Object("Outreach")->Get<ShareAndRate>();
  ASSERT_NE(share, nullptr);
  share->OnAndroidTextSharingClick();
  game.Frame();
  ASSERT_TRUE(game.Object("Canvas/ShareSheet")->ActiveSelf());
  struct Size {
    int w, h;
  };
  for (Size size : {Size{1280, 720}, Size{960, 720}, Size{1680, 720}}) {
    test_support::OffscreenScreen screen(size.w, size.h, true);
    if (!screen.shaper) GTEST_SKIP() << "no font";
    game.engine->SetScreenSize(size.w, size.h);
    game.engine->Draw(*screen.renderer);
    SDL_SaveBMP(screen.surface,
                (::testing::TempDir() + "share_panel_" + std::to_string(size.w) + ".bmp").c_str());
    // The faces' yellow, in the middle of the panel where the emptied line is.
    int yellow = 0;
    for (int y = size.h * 38 / 100; y < size.h * 60 / 100; ++y)
      for (int x = size.w / 2 - 140; x < size.w / 2 + 140; ++x) {
        SDL_Color c = screen.At(x, y);
        if (c.r > 230 && c.g > 170 && c.g < 220 && c.b < 120) ++yellow;
      }
    EXPECT_GT(yellow, 3 * 200) << "three faces of about 30 px at " << size.w << "x" << size.h;
  }
}

}  // namespace
}  // namespace alefba
