// A headless engine on a fixed clock with recording fakes, for tests of scenes and behaviours.
//
//   GameFixture game;                       // the game's own content
//   game.Start("startup");
//   game.RunFor(3.5);
//   EXPECT_EQ(game.engine->ActiveSceneName(), "intro");
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/engine.h"
#include "platform/analytics.h"
#include "platform/device.h"
#include "platform/fake_web_client.h"
#include "platform/os_actions.h"
#include "platform/preference_store.h"
#include "platform/push.h"

namespace alefba::test_support {

struct Event {
  double time;
  std::string kind, text;
};

// A content folder of its own: scenes written by the test, art and sounds of the game.
class TempContent {
 public:
  TempContent();
  ~TempContent();
  const std::filesystem::path& Dir() const { return dir_; }
  void WriteScene(const std::string& name, const std::string& json);

 private:
  std::filesystem::path dir_;
};

class GameFixture {
 public:
  explicit GameFixture(std::filesystem::path contentDir = GameContentDir(),
                       std::unique_ptr<PreferenceStore> store = MakeMemoryPreferenceStore(),
                       WebClient* web = nullptr, PushMessaging* push = nullptr);
  ~GameFixture();

  static std::filesystem::path GameContentDir();

  bool Start(const std::string& scene) { return engine->StartScene(scene); }
  void Frame();
  // Runs frames until `seconds` of game time have passed.
  void RunFor(double seconds);
  // Runs until `done` holds (checked after each frame); false when `limit` seconds pass first.
  bool RunUntil(const std::function<bool()>& done, double limit = 30);
  // Waits for asynchronous scene loads that run on a loader thread (real time, bounded).
  bool RunUntilScene(const std::string& name, double limit = 30);

  // A press at `screen` pixels in one frame and its release in the next.
  void Tap(Vec2 screen);
  // The screen pixel of world point `world` seen by the main camera.
  Vec2 ScreenOf(Vec2 world) const;

  std::vector<Event> EventsOf(const std::string& kind) const;
  // The game time at which scene `name` first started, or -1.
  double SceneTime(const std::string& name) const;
  const Event* FirstEvent(const std::string& kind, const std::string& text) const;
  GameObject* Object(const std::string& path) const;

  std::unique_ptr<PreferenceStore> prefs;
  FakeWebClient fakeWeb;
  FakeDevice device;
  RecordingOsActions os;
  RecordingAnalytics analytics;
  RecordingPush push;  // unless the test brings a push service of its own
  std::vector<Event> events;
  std::unique_ptr<Engine> engine;
};

// `text` with every occurrence of each key replaced by its value (scenes written as templates).
std::string Substitute(std::string text,
                       const std::vector<std::pair<std::string, std::string>>& values);

}  // namespace alefba::test_support
