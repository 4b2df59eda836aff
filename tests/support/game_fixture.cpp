/*
 * Runs the game without a window by wiring an engine to fakes and recording each event it reports
 * with its time. Tests set up the fakes, start a scene and step frames through the Run methods,
 * which all go through Frame. They then read the recorded events or look objects up in the active
 * scene. TempContent supplies a throwaway content folder and must outlive the fixture that uses
 * it.
 */
#include "tests/support/game_fixture.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <thread>

#include "app/game_setup.h"
#include "engine/core/scene.h"
#include "engine/render/camera.h"

namespace alefba::test_support {

TempContent::TempContent() {
  std::string tmpl = (std::filesystem::temp_directory_path() / "alefba-content-XXXXXX").string();
  // mkdtemp replaces the X characters in place, so it needs a writable string.
  dir_ = mkdtemp(tmpl.data());
  std::filesystem::create_directories(dir_ / "scenes");
  auto game = GameFixture::GameContentDir();
  for (const char* sub : {"art", "sounds", "settings.json", "fonts.json"})
    std::filesystem::create_symlink(game / sub, dir_ / sub);
}

TempContent::~TempContent() {
  std::error_code ec;
  // remove_all deletes the symbolic links themselves and does not follow them, so the game's own
  // art and sounds stay.
  std::filesystem::remove_all(dir_, ec);
}

void TempContent::WriteScene(const std::string& name, const std::string& json) {
  std::ofstream(dir_ / "scenes" / (name + ".json")) << json;
}

std::filesystem::path GameFixture::GameContentDir() { return ALEFBA_CONTENT_DIR; }

GameFixture::GameFixture(std::filesystem::path contentDir, std::unique_ptr<PreferenceStore> store,
                         WebClient* web, PushMessaging* push)
    : prefs(std::move(store)) {
  EngineOptions options;
  options.contentDir = contentDir;
  options.paceLoads = true;
  options.lazyPictures = true;
  // The callback holds this, so the fixture has to stay at one address while the engine lives.
  options.onEvent = [this](double t, const std::string& kind, const std::string& text) {
    events.push_back({t, kind, text});
  };
  Services s;
  s.prefs = prefs.get();
  s.web = web ? web : &fakeWeb;
  s.device = &device;
  s.os = &os;
  s.analytics = &analytics;
  s.push = push ? push : &this->push;
  s.clock = &SteadyClock();  // loads run on real threads
  // The game's build settings, with every host pointing at nowhere real.
  std::string error;
  if (std::filesystem::exists(GameContentDir() / "settings.json") &&
      !LoadSettings(GameContentDir() / "settings.json", {}, s.settings, &error))
    ADD_FAILURE() << error;
  // Set after the settings file is loaded, so these test hosts replace the ones it names.
  s.settings["account_host"] = "https://account.test";
  s.settings["service_host"] = "https://service.test";
  s.settings["media_host"] = "https://media.test";
  s.settings["probe_address"] = "https://probe.test/";
  engine = std::make_unique<Engine>(options, s);
  // These callbacks use the engine, so they are set once it exists.
  os.onToast = [this](const std::string& t) { engine->ShowToast(t); };
  os.onQuit = [this] { engine->RequestQuit(); };
}

// The engine holds pointers to the fakes and the store, so it is destroyed before them.
GameFixture::~GameFixture() { engine.reset(); }

void GameFixture::Frame() {
  engine->GetInput().BeginFrame();
  engine->Frame(nullptr);
}

void GameFixture::Tap(Vec2 screen) {
  engine->GetInput().PointerDown(screen);
  Frame();
  engine->GetInput().PointerUp(screen);
  Frame();
}

Vec2 GameFixture::ScreenOf(Vec2 world) const {
  Camera* cam = engine->MainCamera();
  // Without a main camera the point comes back unchanged.
  return cam ? cam->WorldToScreenPoint(world) : world;
}

void GameFixture::RunFor(double seconds) {
  // The small allowance absorbs rounding: if 60 steps add up to a hair under 1 s, no extra frame
  // is run.
  double end = engine->Time() + seconds - 1e-9;
  while (engine->Time() < end) {
    Frame();
  }
}

bool GameFixture::RunUntil(const std::function<bool()>& done, double limit) {
  double end = engine->Time() + limit;
  while (engine->Time() < end) {
    Frame();
    // Checked only after a frame, so a condition that already holds still costs one.
    if (done()) return true;
  }
  return false;
}

bool GameFixture::RunUntilScene(const std::string& name, double limit) {
  // Game time alone cannot bound a load on a real thread, so 20 s of real time also end the wait.
  auto wallEnd = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  double end = engine->Time() + limit;
  while (engine->Time() < end && std::chrono::steady_clock::now() < wallEnd) {
    Frame();
    if (engine->ActiveSceneName() == name) return true;
  }
  return false;
}

std::vector<Event> GameFixture::EventsOf(const std::string& kind) const {
  std::vector<Event> out;
  for (auto& e : events)
    if (e.kind == kind) out.push_back(e);
  return out;
}

const Event* GameFixture::FirstEvent(const std::string& kind, const std::string& text) const {
  for (auto& e : events)
    if (e.kind == kind && e.text == text) return &e;
  return nullptr;
}

GameObject* GameFixture::Object(const std::string& path) const {
  return engine->ActiveScene()->ResolvePath(path);
}

double GameFixture::SceneTime(const std::string& name) const {
  const Event* e = FirstEvent("scene", name);
  return e ? e->time : -1;
}

std::string Substitute(std::string text,
                       const std::vector<std::pair<std::string, std::string>>& values) {
  for (auto& [key, value] : values)
    for (size_t at = 0; (at = text.find(key, at)) != std::string::npos; at += value.size())
      text.replace(at, key.size(), value);
  return text;
}

}  // namespace alefba::test_support
