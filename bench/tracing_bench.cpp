// Tracing lessons: one frame with a stroke held and the finger moving (the per-frame cost a
// child's drag pays), and loading a lesson as a window does (scene built, strokes cut from the
// glyph and every picture rasterised by the first drawn frame).
#include <benchmark/benchmark.h>

#include <cmath>
#include <functional>

#include "activities/ink_judge.h"
#include "activities/my_shape_manager.h"
#include "activities/path.h"
#include "activities/shape.h"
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

void BM_TracingFrameWithAStrokeHeld(benchmark::State& state) {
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
BENCHMARK(BM_TracingFrameWithAStrokeHeld)->Unit(benchmark::kMicrosecond);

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
