// Tracing lessons: one frame with a stroke held and the finger moving (the per-frame cost a
// child's drag pays), and loading a lesson as a window does (scene built, strokes cut from the
// glyph and every picture rasterised by the first drawn frame).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <functional>
#include <thread>

#include "activities/ink_judge.h"
#include "activities/my_shape_manager.h"
#include "activities/path.h"
#include "activities/shape.h"
#include "bench/bench_game.h"
#include "engine/core/engine.h"
#include "engine/core/scene.h"
#include "engine/physics/physics.h"
#include "engine/render/camera.h"
#include "engine/text/glyph_cut.h"
#include "platform/preference_store.h"
#include "tests/support/offscreen_screen.h"

namespace alefba {
namespace {

std::unique_ptr<Engine> MakeEngine(PreferenceStore& prefs, bool lazy) {
  EngineOptions options;
  options.contentDir = ALEFBA_CONTENT_DIR;
  options.lazyPictures = lazy;
  Services services;
  services.prefs = &prefs;
  return std::make_unique<Engine>(options, services);
}

// The frame's work without drawing it: the judge, the fill and the engine's bookkeeping.
void BM_TracingStepWithAStrokeHeld_NotDrawn(benchmark::State& state) {
  auto prefs = MakeMemoryPreferenceStore();
  auto engine = MakeEngine(*prefs, true);
  if (!engine->StartScene("2")) return state.SkipWithError("lesson 2 does not load");
  for (int i = 0; i < 30; ++i) engine->Frame(nullptr);
  auto* manager = engine->ActiveScene()->Root().FindPath("Tracing/Trace1")->Get<MyShapeManager>();
  Path* stroke = manager->shape->paths[0].Get();
  Camera* cam = engine->MainCamera();
  Vec2 start = stroke->WorldInk().front();
  Input& in = engine->GetInput();
  in.PointerDown(cam->WorldToScreenPoint(start));
  in.BeginFrame();
  engine->Frame(nullptr);
  if (manager->path != stroke) return state.SkipWithError("the stroke was not taken");
  // Back and forth along the first quarter of the ink: held all the while, never completed.
  InkLine ink(stroke->WorldInk());
  int k = 0;
  for (auto _ : state) {
    float along = ink.Length() * 0.125f * (1 - std::cos(0.05f * float(k++)));
    in.PointerMove(cam->WorldToScreenPoint(ink.At(along)));
    in.BeginFrame();
    engine->Frame(nullptr);
  }
  if (manager->path != stroke) state.SkipWithError("the stroke was let go during the run");
}
BENCHMARK(BM_TracingStepWithAStrokeHeld_NotDrawn)->Unit(benchmark::kMicrosecond);

// A held stroke drawn as the window draws it with the software renderer: the fill grows under
// the finger and drains after each lift, so frames draw the stroke's box again.
void BM_TracingFrameWithAStrokeHeld_Software1280x720(benchmark::State& state) {
  bench::Screen screen(1280, 720);
  bench::Game game;
  if (!game.engine->StartScene("2")) return state.SkipWithError("lesson 2 does not load");
  // Pictures are cut and decoded off the main thread when first drawn: give them the time.
  for (int i = 0; i < 60; ++i) {
    game.Frame(screen.renderer.get());
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  auto* manager =
      game.engine->ActiveScene()->Root().FindPath("Tracing/Trace1")->Get<MyShapeManager>();
  Path* stroke = manager->shape->paths[0].Get();
  Camera* cam = game.engine->MainCamera();
  InkLine ink(stroke->WorldInk());
  Input& in = game.engine->GetInput();
  in.PointerDown(cam->WorldToScreenPoint(ink.At(0)));
  game.Frame(screen.renderer.get());
  if (manager->path != stroke) return state.SkipWithError("the stroke was not taken");
  // On along the ink at a child's pace to four fifths of it, then lifted and begun again, so
  // frames fill and drain as a child's do and the stroke is never completed.
  float along = 0;
  double pixels = 0;
  int64_t frames = 0;
  for (auto _ : state) {
    along += ink.Length() / 240;
    if (along > 0.8f * ink.Length()) {
      in.PointerUp(cam->WorldToScreenPoint(ink.At(along)));
      game.Frame(screen.renderer.get());
      along = 0;
      in.PointerDown(cam->WorldToScreenPoint(ink.At(0)));
    } else {
      in.PointerMove(cam->WorldToScreenPoint(ink.At(along)));
    }
    game.Frame(screen.renderer.get());
    pixels += double(screen.renderer->Stats().dirtyPixels);
    ++frames;
  }
  if (stroke->completed) state.SkipWithError("the stroke was completed during the run");
  state.counters["screen_share_drawn"] = frames ? pixels / double(frames) / (1280.0 * 720.0) : 0;
}
BENCHMARK(BM_TracingFrameWithAStrokeHeld_Software1280x720)->Unit(benchmark::kMillisecond);

void BM_TracingLessonLoadInAWindow(benchmark::State& state) {
  test_support::OffscreenScreen screen(1280, 720, true);
  for (auto _ : state) {
    ClearGlyphMasks();
    auto prefs = MakeMemoryPreferenceStore();
    auto engine = MakeEngine(*prefs, false);
    if (!engine->StartScene("2")) return state.SkipWithError("lesson 2 does not load");
    // The first frame shows the letter (0.1 s in), so draw the frame that does.
    for (int i = 0; i < 7; ++i) engine->Frame(nullptr);
    engine->Frame(screen.renderer.get());
    state.PauseTiming();
    engine.reset();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_TracingLessonLoadInAWindow)->Unit(benchmark::kMillisecond)->Iterations(10);

void BM_TracingLessonBuildOnly(benchmark::State& state) {
  for (auto _ : state) {
    auto prefs = MakeMemoryPreferenceStore();
    auto engine = MakeEngine(*prefs, false);
    if (!engine->StartScene("2")) return state.SkipWithError("lesson 2 does not load");
    state.PauseTiming();
    engine.reset();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_TracingLessonBuildOnly)->Unit(benchmark::kMillisecond)->Iterations(10);

// The part of the load that cuts the strokes: one form's pictures, cut at window size.
void BM_TracingStrokeCut(benchmark::State& state) {
  auto prefs = MakeMemoryPreferenceStore();
  auto engine = MakeEngine(*prefs, true);
  std::string error;
  auto shaper = TextShaper::Create(std::filesystem::path(ALEFBA_CONTENT_DIR) / "fonts.json",
                                   ALEFBA_CONTENT_DIR, &error);
  if (!engine->StartScene("2") || !shaper)
    return state.SkipWithError("lesson 2 or the font does not load");
  std::vector<GlyphSprite*> pieces;
  std::function<void(GameObject&)> walk = [&](GameObject& o) {
    for (auto& c : o.Children()) {
      if (auto* g = c->Get<GlyphSprite>()) pieces.push_back(g);
      walk(*c);
    }
  };
  walk(engine->ActiveScene()->Root());
  bool cold = state.range(0) == 1;
  for (auto _ : state) {
    if (cold) ClearGlyphMasks();
    for (auto* g : pieces) g->Cut(*shaper, 80);
  }
  state.counters["pieces"] = double(pieces.size());
}
// 1: the glyph rasterised too (a first visit); 0: masks cached (a replay).
BENCHMARK(BM_TracingStrokeCut)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace alefba
