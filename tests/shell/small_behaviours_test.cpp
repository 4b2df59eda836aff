// The small scene behaviours: scrolling background, knob, letterbox, survivors, link, level
// gate, staggered animations and the word scene's skip control.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "engine/anim/animator.h"
#include "engine/anim/skeleton.h"
#include "engine/core/scene.h"
#include "engine/core/smooth_damp.h"
#include "engine/physics/physics.h"
#include "engine/render/camera.h"
#include "engine/render/sprite.h"
#include "shell/background_loop.h"
#include "shell/rotate.h"
#include "shell/survivors.h"
#include "tests/support/game_fixture.h"

namespace alefba {
namespace {

using test_support::GameFixture;
using test_support::TempContent;

// One scene file of the test's own, started on a screen of the given size.
struct OneScene {
  // Writes the JSON as scene "t", builds the game on that folder and starts it. The screen size
  // and `prepare` come before Start, so loading and the first frame already see them; stored
  // values set after it would miss that first frame. A failed load leaves `ok` false but keeps
  // `game`, so its error events can still be read.
  explicit OneScene(const std::string& json, int width = 1280, int height = 720,
                    const std::function<void(GameFixture&)>& prepare = {}) {
    content.WriteScene("t", json);
    game = std::make_unique<GameFixture>(content.Dir());
    game->engine->SetScreenSize(width, height);
    if (prepare) prepare(*game);
    ok = game->Start("t");
    // Test bodies therefore begin one frame into the scene, and expected values count that frame:
    // the creeping camera has made 61 steps after RunFor(1), not 60.
    if (ok) game->Frame();
  }
  GameObject* Object(const std::string& path) const { return game->Object(path); }
  // Gives an empty string when no error was reported, so a search for an expected word in it fails
  // the test instead of reading past the list.
  std::string FirstError() const {
    auto errors = game->EventsOf("error");
    return errors.empty() ? "" : errors[0].text;
  }
  // Declared before `game` so that it is destroyed after it: members go in reverse order, and the
  // game must not outlive the folder it was built on.
  TempContent content;
  std::unique_ptr<GameFixture> game;
  bool ok = false;
};

// Loads `json` expecting it to fail, and returns the load's message.
std::string LoadError(const std::string& json) {
  OneScene scene(json);
  // A fatal ASSERT needs a void function, so this only records the failure; the caller still gets
  // the message, or an empty string.
  EXPECT_FALSE(scene.ok) << json;
  return scene.FirstError();
}

// Brings an angle into one turn from 0. fmod keeps the sign of its argument, so -90 stays -90 and
// needs the added 360 to become 270.
float Angle360(float degrees) {
  float a = std::fmod(degrees, 360.f);
  return a < 0 ? a + 360 : a;
}

// ---------------------------------------------------------------- smoothing

TEST(SmoothDampTest, AStepFromRestFollowsTheSpring) {
  struct Case {
    float from, to, smoothTime, dt;
  };
  for (Case c : {Case{0, 1, 0.3f, 1.f / 60}, Case{5, -3, 0.3f, 1.f / 30}, Case{2, 12, 1, 0.1f}}) {
    float velocity = 0;
    float got = SmoothDamp(c.from, c.to, velocity, c.smoothTime, c.dt);
    // The damped spring's formula with `decay` standing in for exp(-x). From rest, (1 + x) * decay
    // of the distance is left after a step. For 0 to 1 over 0.3 s at 1/60 s: x = 0.111, decay =
    // 0.895, 0.9944 is left, so the first step is about 0.0056.
    float x = 2 / c.smoothTime * c.dt;
    float decay = 1 / (1 + x + 0.48f * x * x + 0.235f * x * x * x);
    EXPECT_NEAR(got, c.from + (c.to - c.from) * (1 - (1 + x) * decay), 1e-5f)
        << c.from << " to " << c.to;
    // A product is used so that one check serves both directions: going from 5 to -3, both factors
    // are negative.
    EXPECT_GT(velocity * (c.to - c.from), 0) << "the speed points at the target";
  }
}

TEST(SmoothDampTest, SettlesWithoutPassingTheTarget) {
  float x = 0, velocity = 0;
  // 120 frames are 2 seconds, more than six smoothing times, which is enough to come within 0.01
  // of the target. The velocity is carried from call to call; resetting it would restart the
  // spring from rest each frame.
  for (int i = 0; i < 120; ++i) {
    x = SmoothDamp(x, 10, velocity, 0.3f, 1.f / 60);
    ASSERT_LE(x, 10) << "frame " << i;
  }
  EXPECT_NEAR(x, 10, 0.01f);
  // Rushing at the target, a step stops on it rather than beyond it.
  velocity = 1000;
  // At 1000 units a second an undamped step of 1/60 s covers about 16.7 units, while the target is
  // 1 away. The result must be exactly the target and the velocity zero, or the next step would
  // carry on past it.
  EXPECT_FLOAT_EQ(SmoothDamp(9, 10, velocity, 0.3f, 1.f / 60), 10);
  EXPECT_FLOAT_EQ(velocity, 0);
}

TEST(SmoothDampTest, NoTimeNoMoveAndTheSpeedLimitHolds) {
  float velocity = 3;
  // A frame of zero length must leave both the position and the caller's velocity as they were, so
  // motion resumes unchanged on the next real frame.
  EXPECT_FLOAT_EQ(SmoothDamp(1, 9, velocity, 0.3f, 0), 1);
  EXPECT_FLOAT_EQ(velocity, 3);
  // At most 1 unit/s over 0.3 s: a target 100 away pulls like one 0.3 away.
  float limited = 0, near = 0;
  EXPECT_NEAR(SmoothDamp(0, 100, limited, 0.3f, 1.f / 60, 1),
              SmoothDamp(0, 0.3f, near, 0.3f, 1.f / 60), 1e-6f);
  EXPECT_NEAR(limited, near, 1e-6f);
}

// ---------------------------------------------------------------- backgroundLoop

// A camera whose screen's right edge is at world x 9 (900x500 pixels, half-height 5) and one
// layer "Hills" at y -2, z 1.
std::string LoopScene(const std::string& sprite, const std::string& scale, float choke,
                      float speed) {
  // `sprite` and `scale` are pasted in as raw JSON, so they must be valid JSON values, such as
  // "[4, 2]" for a size. The levels list refers to the layer by its object name.
  return R"({"objects": [
    {"name": "Camera", "components": [{"type": "Camera", "orthographicSize": 5},
      {"type": "backgroundLoop", "levels": ["Hills"], "choke": )" +
         std::to_string(choke) + R"(, "scrollSpeed": )" + std::to_string(speed) + R"(}]},
    {"name": "Hills", "position": [0, -2], "z": 1, "scale": )" +
         scale + R"(, "components": [{"type": "Sprite", "color": "#6a994e", "size": )" + sprite +
         "}]}]}";
}

// One place in the row: the tile's object name and the world x of its centre.
struct Tile {
  std::string name;
  float x;
};

// Reads the tiles in child order, not sorted by x. The loop keeps its row in that order, so a tile
// that moves must also change its place among the children.
std::vector<Tile> Tiles(GameObject* layer) {
  std::vector<Tile> out;
  for (auto& c : layer->Children()) out.push_back({c->name, c->WorldPosition().x});
  return out;
}

// Compares names and positions place by place. The size check is fatal because the loop indexes
// both lists; it leaves only this function, and the calling test goes on.
void ExpectTiles(GameObject* layer, const std::vector<Tile>& expect) {
  auto got = Tiles(layer);
  ASSERT_EQ(got.size(), expect.size());
  for (size_t i = 0; i < got.size(); ++i) {
    EXPECT_EQ(got[i].name, expect[i].name) << "place " << i;
    EXPECT_NEAR(got[i].x, expect[i].x, 1e-4f) << got[i].name;
  }
}

TEST(BackgroundLoopTest, BuildsARowOfTilesThenLinesItUpAroundTheCamera) {
  struct Case {
    const char* sprite;
    const char* scale;
    float choke;
    float tileWidth;  // drawn, in world units
    // The rows in child order after the helper's single frame, and after two more. At most one
    // tile moves per frame, so the row needs several frames to reach its final layout.
    std::vector<Tile> afterOneFrame, settled;
  };
  const std::vector<Case> cases = {
      // 4 wide, no choke: ceil(18 / 4) = 5, so 6 tiles at 0, 4, ... 20. The first frame
      // already brings the last tile round to the left of the first (-9 < 0 - 2).
      {"[4, 2]",
       "1",
       0,
       4,
       {{"Hills5", -4},
        {"Hills0", 0},
        {"Hills1", 4},
        {"Hills2", 8},
        {"Hills3", 12},
        {"Hills4", 16}},
       {{"Hills4", -8},
        {"Hills5", -4},
        {"Hills0", 0},
        {"Hills1", 4},
        {"Hills2", 8},
        {"Hills3", 12}}},
      // 3 wide at scale 2 with 1 trimmed: W = 5, ceil(18 / 5) = 4, tiles at 0, 5, ... 20;
      // recycled tiles step by 2 × (6 / 2 − 1) = 4.
      {"[3, 1]",
       "2",
       1,
       6,
       {{"Hills4", -4}, {"Hills0", 0}, {"Hills1", 5}, {"Hills2", 10}, {"Hills3", 15}},
       {{"Hills3", -8}, {"Hills4", -4}, {"Hills0", 0}, {"Hills1", 5}, {"Hills2", 10}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.sprite) + " scale " + c.scale);
    OneScene scene(LoopScene(c.sprite, c.scale, c.choke, 0), 900, 500);
    ASSERT_TRUE(scene.ok) << scene.FirstError();
    GameObject* hills = scene.Object("Hills");
    EXPECT_NEAR(scene.Object("Camera")->Get<backgroundLoop>()->screenBounds.x, 9, 1e-4f);
    ExpectTiles(hills, c.afterOneFrame);
    // The second frame moves one more tile left: with 4-wide tiles, -9 is less than -4 - 2, so
    // Hills4 goes to -8. The third changes nothing, since -9 is not less than -8 - 2. The trimmed
    // row has the same half width, 6 / 2 - 1 = 2, and settles alike.
    scene.game->Frame();
    scene.game->Frame();
    ExpectTiles(hills, c.settled);
    for (auto& tile : hills->Children()) {
      EXPECT_NEAR(tile->WorldPosition().y, -2, 1e-4f);
      EXPECT_FLOAT_EQ(tile->transform.z, 0) << "tiles sit at the layer's own depth";
      // In the second case 3 x 2 = 6. A tile that kept the layer's scale while also being its
      // child would be drawn 12 wide.
      EXPECT_NEAR(SpriteWorldWidth(*tile), c.tileWidth, 1e-4f) << "the layer's scale counts once";
      EXPECT_TRUE(tile->Get<Sprite>()->enabled());
    }
    EXPECT_FALSE(hills->Get<Sprite>()->enabled()) << "only the tiles draw the picture";
    // Looks only at the top of the scene, where a leftover template would stand beside the layer
    // and draw the picture once more.
    for (auto& top : scene.game->engine->ActiveScene()->Root().Children())
      EXPECT_EQ(top->name.find("(Clone)"), std::string::npos) << "the template copy is gone";
  }
}

TEST(BackgroundLoopTest, TheTileLeftBehindJumpsAheadOneTileAFrame) {
  OneScene scene(LoopScene("[4, 2]", "1", 0, 0), 900, 500);
  ASSERT_TRUE(scene.ok) << scene.FirstError();
  // Lets the row settle at -8 to 12 first. The scroll speed is 0, so from here the camera moves
  // only when the test sets its position.
  scene.game->RunFor(0.1);
  GameObject* camera = scene.Object("Camera");
  GameObject* hills = scene.Object("Hills");
  // The right edge (5.5 + 9) passes the last tile's edge (12 + 2).
  camera->transform.position.x = 5.5f;
  // 14.5 is beyond 14, so the first tile, Hills4 at -8, goes to the end at 12 + 4 = 16.
  scene.game->Frame();
  ExpectTiles(hills, {{"Hills5", -4},
                      {"Hills0", 0},
                      {"Hills1", 4},
                      {"Hills2", 8},
                      {"Hills3", 12},
                      {"Hills4", 16}});
  // Nothing may move now: the right edge 14.5 is short of 16 + 2, and the left edge -3.5 is not
  // below -4 - 2. A looser rule would make tiles jump back and forth between the two ends.
  scene.game->Frame();
  ExpectTiles(hills, {{"Hills5", -4},
                      {"Hills0", 0},
                      {"Hills1", 4},
                      {"Hills2", 8},
                      {"Hills3", 12},
                      {"Hills4", 16}});
  // A long jump still moves only one tile in a frame.
  camera->transform.position.x = 40;
  // The right edge is now at 49, many tiles past the row, yet only Hills5 moves this frame, from
  // -4 to 20. Hills0 follows in the next one, to 24.
  scene.game->Frame();
  ExpectTiles(hills, {{"Hills0", 0},
                      {"Hills1", 4},
                      {"Hills2", 8},
                      {"Hills3", 12},
                      {"Hills4", 16},
                      {"Hills5", 20}});
  scene.game->Frame();
  EXPECT_EQ(Tiles(hills).back().name, "Hills0");
  EXPECT_NEAR(Tiles(hills).back().x, 24, 1e-4f);
}

TEST(BackgroundLoopTest, TheCameraCreepsAtASteadyPace) {
  OneScene scene(LoopScene("[4, 2]", "1", 0, 3), 900, 500);
  ASSERT_TRUE(scene.ok) << scene.FirstError();
  GameObject* camera = scene.Object("Camera");
  float velocity = 0;
  // The expected pace: one smoothing step from rest towards a point `scrollSpeed` ahead, about
  // 0.0168 units a frame. This is much slower than 3 units a second, because the velocity is not
  // carried over between frames.
  float step = SmoothDamp(0, 3, velocity, 0.3f, 1.f / 60);
  // Shown at whole screen pixels, within half a pixel of where the creep has got to.
  float ppu = camera->Get<Camera>()->PixelsPerUnit();
  // Tells whether x falls on a whole pixel, with a small allowance for float error.
  auto onWholePixel = [&](float x) { return std::fabs(x * ppu - std::round(x * ppu)) < 1e-3f; };
  EXPECT_NEAR(camera->transform.position.x, step, 0.5f / ppu + 1e-5f);
  EXPECT_TRUE(onWholePixel(camera->transform.position.x));
  scene.game->RunFor(1);  // 60 frames more
  // Starting from rest each frame, every frame moves the same distance: no rounding adds up.
  EXPECT_NEAR(camera->transform.position.x, 61 * step, 0.5f / ppu + 1e-3f);
  EXPECT_TRUE(onWholePixel(camera->transform.position.x));
  EXPECT_FLOAT_EQ(camera->transform.position.y, 0);
}

TEST(BackgroundLoopTest, SceneMistakesAreNamed) {
  struct Case {
    std::string json;
    const char* mentions;
  };
  for (
      const Case& c : {
          Case{
              R"({"objects": [{"name": "Cam", "components": [{"type": "backgroundLoop", "levels": []}]}]})",
              "Camera"},
          Case{
              R"({"objects": [{"name": "Cam", "components": [{"type": "Camera"}, {"type": "backgroundLoop", "levels": ["Sky"]}]},
                 {"name": "Sky"}]})",
              "Sprite"},
      }) {
    std::string error = LoadError(c.json);
    EXPECT_NE(error.find(c.mentions), std::string::npos) << error;
  }
  // Sizes are known only when the scene runs: a tile no wider than the choke is reported then.
  OneScene scene(LoopScene("[4, 2]", "1", 4, 0), 900, 500);
  // Unlike the cases above, the load succeeds and the mistake arrives as an error event. The
  // spacing would be 4 - 4 = 0, which gives no usable tile count, so no tiles may be built.
  ASSERT_TRUE(scene.ok);
  EXPECT_NE(scene.FirstError().find("choke"), std::string::npos) << scene.FirstError();
  EXPECT_TRUE(scene.Object("Hills")->Children().empty());
}

// ---------------------------------------------------------------- rotate

// World to screen pixels for a camera of half-height 5 on 1280x720.
Vec2 Screen(Vec2 world) { return {640 + world.x * 72, 360 - world.y * 72}; }

// On a press the knob stores base = pointer angle - own rotation; while dragged, its rotation is
// pointer angle - base. From 30 degrees, pressed at angle 0, base is -30; dragging to 180 gives
// 180 + 30 = 210.
TEST(RotateTest, TheKnobFollowsThePointerKeepingItsOffset) {
  struct Case {
    Vec2 at;
    float startAngle;
    Vec2 press, drag;  // pointer, relative to the knob's centre
    float base, end;
  };
  for (Case c :
       {Case{{0, 0}, 0, {1, 0}, {0, 1}, 0, 90}, Case{{0, 0}, 0, {1, 0}, {0, -1}, 0, -90},
        Case{{0, 0}, 0, {0, 1}, {-1, 0}, 90, 90}, Case{{2, 1}, 30, {1, 0}, {-1, 0}, -30, 210},
        Case{{-3, -2}, -45, {1, 1}, {1, 1}, 90, -45}}) {
    SCOPED_TRACE(std::to_string(c.at.x) + "," + std::to_string(c.at.y) + " from " +
                 std::to_string(c.startAngle));
    // The 4 x 4 collider reaches at least 2 units from the centre, so the press points, at most
    // (1, 1) away, land on the knob even when it starts rotated.
    OneScene scene(
        R"({"objects": [{"name": "Camera", "components": [{"type": "Camera", "orthographicSize": 5}]},
      {"name": "Knob", "position": [)" +
        std::to_string(c.at.x) + ", " + std::to_string(c.at.y) +
        "], \"rotation\": " + std::to_string(c.startAngle) +
        R"(, "components": [{"type": "Collider", "size": [4, 4]}, {"type": "rotate"}]}]})");
    ASSERT_TRUE(scene.ok) << scene.FirstError();
    Input& input = scene.game->engine->GetInput();
    GameObject* knob = scene.Object("Knob");
    input.PointerDown(Screen(c.at + c.press));
    scene.game->Frame();
    // Compares angles modulo a full turn: adding 180, wrapping and taking 180 off folds the
    // difference to around zero. A knob at -150 where 210 is expected differs by -360, which
    // becomes 0 and passes.
    EXPECT_NEAR(Angle360(knob->Get<rotate>()->baseAngle - c.base + 180) - 180, 0, 0.01f);
    EXPECT_NEAR(Angle360(knob->transform.rotation - c.startAngle + 180) - 180, 0, 0.01f)
        << "a press alone turns nothing";
    // The pointer moves without being released, so the base stored at the press still applies.
    input.PointerMove(Screen(c.at + c.drag));
    scene.game->Frame();
    EXPECT_NEAR(Angle360(knob->transform.rotation - c.end + 180) - 180, 0, 0.01f)
        << knob->transform.rotation;
    input.PointerUp(Screen(c.at + c.drag));
    scene.game->Frame();
  }
}

TEST(RotateTest, AKnobWithoutAColliderIsASceneMistake) {
  std::string error =
      LoadError(R"({"objects": [{"name": "Knob", "components": [{"type": "rotate"}]}]})");
  EXPECT_NE(error.find("Collider"), std::string::npos) << error;
}

// ---------------------------------------------------------------- DifferentAspectRatio

TEST(DifferentAspectRatioTest, NarrowScreensGetEqualBarsAboveAndBelow) {
  // A 1024-wide screen has a 16:9 band 576 high, leaving (768 - 576) / 2 = 96 above and below. In
  // portrait the stage starts at (1280 - 540) / 2 = 370 and the 405-high band 67.5 further down,
  // at 437.5. The 2:1 screen keeps its viewport, 0.1 x 1440 = 144, and the half-width case keeps
  // its x and width: only the vertical part is replaced.
  struct Case {
    int w, h;
    std::string viewport;  // as the scene sets it
    PixelRect expect;      // where the camera draws, screen pixels
  };
  // A portrait screen's stage is a 720x540 band; the camera's 16:9 band lies in its middle.
  for (const Case& c : {Case{1024, 768, "[0, 0, 1, 1]", {0, 96, 1024, 576}},
                        Case{720, 1280, "[0, 0, 1, 1]", {0, 437.5f, 720, 405}},
                        Case{1280, 720, "[0, 0, 1, 1]", {0, 0, 1280, 720}},
                        Case{1440, 720, "[0.1, 0, 0.8, 1]", {144, 0, 1152, 720}},
                        Case{1024, 768, "[0, 0, 0.5, 1]", {0, 96, 512, 576}}}) {
    SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h) + " " + c.viewport);
    OneScene scene(
        R"({"objects": [{"name": "Camera", "components": [{"type": "Camera", "viewport": )" +
            c.viewport + R"(}, {"type": "DifferentAspectRatio"}]}]})",
        c.w, c.h);
    ASSERT_TRUE(scene.ok) << scene.FirstError();
    PixelRect v = scene.Object("Camera")->Get<Camera>()->ScreenArea();
    EXPECT_NEAR(v.x, c.expect.x, 1e-3f);
    EXPECT_NEAR(v.y, c.expect.y, 1e-3f);
    EXPECT_NEAR(v.w, c.expect.w, 1e-3f);
    EXPECT_NEAR(v.h, c.expect.h, 1e-3f);
  }
  std::string error = LoadError(
      R"({"objects": [{"name": "C", "components": [{"type": "DifferentAspectRatio"}]}]})");
  EXPECT_NE(error.find("Camera"), std::string::npos) << error;
}

// ---------------------------------------------------------------- DontDestroy and General

class Survivors : public ::testing::Test {
 protected:
  // "Music" stands at x 1 in scene a and x 2 in scene b, so its position tells which scene a
  // surviving object came from. "Stuff" carries no survivor component and serves as the object
  // that must go.
  void SetUp() override {
    // "Anchor" survives in both, to lead the test to the process-wide root.
    content.WriteScene(
        "a",
        R"({"objects": [{"name": "Music", "position": [1, 0], "components": [{"type": "General"}]},
      {"name": "Keeper", "components": [{"type": "DontDestroy"}], "children": [{"name": "Part"}]},
      {"name": "Anchor", "components": [{"type": "DontDestroy"}]}, {"name": "Stuff"}]})");
    content.WriteScene(
        "b",
        R"({"objects": [{"name": "Music", "position": [2, 0], "components": [{"type": "General"}]},
      {"name": "Anchor", "components": [{"type": "DontDestroy"}]}]})");
  }
  void Open(GameFixture& game, const std::string& scene) {
    game.engine->LoadScene(scene);
    game.Frame();  // the switch, at the frame's end
    game.Frame();  // the new scene's first frame
  }
  // Objects named `name` at the top of the scene and of the process-wide root.
  static std::vector<GameObject*> Named(GameFixture& game, const std::string& name) {
    // Needs "Anchor" to have left the scene already, so at least one frame must have run since the
    // start. Its parent is then the process-wide root, which the test has no other way to reach
    // here.
    std::vector<GameObject*> out;
    GameObject* anchor = game.engine->Find("Anchor");
    EXPECT_NE(anchor->GetScene(), game.engine->ActiveScene());
    // Only direct children of the two roots count. Objects marked for destruction are skipped,
    // because they can still be in the child list when a duplicate has just been turned away.
    for (GameObject* root : {&game.engine->ActiveScene()->Root(), anchor->Parent()})
      for (auto& c : root->Children())
        if (c->name == name && !c->PendingDestroy()) out.push_back(c.get());
    return out;
  }
  TempContent content;
};

TEST_F(Survivors, OnlyTheFirstGeneralLives) {
  GameFixture game(content.Dir());
  ASSERT_TRUE(game.Start("a"));
  game.Frame();
  // Each switch brings in another "Music". Going back to a matters too: its fresh copy also stands
  // at x 1, so there it is the count that shows the copy was dropped.
  for (const char* next : {"b", "a", "b"}) {
    SCOPED_TRACE(next);
    Open(game, next);
    auto music = Named(game, "Music");
    ASSERT_EQ(music.size(), 1u);
    EXPECT_FLOAT_EQ(music[0]->transform.position.x, 1) << "the first scene's instance";
    // The static pointer must still name the survivor; a discarded duplicate may neither overwrite
    // it nor clear it as it goes.
    EXPECT_EQ(General::instance, music[0]->Get<General>());
  }
  EXPECT_EQ(game.engine->Find("Stuff"), nullptr);
}

// DontDestroy, unlike General, does not look for an earlier copy: each load of scene a adds one
// more Keeper. "Part" is not in scene b, so finding it there shows that children travel with their
// parent.
TEST_F(Survivors, DontDestroyKeepsEveryCopyWithItsChildren) {
  GameFixture game(content.Dir());
  ASSERT_TRUE(game.Start("a"));
  game.Frame();
  Open(game, "b");
  ASSERT_EQ(Named(game, "Keeper").size(), 1u);
  EXPECT_NE(game.engine->Find("Part"), nullptr);
  Open(game, "a");
  EXPECT_EQ(Named(game, "Keeper").size(), 2u);
}

// The inner block ends the first engine. `General::instance` is static and outlives it, so a
// pointer left behind would make the next engine's first General look like a duplicate. The x of 2
// at the end shows that scene b's own object was accepted.
TEST_F(Survivors, AnEndedEngineLeavesNoInstanceBehind) {
  {
    GameFixture game(content.Dir());
    ASSERT_TRUE(game.Start("a"));
    game.Frame();
    ASSERT_NE(General::instance, nullptr);
  }
  EXPECT_EQ(General::instance, nullptr);
  GameFixture game(content.Dir());
  ASSERT_TRUE(game.Start("b"));
  game.Frame();
  ASSERT_EQ(Named(game, "Music").size(), 1u);
  EXPECT_FLOAT_EQ(Named(game, "Music")[0]->transform.position.x, 2);
}

// ---------------------------------------------------------------- Openurl

TEST(OpenurlTest, OpensItsAddressOnlyWhenAsked) {
  OneScene scene(
      R"({"objects": [{"name": "Link", "components": [{"type": "Openurl", "myUrl": "https://store.test/app?id=ir.alefba&x=1"}]}]})");
  ASSERT_TRUE(scene.ok) << scene.FirstError();
  scene.game->RunFor(0.5);
  EXPECT_TRUE(scene.game->os.opened.empty());
  ASSERT_TRUE(scene.Object("Link")->Components()[0]->Call("OpenURL"));
  // Exactly one address, unchanged, with its query and the & in it. Comparing the whole list also
  // catches a second opening.
  EXPECT_EQ(scene.game->os.opened,
            std::vector<std::string>{"https://store.test/app?id=ir.alefba&x=1"});
  std::string error =
      LoadError(R"({"objects": [{"name": "Link", "components": [{"type": "Openurl"}]}]})");
  EXPECT_NE(error.find("myUrl"), std::string::npos) << error;
}

// ---------------------------------------------------------------- LevelGate

std::string GateScene(int number) {
  // The button is at the origin and the gate 5 units to the right, so a physics query at the
  // origin can meet only the button's collider.
  return R"({"objects": [{"name": "Camera", "components": [{"type": "Camera", "orthographicSize": 5}]},
    {"name": "Button", "components": [{"type": "Collider", "size": [2, 2]}]},
    {"name": "Gate", "position": [5, 0], "components": [{"type": "Sprite", "size": [1, 1]},
      {"type": "LevelGate", "Lock": "Button", "LockName": "lock3", "LockNumber": )" +
         std::to_string(number) + "}]}]}";
}

// Checks a gate's effects together: the button's collider flag, what physics finds at the button's
// centre, and the gate's tint. The flag alone would not show that the physics world follows it.
void ExpectGate(OneScene& scene, bool open) {
  EXPECT_EQ(scene.Object("Button")->Get<Collider>()->enabled(), open);
  EXPECT_EQ(scene.game->engine->Physics().OverlapPoint({0, 0}) != nullptr, open) << "takes presses";
  Color c = scene.Object("Gate")->Get<Sprite>()->color;
  if (open) {
    EXPECT_EQ(c, (Color{1, 1, 1, 1}));
  } else {
    EXPECT_LT(c.r, 1);
    EXPECT_TRUE(c.r == c.g && c.g == c.b && c.a == 1) << "an opaque grey";
  }
}

// The stored value must equal the number, not merely reach it: gate 3 is shut for 2 and also for
// 4. Gate 1 is open whatever is stored, even 7 or no key.
TEST(LevelGateTest, OpenExactlyWhileTheStoredValueIsItsNumberAndAlwaysForOne) {
  struct Case {
    int number;
    int stored;  // -1: the key is missing
    bool open;
  };
  for (Case c : {Case{3, 4, false}, Case{3, 3, true}, Case{3, 2, false}, Case{3, -1, false},
                 Case{1, -1, true}, Case{1, 7, true}, Case{0, -1, true}}) {
    SCOPED_TRACE("gate " + std::to_string(c.number) + " stored " + std::to_string(c.stored));
    // The value is stored before the scene starts, so the helper's first frame already shows the
    // right state. For -1 nothing is written, which leaves the key missing rather than set to a
    // negative number.
    OneScene scene(GateScene(c.number), 1280, 720, [&](GameFixture& game) {
      if (c.stored >= 0) game.prefs->SetInt("lock3", c.stored);
    });
    ASSERT_TRUE(scene.ok) << scene.FirstError();
    ExpectGate(scene, c.open);
  }
}

// The gate reads the store again each frame, so one frame after a change is enough, with no reload
// or notice. It must also be able to shut again, here when 3 becomes 4.
TEST(LevelGateTest, FollowsTheStoredValueFrameByFrame) {
  OneScene scene(GateScene(3));
  ASSERT_TRUE(scene.ok) << scene.FirstError();
  ExpectGate(scene, false);
  scene.game->prefs->SetInt("lock3", 3);
  scene.game->Frame();
  ExpectGate(scene, true);
  scene.game->prefs->SetInt("lock3", 4);
  scene.game->Frame();
  ExpectGate(scene, false);
}

// Each scene leaves out one thing: the Lock reference, the Collider on the locked object, the
// gate's own Sprite, or the LockName. The message must name that missing piece.
TEST(LevelGateTest, SceneMistakesAreNamed) {
  struct Case {
    const char* json;
    const char* mentions;
  };
  for (
      Case c :
      {Case{
           R"({"objects": [{"name": "G", "components": [{"type": "Sprite"}, {"type": "LevelGate", "LockName": "k", "LockNumber": 2}]}]})",
           "Lock"},
       Case{
           R"({"objects": [{"name": "B"}, {"name": "G", "components": [{"type": "Sprite"}, {"type": "LevelGate", "Lock": "B", "LockName": "k"}]}]})",
           "Collider"},
       Case{
           R"({"objects": [{"name": "B", "components": [{"type": "Collider"}]}, {"name": "G", "components": [{"type": "LevelGate", "Lock": "B", "LockName": "k"}]}]})",
           "Sprite"},
       Case{
           R"({"objects": [{"name": "B", "components": [{"type": "Collider"}]}, {"name": "G", "components": [{"type": "Sprite"}, {"type": "LevelGate", "Lock": "B", "LockNumber": 2}]}]})",
           "LockName"}}) {
    std::string error = LoadError(c.json);
    EXPECT_NE(error.find(c.mentions), std::string::npos) << error;
  }
}

// A button (an OnPress reaction that plays "Opened") under a gate that answers a tap while shut
// (plays "Locked") and shows a padlock.
std::string AnsweringGateScene() {
  // Button and Body have colliders of the same size in the same place, so a tap at the centre
  // could reach either. The gate decides by enabling one and disabling the other. The padlock
  // starts inactive, so seeing it active proves that the gate turned it on.
  return R"({"objects": [{"name": "Camera", "components": [{"type": "Camera", "orthographicSize": 5}]},
    {"name": "Opened", "components": [{"type": "AudioSource", "clip": "sounds/click.ogg"}]},
    {"name": "Button", "components": [{"type": "Collider", "size": [2, 2]},
      {"type": "OnPress", "reactions": [{"target": "Opened", "call": "Play"}]}],
     "children": [{"name": "Body", "components": [{"type": "Sprite", "size": [2, 2]},
        {"type": "Collider", "size": [2, 2]}, {"type": "AudioSource", "clip": "sounds/pop.ogg"},
        {"type": "LevelGate", "Lock": "Button", "LockName": "lock3", "LockNumber": 3, "shutColor": "#ffeedd",
         "lockedLook": "Button/Body/Padlock", "onLockedPress": [{"target": "Button/Body", "call": "Play"}]}],
       "children": [{"name": "Padlock", "active": false}]}]}]})";
}

TEST(LevelGateTest, AShutGateAnswersATapWithItsReactionsAndShowsItsLockedLook) {
  OneScene scene(AnsweringGateScene());
  ASSERT_TRUE(scene.ok) << scene.FirstError();
  GameFixture& game = *scene.game;
  Vec2 middle = game.ScreenOf({0, 0});
  EXPECT_TRUE(scene.Object("Button/Body/Padlock")->ActiveSelf());
  EXPECT_EQ(scene.Object("Button/Body")->Get<Sprite>()->color,
            (Color{1, 0xee / 255.f, 0xdd / 255.f, 1}))
      << "the shut colour of the scene";
  game.Tap(middle);
  game.Frame();
  EXPECT_NE(game.FirstEvent("sound", "sounds/pop.ogg"), nullptr) << "the locked answer";
  EXPECT_EQ(game.FirstEvent("sound", "sounds/click.ogg"), nullptr) << "the button stays shut";

  // Opened: the press goes to the button; the gate neither answers nor shows its padlock.
  game.events.clear();
  // A frame must pass between storing the value and tapping, because the gate swaps the colliders
  // in its own update; an immediate tap would still meet the shut state.
  game.prefs->SetInt("lock3", 3);
  game.Frame();
  EXPECT_FALSE(scene.Object("Button/Body/Padlock")->ActiveSelf());
  EXPECT_FALSE(scene.Object("Button/Body")->Get<Collider>()->enabled());
  game.Tap(middle);
  game.Frame();
  EXPECT_NE(game.FirstEvent("sound", "sounds/click.ogg"), nullptr);
  // The event list was emptied before the gate opened. Without that, the sound of the first tap
  // would still be found here and the check would fail.
  EXPECT_EQ(game.FirstEvent("sound", "sounds/pop.ogg"), nullptr);
}

// G has a Sprite but no Collider, so it could never receive the press that its reactions wait for;
// the load must fail and not leave them silent.
TEST(LevelGateTest, ALockedAnswerNeedsAColliderOfItsOwn) {
  std::string error = LoadError(R"({"objects": [{"name": "B", "components": [{"type": "Collider"}]},
    {"name": "G", "components": [{"type": "Sprite"}, {"type": "LevelGate", "Lock": "B", "LockNumber": 1,
      "onLockedPress": [{"target": "G", "call": "Disable"}]}]}]})");
  EXPECT_NE(error.find("onLockedPress"), std::string::npos) << error;
}

// ---------------------------------------------------------------- animatorcontroller

std::string RowScene(size_t listed, bool withAnimators = true) {
  // Builds 27 objects, A0 to A26, and lists the first `listed` of them. With `withAnimators` false
  // only A7 lacks its Animator. The others start disabled, so an enabled one was switched on by
  // the row component.
  std::string objects, list;
  for (size_t i = 0; i < 27; ++i) {
    std::string name = "A" + std::to_string(i);
    objects += R"({"name": ")" + name + R"(", "components": [)" +
               (withAnimators || i != 7
                    ? R"({"type": "Animator", "enabled": false, "states": [{"name": "run"}]})"
                    : "") +
               "]},";
    if (i < listed) list += std::string(list.empty() ? "" : ", ") + "\"" + name + "\"";
  }
  return R"({"objects": [)" + objects +
         R"({"name": "Row", "components": [{"type": "animatorcontroller", "objects": [)" + list +
         "]}]}]}";
}

TEST(AnimatorControllerTest, StartsEvenOnesAtOnceAndOddOnesASecondLater) {
  OneScene scene(RowScene(27));
  ASSERT_TRUE(scene.ok) << scene.FirstError();
  auto enabled = [&](int i) {
    return scene.Object("A" + std::to_string(i))->Get<Animator>()->enabled();
  };
  for (int i = 0; i < 26; ++i) EXPECT_EQ(enabled(i), i % 2 == 0) << i;
  // Checks both sides of the one-second delay: at about 0.9 s the odd ones are still off, and at
  // about 1.1 s they are on.
  scene.game->RunFor(0.9);
  for (int i = 1; i < 26; i += 2) EXPECT_FALSE(enabled(i)) << i;
  scene.game->RunFor(0.2);
  for (int i = 0; i < 26; ++i) EXPECT_TRUE(enabled(i)) << i;
  // A26 is listed and even, so it would have started at once if the whole list were used.
  EXPECT_FALSE(enabled(26)) << "only the first 26 are used";
}

TEST(AnimatorControllerTest, AShortListOrAMissingAnimatorIsASceneMistake) {
  // 25 names are one short of the 26 needed. The second scene lists enough, so its only mistake is
  // A7's missing Animator, and the message must name that object.
  std::string error = LoadError(RowScene(25));
  EXPECT_NE(error.find("26"), std::string::npos) << error;
  error = LoadError(RowScene(26, false));
  EXPECT_NE(error.find("A7"), std::string::npos) << error;
}

// ---------------------------------------------------------------- fastchange

std::string SkipScene(const std::string& changeStates, const std::string& skeletonAnims,
                      bool withGameManager = true) {
  // The control comes first in the file, before the objects whose states it needs.
  return std::string(R"({"objects": [
    {"name": "Skip", "components": [{"type": "fastchange", "changescene": "ChangeScene", "letterAnim": "Letter",
      "skeleUnit": "Unit", "obj2": "Obj2", "kalame2": "Kalame2")") +
         (withGameManager ? R"(, "GameManager": "Game")" : "") + R"(}]},
    {"name": "ChangeScene", "components": [{"type": "Animator", "states": )" +
         changeStates + R"(}]},
    {"name": "Letter", "components": [{"type": "Animator", "states": [{"name": "play"}, {"name": "idle"}]}]},
    {"name": "Unit", "components": [{"type": "Skeleton", "animation": "play", "loop": true, "animations": )" +
         skeletonAnims + R"(}]},
    {"name": "Obj2", "active": false}, {"name": "Kalame2", "active": false}, {"name": "Game"}]})";
}

// The Animator begins in the first state, "j1"; "j1tok2" is the one the skip control switches to.
// The scenes with mistakes below leave out one of these names at a time.
const char* kChangeStates = R"([{"name": "j1"}, {"name": "j1tok2"}])";
const char* kSkeletonAnims = R"([{"name": "play", "length": 1}, {"name": "idle", "length": 1}])";

TEST(FastChangeTest, JumpsToTheSecondPartOnlyWhenAsked) {
  OneScene scene(SkipScene(kChangeStates, kSkeletonAnims));
  ASSERT_TRUE(scene.ok) << scene.FirstError();
  // Half a second without a call must change nothing: the control acts only when its method is
  // called.
  scene.game->RunFor(0.5);
  EXPECT_FALSE(scene.Object("Obj2")->ActiveSelf());
  EXPECT_EQ(scene.Object("ChangeScene")->Get<Animator>()->CurrentState(), "j1");
  ASSERT_TRUE(scene.Object("Skip")->Components()[0]->Call("faaast"));
  // Checked without a frame in between, so the switch of states and objects has to happen inside
  // the call itself.
  EXPECT_EQ(scene.Object("ChangeScene")->Get<Animator>()->CurrentState(), "j1tok2");
  EXPECT_EQ(scene.Object("Letter")->Get<Animator>()->CurrentState(), "idle");
  EXPECT_EQ(scene.Object("Unit")->Get<Skeleton>()->CurrentAnimation(), "idle");
  EXPECT_TRUE(scene.Object("Unit")->Get<Skeleton>()->Looping()) << "the loop flag is kept";
  EXPECT_TRUE(scene.Object("Obj2")->ActiveSelf());
  EXPECT_TRUE(scene.Object("Kalame2")->ActiveSelf());
  EXPECT_FALSE(scene.Object("Game")->ActiveSelf());
  // One more frame gives the changed objects a chance to run in their new states and report
  // errors; the list checked covers the whole test.
  scene.game->Frame();
  EXPECT_TRUE(scene.game->EventsOf("error").empty());
}

TEST(FastChangeTest, SceneMistakesAreNamed) {
  // A missing reference makes the load itself fail, while the missing names below let the scene
  // start and show up as error events.
  std::string error = LoadError(SkipScene(kChangeStates, kSkeletonAnims, false));
  EXPECT_NE(error.find("GameManager"), std::string::npos) << error;
  // A missing state or animation is reported as the scene starts, long before a press.
  struct Case {
    std::string json;
    const char* mentions;
  };
  for (const Case& c :
       {Case{SkipScene(R"([{"name": "j1"}])", kSkeletonAnims), "\"j1tok2\""},
        Case{SkipScene(kChangeStates, R"([{"name": "play", "length": 1}])"), "\"idle\""}}) {
    // In the second scene the Letter's Animator still has "idle", so the complaint about that name
    // can come only from the skeleton.
    OneScene scene(c.json);
    ASSERT_TRUE(scene.ok) << scene.FirstError();
    EXPECT_NE(scene.FirstError().find(c.mentions), std::string::npos) << scene.FirstError();
  }
}

}  // namespace
}  // namespace alefba
