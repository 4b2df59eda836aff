// The engine: scenes, the frame loop, time, delayed calls, step routines and the subsystems.
//
// One frame, in order:
//   1. input sampled; web transfers polled
//   2. fixed steps due (0.02 s each): FixedUpdate, then each subsystem's step (physics: Box2D,
//      trigger overlaps)
//   3. pointer events on what the subsystems find under the pointer: UI rects, then colliders
//      (down, drag, up, up-as-button)
//   4. Start (before a component's first Update), then Update
//   5. delayed calls due
//   6. step routines resumed
//   7. LateUpdate
//   8. render
//   9. end-of-frame routines; preferences committed; deferred destroys
//  10. a pending scene switch happens here
#pragma once

#include <atomic>
#include <filesystem>
#include <functional>
#include <list>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/input.h"
#include "engine/core/object.h"
#include "engine/core/routine.h"
#include "engine/core/subsystem.h"
#include "engine/scenes/assets.h"

struct SDL_Renderer;

namespace alefba {

class PreferenceStore;
class WebClient;
class DeviceFacts;
class WallClock;
class OsActions;
class Analytics;
class Reminders;
class PushMessaging;
class PhysicsWorld;
class Renderer;
class TextShaper;
class Scene;
class Camera;
class Canvas;

// The outside world as the game sees it; all pointers outlive the engine.
struct Services {
  PreferenceStore* prefs = nullptr;
  WebClient* web = nullptr;
  DeviceFacts* device = nullptr;
  OsActions* os = nullptr;
  Analytics* analytics = nullptr;
  WallClock* clock = nullptr;      // for the pacing options; without it frames never wait
  Reminders* reminders = nullptr;  // local notifications; none in tests that do not ask
  PushMessaging* push = nullptr;   // push messages; its results are handed over each frame
  // Where settings.json values live (backend hosts, probe address, ...).
  std::map<std::string, std::string> settings;
  std::string Setting(const std::string& key) const;
};

struct EngineOptions {
  std::filesystem::path contentDir;  // holds scenes/, art/, sounds/, settings.json
  std::filesystem::path repoRoot;    // for fonts.json paths
  int width = 1280, height = 720;    // screen size in pixels
  double frameSeconds = 1.0 / 60.0;  // fixed frame length of the simulated clock
  // Simulated clocks run far faster than real time; while a scene loads on its thread each
  // frame waits up to one real frame for it, so a load takes as much game time as it really does.
  bool paceLoads = false;
  // The same for web requests (the headless runner): a request under way holds each frame up
  // to one real frame, so an answer is not hundreds of game frames late.
  bool paceRequests = false;
  // A plain LoadScene is built on a thread while the old scene runs on, and the switch comes at
  // the end of the frame that finds it built (a window, whose frames must stay short). Off, it
  // is built at the end of the frame that asked, which switches there.
  bool buildLoadsAside = false;
  // Headless runs draw few frames, if any: SVGs are rasterised when first drawn.
  bool lazyPictures = false;
  // Per-frame diagnostic lines (Engine::Verbose) are dropped unless this is set.
  bool verbose = false;
  // Events (scene, log, error, open, toast, quit, sound, verbose) go here as (time, kind, text).
  std::function<void(double, const std::string&, const std::string&)> onEvent;
};

// An asynchronous scene load. Progress runs 0 to 0.9; 0.9 means loaded, and the switch happens
// at the end of that frame; IsDone() turns true after the switch.
// NOTE: a load asked for by a scene that has been replaced meanwhile (a double tap on a lesson
// button) is dropped when it finishes: only the first switch happens.
class SceneLoad {
 public:
  // Read once at the start of each frame, so it holds still while a frame runs.
  float Progress() const { return seen_; }
  bool IsDone() const { return done_; }
  bool Failed() const { return failed_; }
  const std::string& SceneName() const { return name_; }

 private:
  friend class Engine;
  std::string name_;
  std::atomic<float> progress_{0};
  float seen_ = 0;
  bool ready_ = false;
  std::atomic<bool> loaded_{false};
  std::atomic<bool> failed_{false};
  bool done_ = false;
  std::unique_ptr<Scene> result_;
  std::string error_;
  std::thread worker_;
  uint64_t requester_ = 0;  // serial of the scene that asked for it
};

struct Toast {
  std::string text;
  double until = 0;
};

class Engine {
 public:
  static constexpr double kFixedStep = 0.02;

  Engine(EngineOptions options, Services services);
  ~Engine();
  Engine(const Engine&) = delete;

  // --- Scenes ---
  // Loads a scene now (the first scene, tests); false with an error event when it fails.
  bool StartScene(const std::string& name);
  // Plain load: replaces the scene at the end of this frame.
  void LoadScene(const std::string& name);
  std::shared_ptr<SceneLoad> LoadSceneAsync(const std::string& name);
  Scene* ActiveScene() const { return scene_.get(); }
  // Where objects that survive scene changes live.
  Scene& PersistentScene() const { return *persistentScene_; }
  std::string ActiveSceneName() const;
  bool SceneExists(const std::string& name) const;
  std::filesystem::path ScenePath(const std::string& name) const;
  // Builds a scene from its file off the main thread; nullptr with *error on a mistake.
  std::unique_ptr<Scene> BuildScene(const std::string& name, std::string* error,
                                    std::function<void(float)> progress = {});

  // --- Objects ---
  GameObject* Find(std::string_view name) const;
  GameObject* FindWithTag(std::string_view tag) const;
  std::vector<GameObject*> FindAllWithTag(std::string_view tag) const;
  // Copies a template of the active scene (or an object) under `parent` (scene root when null).
  GameObject* Instantiate(const std::string& templateName, GameObject* parent = nullptr);
  GameObject* Instantiate(const GameObject& original, GameObject* parent = nullptr);
  void DontDestroyOnLoad(GameObject* obj);

  // --- Time (game time; the wall clock is never read here) ---
  double Time() const { return time_; }
  double DeltaTime() const { return options_.frameSeconds; }
  double SceneTime() const { return time_ - sceneStart_; }
  int64_t FrameCount() const { return frame_; }

  // --- Delayed calls by name and step routines, owned by a component ---
  void Invoke(Component* owner, const std::string& op, double delay, double repeat = -1);
  void CancelInvoke(Component* owner, const std::string& op = "");
  bool IsInvoking(Component* owner, const std::string& op = "") const;
  size_t PendingCalls() const { return invokes_.size(); }
  // Starts a routine (it runs at once up to its first wait); returns an id for StopRoutine.
  uint64_t StartRoutine(Component* owner, Routine routine);
  void StopRoutine(uint64_t id);
  void StopRoutines(Component* owner);
  size_t RunningRoutines() const { return tasks_.size(); }

  // --- Subsystems ---
  Input& GetInput() { return input_; }
  PhysicsWorld& Physics();  // the physics subsystem (defined beside it)
  // The object whose collider or rect took the pointer's press, while the pointer is held.
  GameObject* PressedObject() const { return pressedObject_; }
  AssetLibrary& Assets() { return *assets_; }
  Services& GetServices() { return services_; }
  PreferenceStore& Prefs() { return *services_.prefs; }
  const EngineOptions& Options() const { return options_; }
  int ScreenWidth() const { return options_.width; }
  int ScreenHeight() const { return options_.height; }
  void SetScreenSize(int w, int h);
  Camera* MainCamera() const;  // defined beside Camera
  // The subsystem of that kind, or null when none is registered.
  Subsystem* FindSubsystem(std::type_index type) const;

  // --- Events ---
  void Emit(const std::string& kind, const std::string& text);
  void Log(const std::string& text) { Emit("log", text); }
  void Error(const std::string& text) { Emit("error", text); }
  // A diagnostic line too frequent for the ordinary log (every frame); kind "verbose".
  bool VerboseOn() const { return options_.verbose; }
  void SetVerbose(bool on) { options_.verbose = on; }
  void SetBuildLoadsAside(bool on) { options_.buildLoadsAside = on; }
  void Verbose(const std::string& text) {
    if (options_.verbose) Emit("verbose", text);
  }
  void ShowToast(const std::string& text, double seconds = 2.0);
  const std::vector<Toast>& Toasts() const { return toasts_; }
  void RequestQuit();
  bool QuitRequested() const { return quit_; }

  // --- The loop ---
  // Runs one frame; `renderer` may be null (headless frames that nobody looks at).
  void Frame(Renderer* renderer);
  void Draw(Renderer& renderer);
  // Component lifetime bookkeeping (ids for delayed calls).
  uint64_t Register(Component* c);
  void Unregister(Component* c);
  Component* Lookup(uint64_t id) const;
  void ObjectDeactivated(GameObject* obj);
  void ObjectActivated(GameObject* obj);

 private:
  struct Invocation {
    uint64_t owner;
    std::string op;
    double due;
    double repeat;
    uint64_t seq;
  };
  struct Task {
    uint64_t id;
    uint64_t owner;
    std::vector<Routine::Handle> stack;  // innermost last
    double due = 0;
    int64_t frameAfter = -1;
    bool cancelled = false;
  };
  void SwitchTo(std::unique_ptr<Scene> next);
  void CollectActive(GameObject* obj, std::vector<Component*>& out) const;
  std::vector<Component*> ActiveComponents() const;
  void AwakeTree(GameObject* obj);
  void RunInvokes();
  void RunTasks(bool endOfFrame);
  bool Advance(Task& t);  // resumes a task; false when it finished
  void PointerPhase();
  GameObject* PointerTarget(Vec2 screen);
  void FlushDestroyed();
  void DestroyTask(std::list<Task>::iterator it);
  void ForSubtreeComponents(GameObject* obj, bool includeInactive,
                            const std::function<void(Component*)>& fn);

  EngineOptions options_;
  Services services_;
  Input input_;
  std::unique_ptr<AssetLibrary> assets_;
  // In rank order; made before the scenes and ended after them.
  std::vector<std::pair<std::type_index, std::unique_ptr<Subsystem>>> subsystems_;
  SceneReader* reader_ = nullptr;
  std::unique_ptr<Scene> scene_;
  std::unique_ptr<Scene> persistentScene_;
  std::string pendingPlain_;
  std::shared_ptr<SceneLoad> aside_;  // the plain load being built aside, if any
  std::vector<std::shared_ptr<SceneLoad>> loads_;
  double time_ = 0, sceneStart_ = 0, physicsTime_ = 0;
  int64_t frame_ = 0;
  std::vector<Invocation> invokes_;
  uint64_t invokeSeq_ = 0;
  std::list<Task> tasks_;
  uint64_t nextTaskId_ = 1;
  uint64_t nextComponentId_ = 1;
  std::unordered_map<uint64_t, Component*> components_;
  std::vector<Toast> toasts_;
  bool quit_ = false;
  // Pointer capture: the component set that took the press, by object.
  GameObject* pressedObject_ = nullptr;
  uint64_t runningTask_ = 0;
  uint64_t sceneSerial_ = 0;  // counts scene switches
};

}  // namespace alefba
