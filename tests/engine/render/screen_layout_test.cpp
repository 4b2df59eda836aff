// The game's scenes on screens of many shapes, and on a screen resized while a scene runs:
// every camera draws inside the screen, UI that is whole on a 16:9 screen stays whole, and a
// resize lays the scene out as a fresh start at the new size would.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>

#include "engine/core/scene.h"
#include "engine/render/camera.h"
#include "engine/render/canvas.h"
#include "engine/render/stage.h"
#include "tests/support/game_fixture.h"
#include "tests/support/param_name.h"

namespace alefba {
namespace {

using test_support::GameFixture;

struct Size {
  int w, h;
};

std::string Name(Size s) { return std::to_string(s.w) + "x" + std::to_string(s.h); }

// Screen rectangles of every UI object and every camera of the running scenes, by path.
struct Layout {
  std::map<std::string, PixelRect> ui;
  std::map<std::string, PixelRect> cameras;
};

PixelRect Bounds(const Affine& m, Rect r) {
  Vec2 corners[] = {m.Apply({r.x, r.y}), m.Apply({r.x + r.w, r.y}), m.Apply({r.x, r.y + r.h}),
                    m.Apply({r.x + r.w, r.y + r.h})};
  float x0 = corners[0].x, x1 = x0, y0 = corners[0].y, y1 = y0;
  for (Vec2 c : corners) {
    x0 = std::min(x0, c.x), x1 = std::max(x1, c.x);
    y0 = std::min(y0, c.y), y1 = std::max(y1, c.y);
  }
  return {x0, y0, x1 - x0, y1 - y0};
}

void CollectUi(const GameObject& o, const Affine& toScreen, Layout& out) {
  for (auto& c : o.Children()) {
    if (!c->ActiveSelf() || !c->visible) continue;
    if (c->rect.used) out.ui[c->Path()] = Bounds(toScreen * c->WorldMatrix(), c->LocalRect());
    CollectUi(*c, toScreen, out);
  }
}

void Collect(const GameObject& o, Layout& out) {
  for (auto& c : o.Children()) {
    if (!c->ActiveSelf()) continue;
    if (auto* cam = c->Get<Camera>(); cam && cam->enabled())
      out.cameras[c->Path()] = cam->ScreenArea();
    if (auto* cv = c->Get<Canvas>(); cv && cv->enabled()) {
      CollectUi(*c, cv->ToScreen(), out);
      continue;
    }
    Collect(*c, out);
  }
}

Layout LayoutOf(const Engine& e) {
  Layout l;
  Collect(e.ActiveScene()->Root(), l);
  Collect(e.PersistentScene().Root(), l);
  return l;
}

bool Inside(PixelRect r, Size screen, float slack) {
  return r.x >= -slack && r.y >= -slack && r.x + r.w <= screen.w + slack &&
         r.y + r.h <= screen.h + slack;
}

std::string Text(PixelRect r) {
  return "[" + std::to_string(r.x) + ", " + std::to_string(r.y) + ", " + std::to_string(r.w) +
         " x " + std::to_string(r.h) + "]";
}

// Starts `scene` on a screen of `size` and runs `seconds`, resizing to `later` halfway when given.
Layout RunScene(const std::string& scene, Size size, double seconds, const Size* later = nullptr) {
  GameFixture game;
  game.engine->SetScreenSize(size.w, size.h);
  EXPECT_TRUE(game.Start(scene)) << (game.EventsOf("error").empty()
                                         ? ""
                                         : game.EventsOf("error")[0].text);
  int frames = int(seconds * 60 + 0.5);
  for (int i = 0; i < frames; ++i) {
    if (later && i == frames / 2) game.engine->SetScreenSize(later->w, later->h);
    game.Frame();
  }
  return LayoutOf(*game.engine);
}

struct LayoutCase {
  const char* what;
  const char* scene;
  double seconds;  // long enough for the scene's opening moves, short of its next scene
};

const LayoutCase kScenes[] = {
    {"startup", "startup", 1.0},
    {"intro", "intro", 2.0},
    {"main", "main", 2.0},
    {"menu", "menu", 2.0},
};

const Size kScreens[] = {{800, 600},   {1024, 768}, {1280, 720}, {2560, 1080}, {1920, 480},
                         {1000, 1000}, {720, 1280}, {600, 1000}, {360, 800}};

class ScreenLayout : public ::testing::TestWithParam<LayoutCase> {};

TEST_P(ScreenLayout, CamerasAndWholeUiStayOnEveryScreen) {
  const LayoutCase& c = GetParam();
  const Size wide{1280, 720};
  Layout reference = RunScene(c.scene, wide, c.seconds);
  for (Size screen : kScreens) {
    SCOPED_TRACE(Name(screen));
    Layout got = RunScene(c.scene, screen, c.seconds);
    float slack = 1.5f;
    for (auto& [path, area] : got.cameras) {
      EXPECT_TRUE(Inside(area, screen, slack)) << "camera " << path << " draws at " << Text(area);
      EXPECT_GT(area.w * area.h, 0) << "camera " << path;
    }
    PixelRect stage = StageOf(screen.w, screen.h);
    for (auto& [path, was] : reference.ui) {
      if (!Inside(was, wide, slack) || was.w * was.h <= 0) continue;  // partly off screen by design
      auto it = got.ui.find(path);
      if (it == got.ui.end()) continue;
      EXPECT_TRUE(Inside(it->second, screen, slack)) << path << " is at " << Text(it->second);
      // A UI that fits the stage is not shrunk to a sliver either.
      EXPECT_GE(it->second.h, was.h * stage.h / 720 - slack) << path;
    }
  }
}

TEST_P(ScreenLayout, AResizeLaysTheSceneOutAsAFreshStartWould) {
  const LayoutCase& c = GetParam();
  for (Size to : {Size{800, 600}, Size{720, 1280}, Size{2560, 1080}}) {
    SCOPED_TRACE("to " + Name(to));
    Layout fresh = RunScene(c.scene, to, c.seconds);
    Layout resized = RunScene(c.scene, {1280, 720}, c.seconds, &to);
    for (auto group : {&Layout::cameras, &Layout::ui})
      for (auto& [path, want] : fresh.*group) {
        auto it = (resized.*group).find(path);
        if (it == (resized.*group).end()) continue;  // made at start for the screen it had
        PixelRect got = it->second;
        EXPECT_NEAR(got.x, want.x, 0.5f) << path;
        EXPECT_NEAR(got.y, want.y, 0.5f) << path;
        EXPECT_NEAR(got.w, want.w, 0.5f) << path;
        EXPECT_NEAR(got.h, want.h, 0.5f) << path;
      }
  }
}

INSTANTIATE_TEST_SUITE_P(GameScenes, ScreenLayout, ::testing::ValuesIn(kScenes),
                         test_support::NameByWhat{});

TEST(StageTest, TallScreensGetAFourByThreeBandAndOthersTheWholeScreen) {
  struct Case {
    Size screen;
    PixelRect want;
  };
  for (const Case& c :
       {Case{{1280, 720}, {0, 0, 1280, 720}}, Case{{800, 600}, {0, 0, 800, 600}},
        Case{{2560, 1080}, {0, 0, 2560, 1080}}, Case{{720, 1280}, {0, 370, 720, 540}},
        Case{{1000, 1000}, {0, 125, 1000, 750}}, Case{{0, 0}, {0, 0.125f, 1, 0.75f}}}) {
    SCOPED_TRACE(Name(c.screen));
    PixelRect got = StageOf(c.screen.w, c.screen.h);
    EXPECT_NEAR(got.x, c.want.x, 1e-3f);
    EXPECT_NEAR(got.y, c.want.y, 1e-3f);
    EXPECT_NEAR(got.w, c.want.w, 1e-3f);
    EXPECT_NEAR(got.h, c.want.h, 1e-3f);
  }
}

}  // namespace
}  // namespace alefba
