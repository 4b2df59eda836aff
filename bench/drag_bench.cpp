// A catch page of the word game with ten pieces falling at once: one frame as the window runs
// it (physics steps, the pieces' overlap tests, drawing with SDL's software renderer into an
// off-screen 1280x720 screen).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "activities/drag/drage_qollab.h"
#include "engine/core/engine.h"
#include "engine/core/scene.h"
#include "engine/physics/physics.h"
#include "platform/preference_store.h"
#include "tests/support/offscreen_screen.h"

namespace alefba {
namespace {

constexpr int kPieces = 10;

// Ten pictures falling past the places they belong to (a shelf at the top, out of their way),
// a ground and three ledges they never reach: every piece falls out of sight and comes back.
std::string CatchPage() {
  const char* pictures[kPieces] = {"1f34e", "1f511", "1f41d", "1f955", "2b50",
                                   "1f337", "26bd",  "1f388", "1f381", "1f98b"};
  std::string pieces, places;
  for (int i = 0; i < kPieces; ++i) {
    std::string name = "Piece" + std::to_string(i);
    std::string x = std::to_string(-6.75 + 1.5 * i);
    std::string picture = R"({"type": "Sprite", "image": "twemoji/)" + std::string(pictures[i]) +
                          R"(.svg", "size": [1.1, 1.1]})";
    pieces += R"(, {"name": ")" + name + R"(", "position": [)" + x +
              R"(, 3.4], "order": 30, "components": [
      {"type": "Collider", "size": [1, 1], "isTrigger": true}, {"type": "Body", "bodyType": "kinematic"},
      {"type": "DrageQollab", "GM": "Page/GameManager", "pop": "Page/Pop", "bubble": "Page/Bubble"}, )" +
              picture + "]}";
    places += R"(, {"name": ")" + name + R"(", "position": [)" + x + R"(, 4.6], "components": [
      {"type": "Collider", "size": [1, 1], "isTrigger": true}, {"type": "Sprite", "image": "art/kamrang.svg",
       "size": [1.1, 1.1], "color": "#ffffff60"}]})";
  }
  std::string ledges;
  for (int i = 1; i <= 3; ++i)
    ledges += R"(, {"name": ")" + std::to_string(i) + R"(", "position": [)" +
              std::to_string(-6 + 4 * i) +
              R"(, 12], "components": [{"type": "Collider", "size": [2, 0.3]}]})";
  return R"({"objects": [
    {"name": "Cam", "tag": "MainCamera", "components": [{"type": "Camera", "orthographicSize": 4.5}]},
    {"name": "Back", "order": -100, "components": [{"type": "Sprite", "image": "art/menu_sky_day.svg", "size": [16, 9]}]},
    {"name": "Page", "children": [
      {"name": "GameManager", "components": [{"type": "GameManager", "move3": true, "heart": 3, "PuzzleCount": 10}]},
      {"name": "Pop", "components": [{"type": "Skeleton"}]},
      {"name": "Bubble", "components": [{"type": "AudioSource", "clip": "sounds/pop.ogg"}]},
      {"name": "Places", "children": [{"name": "zamin", "position": [0, -30], "components": [
        {"type": "Collider", "size": [16, 1]}]})" +
         places + ledges + "]}" + pieces + "]}]}";
}

class CatchPageFixture {
 public:
  CatchPageFixture() {
    std::string tmpl = (std::filesystem::temp_directory_path() / "alefba-bench-XXXXXX").string();
    dir_ = mkdtemp(tmpl.data());
    std::filesystem::create_directories(dir_ / "scenes");
    for (const char* sub : {"art", "sounds", "twemoji", "fonts", "fonts.json", "settings.json"})
      std::filesystem::create_symlink(std::filesystem::path(ALEFBA_CONTENT_DIR) / sub, dir_ / sub);
    std::ofstream(dir_ / "scenes" / "catch.json") << CatchPage();
    EngineOptions o;
    o.contentDir = dir_;
    Services s;
    s.prefs = prefs_.get();
    engine = std::make_unique<Engine>(o, s);
  }
  ~CatchPageFixture() {
    engine.reset();
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }
  // Lets go of every piece that is not falling, from its start.
  int DropAll() {
    int dropped = 0;
    for (int i = 0; i < kPieces; ++i) {
      auto* o = engine->ActiveScene()->Root().FindPath("Page/Piece" + std::to_string(i));
      auto* q = o->Get<DrageQollab>();
      if (q->onDrag) continue;
      o->transform.position = q->StartPosition();
      q->OnPointerUp();
      ++dropped;
    }
    return dropped;
  }
  int Falling() {
    int n = 0;
    for (int i = 0; i < kPieces; ++i)
      n += engine->ActiveScene()
               ->Root()
               .FindPath("Page/Piece" + std::to_string(i))
               ->Get<DrageQollab>()
               ->onDrag;
    return n;
  }
  std::unique_ptr<Engine> engine;

 private:
  std::filesystem::path dir_;
  std::unique_ptr<PreferenceStore> prefs_ = MakeMemoryPreferenceStore();
};

void BM_CatchPageFrameTenFalling_Software1280x720(benchmark::State& state) {
  test_support::OffscreenScreen screen(1280, 720);
  CatchPageFixture page;
  if (!page.engine->StartScene("catch")) return state.SkipWithError("the catch page did not load");
  for (int i = 0; i < 10; ++i) page.engine->Frame(screen.renderer.get());
  page.DropAll();
  int64_t frames = 0, falling = 0;
  for (auto _ : state) {
    page.engine->Frame(screen.renderer.get());
    state.PauseTiming();
    ++frames;
    falling += page.Falling();
    // Pieces that fell out of sight came back to rest: they fall again.
    page.DropAll();
    state.ResumeTiming();
  }
  state.counters["falling_per_frame"] = frames ? double(falling) / double(frames) : 0;
}
BENCHMARK(BM_CatchPageFrameTenFalling_Software1280x720)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace alefba
