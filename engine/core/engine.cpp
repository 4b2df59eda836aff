/*
 * Runs the game one frame at a time and owns its scenes, subsystems, delayed calls and step
 * routines. Frame goes through physics, pointer events, Start and Update, delayed calls, routines,
 * LateUpdate, drawing and end-of-frame routines, then frees destroyed objects, switches scenes and
 * moves the clock on. LoadScene and LoadSceneAsync only ask for a scene, which SwitchTo puts in
 * place at the end of a frame. Delayed calls and routines keep their owner's id and not a pointer,
 * so Lookup can tell when the owner is gone.
 */
#include "engine/core/engine.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <fstream>
#include <sstream>

#include "engine/core/scene.h"
#include "platform/device.h"
#include "platform/preference_store.h"
#include "platform/push.h"
#include "platform/web_client.h"

namespace alefba {

namespace {
// Slack in seconds for comparing times that were summed as doubles: 0.1 + 0.2 comes out slightly
// above 0.3 and would otherwise wait one more frame.
constexpr double kEps = 1e-6;

bool ValidSceneName(const std::string& name) {
  // Scene names may come from configuration; they must never leave the scenes folder.
  if (name.empty() || name.size() > 128) return false;
  if (name.find('/') != std::string::npos || name.find('\\') != std::string::npos) return false;
  if (name == "." || name == ".." || name.find('\0') != std::string::npos) return false;
  return true;
}
}  // namespace

std::vector<SubsystemKind>& SubsystemKinds() {
  static std::vector<SubsystemKind> kinds;
  return kinds;
}

bool RegisterSubsystem(SubsystemKind kind) {
  auto& kinds = SubsystemKinds();
  // upper_bound puts a new kind after those of equal rank, so equal ranks keep their order of
  // registration.
  auto at = std::upper_bound(kinds.begin(), kinds.end(), kind.rank,
                             [](int rank, const SubsystemKind& k) { return rank < k.rank; });
  kinds.insert(at, std::move(kind));
  return true;
}

std::string Services::Setting(const std::string& key) const {
  auto it = settings.find(key);
  return it == settings.end() ? "" : it->second;
}

Engine::Engine(EngineOptions options, Services services)
    : options_(std::move(options)), services_(std::move(services)) {
  // The longer screen side, held between 1024 and 2048: 1920x1080 gives 1920, 800x600 gives 1024
  // and 3840x2160 gives 2048.
  assets_ = std::make_unique<AssetLibrary>(options_.contentDir);
  // Full-screen pictures need no more pixels than the screen has (within reason).
  assets_->svgMaxSide = std::clamp(std::max(options_.width, options_.height), 1024, 2048);
  assets_->lazySvg = options_.lazyPictures;
  // Subsystems are made before either scene exists, so a subsystem's constructor must not call
  // Find or Instantiate, which use `scene_`.
  for (const SubsystemKind& kind : SubsystemKinds()) {
    subsystems_.emplace_back(kind.type, kind.make(*this));
    // The first subsystem in rank order that can read scenes becomes the reader. `subsystems_`
    // owns it; `reader_` only points to it.
    if (!reader_) reader_ = dynamic_cast<SceneReader*>(subsystems_.back().second.get());
  }
  persistentScene_ = std::make_unique<Scene>("DontDestroyOnLoad", this);
  persistentScene_->running = true;
  scene_ = std::make_unique<Scene>("empty", this);
  scene_->running = true;
}

Engine::~Engine() {
  // Workers use this engine and its reader, so they must end before anything is torn down.
  for (auto& l : loads_)
    if (l->worker_.joinable()) l->worker_.join();
  // Routine frames can hold locals that point to scene objects, so they go before the scenes do.
  for (auto it = tasks_.begin(); it != tasks_.end();) {
    auto next = std::next(it);
    DestroyTask(it);
    it = next;
  }
  // Component destructors call Unregister on this engine, so the scenes are released here, while
  // its maps and subsystems still exist.
  scene_.reset();
  persistentScene_.reset();
  while (!subsystems_.empty()) subsystems_.pop_back();
  if (services_.prefs) services_.prefs->EndFrame();
}

// ---------------------------------------------------------------- scenes

std::filesystem::path Engine::ScenePath(const std::string& name) const {
  return options_.contentDir / "scenes" / (name + ".json");
}

bool Engine::SceneExists(const std::string& name) const {
  return ValidSceneName(name) && std::filesystem::is_regular_file(ScenePath(name));
}

std::string Engine::ActiveSceneName() const { return scene_ ? scene_->Name() : ""; }

// Also runs on LoadSceneAsync's worker thread, so failures go back through `error` and `scene_` is
// left alone. The scene returned is not running yet: SwitchTo sets that flag and wakes its
// components.
std::unique_ptr<Scene> Engine::BuildScene(const std::string& name, std::string* error,
                                          std::function<void(float)> progress) {
  if (!SceneExists(name)) {
    if (error)
      *error = "no scene named \"" + name + "\" (no file " + ScenePath(name).string() + ")";
    return nullptr;
  }
  std::string label = "scenes/" + name + ".json";
  std::ifstream in(ScenePath(name));
  std::stringstream text;
  text << in.rdbuf();
  nlohmann::json doc;
  try {
    doc = nlohmann::json::parse(text.str());
  } catch (const nlohmann::json::exception& e) {  // a number beyond a double is out_of_range
    if (error) *error = "\"" + label + "\" is not valid JSON: " + e.what();
    return nullptr;
  }
  if (!reader_) {
    if (error) *error = "cannot read \"" + label + "\": no scene reader is built in";
    return nullptr;
  }
  auto scene = std::make_unique<Scene>(name, this);
  scene->file = ScenePath(name);
  if (!reader_->ReadScene(*scene, doc, label, error, std::move(progress))) return nullptr;
  return scene;
}

// Switches within the call, unlike LoadScene. Code that belongs to the current scene should use
// LoadScene, since SwitchTo destroys that scene's objects.
bool Engine::StartScene(const std::string& name) {
  std::string error;
  auto scene = BuildScene(name, &error);
  if (!scene) {
    Error(error);
    return false;
  }
  SwitchTo(std::move(scene));
  return true;
}

void Engine::LoadScene(const std::string& name) {
  if (!SceneExists(name)) {
    Error("cannot load scene \"" + name + "\": no such scene; the current scene stays");
    return;
  }
  // Only noted here; Frame acts on it at its end. When called twice in one frame, the later name
  // replaces the earlier.
  pendingPlain_ = name;
}

std::shared_ptr<SceneLoad> Engine::LoadSceneAsync(const std::string& name) {
  auto load = std::make_shared<SceneLoad>();
  load->name_ = name;
  if (!SceneExists(name)) {
    load->failed_ = true;
    Error("cannot load scene \"" + name + "\": no such scene; the current scene stays");
    return load;
  }
  // Ties the load to the scene that asked for it. Frame drops the result if the serial has changed
  // by the time the load is ready.
  load->requester_ = sceneSerial_;
  // The worker may use a plain pointer because `loads_` keeps a shared_ptr to the load until the
  // thread has been joined.
  SceneLoad* raw = load.get();
  load->worker_ = std::thread([this, raw, name] {
    std::string error;
    // Reading reports at most 0.9 * 0.999 = 0.8991. Exactly 0.9 means the scene is built, and 1
    // that it has been opened.
    auto scene = BuildScene(name, &error,
                            [raw](float p) { raw->progress_ = 0.9f * std::min(p, 1.f) * 0.999f; });
    raw->result_ = std::move(scene);
    raw->error_ = error;
    if (raw->result_) raw->progress_ = 0.9f;
    // Set last, since Frame takes it as the sign that `result_` and `error_` are filled in.
    raw->loaded_ = true;
  });
  loads_.push_back(load);
  return load;
}

void Engine::SwitchTo(std::unique_ptr<Scene> next) {
  // End the old scene's routines and delayed calls while its objects still exist.
  std::vector<Component*> old;
  ForSubtreeComponents(&scene_->Root(), true, [&](Component* c) { old.push_back(c); });
  for (Component* c : old) {
    StopRoutines(c);
    CancelInvoke(c);
  }
  // Points into the scene about to be destroyed, so it would dangle at the next pointer release.
  pressedObject_ = nullptr;
  // From here on, loads that the old scene asked for no longer match and will not be opened.
  ++sceneSerial_;
  // `scene_` is null while the old objects are destroyed, so their destructors must not reach for
  // Find or Instantiate.
  scene_.reset();
  scene_ = std::move(next);
  scene_->running = true;
  // A switch at the end of a frame comes before the clock moves, so the new scene's first frame is
  // one step later: at time 1.0 with 0.5 s frames it starts at 1.5. Before the first frame nothing
  // is added.
  sceneStart_ = time_ + (frame_ > 0 || time_ > 0 ? options_.frameSeconds : 0);
  double shown = sceneStart_;
  if (options_.onEvent) options_.onEvent(shown, "scene", scene_->Name());
  ObjectActivated(&scene_->Root());
  // Objects marked in the file to survive scene changes move to the process-wide root.
  std::vector<GameObject*> keep;
  // Gathered first, because DontDestroyOnLoad moves objects out of the list this loop walks.
  for (auto& c : scene_->Root().Children())
    if (c->dontDestroyOnLoad) keep.push_back(c.get());
  for (GameObject* o : keep) DontDestroyOnLoad(o);
}

// ---------------------------------------------------------------- objects

GameObject* Engine::Find(std::string_view name) const {
  // The current scene comes first, so its objects hide surviving ones of the same name.
  if (auto* o = scene_->Find(name)) return o;
  return persistentScene_->Find(name);
}

GameObject* Engine::FindWithTag(std::string_view tag) const {
  if (auto* o = scene_->FindWithTag(tag)) return o;
  return persistentScene_->FindWithTag(tag);
}

std::vector<GameObject*> Engine::FindAllWithTag(std::string_view tag) const {
  std::vector<GameObject*> out;
  scene_->FindAllWithTag(tag, out);
  persistentScene_->FindAllWithTag(tag, out);
  return out;
}

GameObject* Engine::Instantiate(const std::string& templateName, GameObject* parent) {
  // Templates belong to the current scene, so a name known only to an earlier scene is an error
  // here.
  auto it = scene_->templates.find(templateName);
  if (it == scene_->templates.end()) {
    Error("no template \"" + templateName + "\" in scene \"" + scene_->Name() + "\"");
    return nullptr;
  }
  std::string error = "no scene reader is built in";
  GameObject* obj =
      reader_ ? reader_->ReadObject(*scene_, it->second, parent ? parent : &scene_->Root(),
                                    "scenes/" + scene_->Name() + ".json", &error)
              : nullptr;
  if (!obj) Error(error);
  return obj;
}

GameObject* Engine::Instantiate(const GameObject& original, GameObject* parent) {
  if (!original.source) {
    Error("\"" + original.Path() + "\" was made in code and cannot be copied");
    return nullptr;
  }
  Scene& target = original.GetScene() ? *original.GetScene() : *scene_;
  std::string error = "no scene reader is built in";
  // The copy is built from the description the original was loaded from. Fields changed since then
  // return to the file's values, except the transform and rect, which are taken from the live
  // object below.
  nlohmann::json desc = *original.source;
  desc["name"] = original.name + "(Clone)";
  GameObject* where = parent ? parent : (original.Parent() ? original.Parent() : &target.Root());
  GameObject* obj = reader_ ? reader_->ReadObject(target, desc, where,
                                                  "scenes/" + target.Name() + ".json", &error)
                            : nullptr;
  if (!obj) {
    Error(error);
    return nullptr;
  }
  obj->transform = original.transform;
  obj->rect = original.rect;
  return obj;
}

void Engine::DontDestroyOnLoad(GameObject* obj) {
  // The whole top-level object survives, as its parts belong together.
  while (obj && obj->Parent() && obj->Parent()->Parent()) obj = obj->Parent();
  if (!obj || obj->GetScene() == persistentScene_.get()) return;
  obj->SetParent(&persistentScene_->Root(), true);
}

Subsystem* Engine::FindSubsystem(std::type_index type) const {
  for (auto& [kind, sub] : subsystems_)
    if (kind == type) return sub.get();
  return nullptr;
}

void Engine::SetScreenSize(int w, int h) {
  options_.width = std::max(1, w);
  options_.height = std::max(1, h);
}

// ---------------------------------------------------------------- events

void Engine::Emit(const std::string& kind, const std::string& text) {
  if (options_.onEvent) options_.onEvent(time_, kind, text);
}

void Engine::ShowToast(const std::string& text, double seconds) {
  toasts_.push_back({text, time_ + seconds});
  Emit("toast", text);
}

void Engine::RequestQuit() {
  // Repeated requests emit a single "quit" event.
  if (quit_) return;
  quit_ = true;
  Emit("quit", "");
}

// ---------------------------------------------------------------- lifetime

uint64_t Engine::Register(Component* c) {
  // Ids count up and are not reused, so an old id held by a delayed call cannot reach a newer
  // component. Id 0 stands for "not registered".
  uint64_t id = nextComponentId_++;
  components_[id] = c;
  return id;
}

void Engine::Unregister(Component* c) {
  // Delayed calls of this component stay queued; RunInvokes drops each one when it falls due and
  // Lookup finds no owner.
  components_.erase(c->id());
  StopRoutines(c);
}

Component* Engine::Lookup(uint64_t id) const {
  auto it = components_.find(id);
  return it == components_.end() ? nullptr : it->second;
}

void Engine::ForSubtreeComponents(GameObject* obj, bool includeInactive,
                                  const std::function<void(Component*)>& fn) {
  // Collected before any call, since `fn` may add or move objects while it runs. The starting
  // object is visited even if inactive; only its descendants are tested.
  std::vector<Component*> comps;
  std::function<void(GameObject*)> walk = [&](GameObject* o) {
    for (auto& c : o->Components()) comps.push_back(c.get());
    for (auto& ch : o->Children())
      if (includeInactive || ch->ActiveSelf()) walk(ch.get());
  };
  walk(obj);
  for (Component* c : comps) fn(c);
}

void Engine::ObjectActivated(GameObject* obj) {
  // Awake every newly live component first, then enable them, so OnEnable may use its siblings.
  std::vector<Component*> live;
  ForSubtreeComponents(obj, false, [&](Component* c) { live.push_back(c); });
  for (Component* c : live) {
    if (!c->id_) c->id_ = Register(c);
    // A disabled component gets an id but no Awake; SetEnabled wakes it when it is first switched
    // on.
    if (c->enabled() && !c->awoken_) {
      c->awoken_ = true;
      Guarded(*c, "Awake", [&] { c->Awake(); });
    }
  }
  // Tested again because an Awake above may have disabled a component or deactivated its object.
  for (Component* c : live)
    if (c->enabled() && c->gameObject()->ActiveInHierarchy())
      Guarded(*c, "OnEnable", [&] { c->OnEnable(); });
}

void Engine::ObjectDeactivated(GameObject* obj) {
  ForSubtreeComponents(obj, false, [&](Component* c) {
    // A component that was not woken has had no OnEnable, so it gets no OnDisable either.
    if (!c->awoken_) return;
    if (c->enabled()) Guarded(*c, "OnDisable", [&] { c->OnDisable(); });
    // Routines stop with their object; delayed calls go on, as they would on any engine timer.
    StopRoutines(c);
  });
}

// ---------------------------------------------------------------- delayed calls

void Engine::Invoke(Component* owner, const std::string& op, double delay, double repeat) {
  if (!owner || !owner->scene()) return;
  if (!owner->id()) owner->id_ = Register(owner);
  // Checked when scheduling, so a misspelt name is reported at once and not after the delay.
  if (!owner->type().FindOp(op)) {
    Error("Invoke: no operation \"" + op + "\" on " + owner->type().name + " of \"" +
          owner->gameObject()->Path() + "\"");
    return;
  }
  // A negative delay counts as 0. `seq` identifies the entry and orders calls that are due at the
  // same time.
  invokes_.push_back({owner->id(), op, time_ + std::max(0.0, delay), repeat, invokeSeq_++});
}

void Engine::CancelInvoke(Component* owner, const std::string& op) {
  std::erase_if(invokes_, [&](const Invocation& i) {
    return i.owner == owner->id() && (op.empty() || i.op == op);
  });
}

bool Engine::IsInvoking(Component* owner, const std::string& op) const {
  return std::any_of(invokes_.begin(), invokes_.end(), [&](const Invocation& i) {
    return i.owner == owner->id() && (op.empty() || i.op == op);
  });
}

void Engine::RunInvokes() {
  uint64_t limit = invokeSeq_;  // calls scheduled while running wait for the next frame
  // A copy, because the operations called below may add to or cancel from `invokes_`. Each entry
  // is found again by its `seq` before it runs.
  std::vector<Invocation> due;
  for (auto& i : invokes_)
    if (i.seq < limit && i.due <= time_ + kEps) due.push_back(i);
  if (due.empty()) return;
  std::stable_sort(due.begin(), due.end(),
                   [](auto& a, auto& b) { return a.due != b.due ? a.due < b.due : a.seq < b.seq; });
  for (auto& d : due) {
    auto it =
        std::find_if(invokes_.begin(), invokes_.end(), [&](auto& i) { return i.seq == d.seq; });
    if (it == invokes_.end()) continue;  // cancelled by an earlier call
    Component* owner = Lookup(d.owner);
    if (!owner) {
      invokes_.erase(it);  // its behaviour is gone, repeating or not
      continue;
    }
    if (it->repeat > 0) {
      it->due += it->repeat;
      it->seq = invokeSeq_++;
      // A repeating call runs at most once a frame and does not catch up on missed turns. With 1 s
      // frames and a repeat of 0.5, a call due at 1.5 runs at 2.0; the next due time, 2.0, has
      // already come, so it becomes 2.5.
      if (it->due <= time_) it->due = time_ + it->repeat;
    } else {
      invokes_.erase(it);
    }
    // Comes after the entry is updated or erased, because the operation may change `invokes_` and
    // leave `it` invalid.
    owner->Call(d.op);
  }
}

// ---------------------------------------------------------------- step routines

uint64_t Engine::StartRoutine(Component* owner, Routine routine) {
  if (!routine.Valid() || !owner) return 0;
  if (!owner->id()) owner->id_ = Register(owner);
  Task t;
  t.id = nextTaskId_++;
  t.owner = owner->id();
  // The task owns the routine's frame from here on; Advance or DestroyTask destroys it.
  t.stack.push_back(routine.Release());
  tasks_.push_back(std::move(t));
  auto it = std::prev(tasks_.end());
  uint64_t id = it->id;
  // The routine runs to its first wait before StartRoutine returns. If it finishes at once, the id
  // returned no longer names a task, and StopRoutine with it does nothing.
  if (!Advance(*it) || it->cancelled) DestroyTask(it);
  return id;
}

void Engine::DestroyTask(std::list<Task>::iterator it) {
  // The innermost routine goes first, since those below it on the stack are the ones awaiting it.
  for (auto h = it->stack.rbegin(); h != it->stack.rend(); ++h) h->destroy();
  it->stack.clear();
  tasks_.erase(it);
}

void Engine::StopRoutine(uint64_t id) {
  for (auto it = tasks_.begin(); it != tasks_.end(); ++it)
    if (it->id == id) {
      // A routine that stops itself is ended once it has suspended.
      if (it->id == runningTask_)
        it->cancelled = true;
      else
        DestroyTask(it);
      return;
    }
}

void Engine::StopRoutines(Component* owner) {
  if (!owner->id()) return;
  for (auto it = tasks_.begin(); it != tasks_.end();) {
    auto next = std::next(it);
    if (it->owner == owner->id()) {
      // While any routine runs, tasks are only marked. One routine can start another, so several
      // may be in the middle of a resume, and destroying a coroutine that is not suspended is
      // undefined behaviour.
      if (it->id == runningTask_ || runningTask_ != 0)
        it->cancelled = true;
      else
        DestroyTask(it);
    }
    it = next;
  }
}

// Resumes the innermost routine and goes on until the task waits for something, ends or is
// cancelled. False means the task is over and the caller must pass it to DestroyTask.
bool Engine::Advance(Task& t) {
  // Calls can nest, as a routine may start another one. The outer id is put back at the end so
  // that stopping still recognises the outer task.
  uint64_t outer = runningTask_;
  runningTask_ = t.id;
  bool alive = true;
  while (true) {
    Routine::Handle h = t.stack.back();
    h.resume();
    if (t.cancelled) break;
    if (h.done()) {
      // An exception ends only the routine that threw it. It is logged here, and a routine
      // awaiting that one is then resumed.
      if (h.promise().error) {
        try {
          std::rethrow_exception(h.promise().error);
        } catch (const std::exception& e) {
          Error(std::string("a step routine failed: ") + e.what());
        } catch (...) {
          Error("a step routine failed");
        }
      }
      h.destroy();
      t.stack.pop_back();
      if (t.stack.empty()) {
        alive = false;
        break;
      }
      continue;  // the awaiting routine goes on at once
    }
    RoutineWait& w = h.promise().wait;
    // An awaited routine goes on top of the stack and starts in the same frame. Clearing the kind
    // keeps a handled wait from being taken up twice.
    if (w.kind == RoutineWait::Kind::Child) {
      t.stack.push_back(Routine::Handle::from_address(w.child));
      w.kind = RoutineWait::Kind::None;
      continue;
    }
    // Remembered so that timed, next-frame and condition waits resume in a later frame; even a
    // wait of 0 seconds lasts until the next one.
    t.frameAfter = frame_;
    if (w.kind == RoutineWait::Kind::Seconds) t.due = time_ + w.seconds;
    break;
  }
  runningTask_ = outer;
  return alive && !t.cancelled;
}

void Engine::RunTasks(bool endOfFrame) {
  // Works from a list of ids, because a routine can start or stop others. Tasks started during
  // this pass have already run to their first wait and are not visited again in it.
  std::vector<uint64_t> ids;
  for (auto& t : tasks_) ids.push_back(t.id);
  for (uint64_t id : ids) {
    auto it = std::find_if(tasks_.begin(), tasks_.end(), [&](auto& t) { return t.id == id; });
    if (it == tasks_.end()) continue;
    if (it->cancelled) {
      DestroyTask(it);
      continue;
    }
    if (!Lookup(it->owner)) {
      DestroyTask(it);
      continue;
    }
    const RoutineWait& w = it->stack.back().promise().wait;
    bool ready = false;
    switch (w.kind) {
      case RoutineWait::Kind::EndOfFrame:
        // No frame test here: a wait begun during Update ends in the same frame, after drawing.
        // One begun in the end-of-frame pass waits for that pass in the next frame, as each task
        // gets one turn per pass.
        ready = endOfFrame;
        break;
      case RoutineWait::Kind::Seconds:
        ready = !endOfFrame && frame_ > it->frameAfter && time_ + kEps >= it->due;
        break;
      case RoutineWait::Kind::NextFrame:
        ready = !endOfFrame && frame_ > it->frameAfter;
        break;
      case RoutineWait::Kind::Until:
        // The condition is asked once a frame, and an empty one counts as met.
        ready = !endOfFrame && frame_ > it->frameAfter && (!w.until || w.until());
        break;
      default:
        ready = !endOfFrame;
        break;
    }
    if (!ready) continue;
    if (!Advance(*it)) {
      auto again = std::find_if(tasks_.begin(), tasks_.end(), [&](auto& t) { return t.id == id; });
      if (again != tasks_.end()) DestroyTask(again);
    }
  }
}

// ---------------------------------------------------------------- the frame

void Engine::CollectActive(GameObject* obj, std::vector<Component*>& out) const {
  for (auto& c : obj->Components())
    if (c->enabled() && c->awoken_) out.push_back(c.get());
  for (auto& ch : obj->Children())
    if (ch->ActiveSelf() && !ch->PendingDestroy()) CollectActive(ch.get(), out);
}

// A snapshot, with the current scene's components ahead of the surviving ones. Callers test again
// before each call, since an earlier call may have disabled or deactivated a later entry.
std::vector<Component*> Engine::ActiveComponents() const {
  std::vector<Component*> out;
  out.reserve(components_.size());
  CollectActive(&scene_->Root(), out);
  CollectActive(&persistentScene_->Root(), out);
  return out;
}

GameObject* Engine::PointerTarget(Vec2 screen) {
  // Subsystems are asked in rank order, and the first one that reports an object wins.
  for (auto& entry : subsystems_)
    if (GameObject* hit = entry.second->PointerTarget(screen)) return hit;
  return nullptr;
}

void Engine::PointerPhase() {
  auto hitTest = [&](Vec2 screen) { return PointerTarget(screen); };
  auto send = [](GameObject* o, void (Component::*fn)()) {
    std::vector<Component*> comps;
    for (auto& c : o->Components())
      if (c->enabled() && c->awoken_) comps.push_back(c.get());
    for (Component* c : comps) Guarded(*c, "pointer event", [&] { (c->*fn)(); });
  };
  Vec2 p = input_.PointerPosition();
  if (input_.PointerPressed()) {
    pressedObject_ = hitTest(p);
    if (pressedObject_) send(pressedObject_, &Component::OnPointerDown);
  }
  // Dragging goes to the object that was pressed, even after the pointer has left it. It can also
  // be sent in the frame of the press, right after OnPointerDown.
  if (pressedObject_ && pressedObject_->ActiveInHierarchy() && input_.PointerHeld() &&
      !input_.PointerReleased())
    send(pressedObject_, &Component::OnPointerDrag);
  if (input_.PointerReleased() && pressedObject_) {
    GameObject* pressed = pressedObject_;
    // Cleared before the handlers run, so the press is already over for any code they call.
    pressedObject_ = nullptr;
    if (pressed->ActiveInHierarchy()) {
      send(pressed, &Component::OnPointerUp);
      // The release counts as a click only over the object that was pressed. Hit testing comes
      // after OnPointerUp, whose handler may have hidden or moved the object.
      if (hitTest(p) == pressed && pressed->ActiveInHierarchy())
        send(pressed, &Component::OnPointerUpAsButton);
    }
  }
}

void Engine::FlushDestroyed() {
  std::function<void(GameObject&)> sweep = [&](GameObject& o) {
    auto& kids = o.children_;
    for (size_t i = 0; i < kids.size();) {
      if (kids[i]->destroyed_) {
        // Climbs from the pressed object to the root, so the pointer is also cleared when an
        // ancestor of that object is the one being freed.
        for (GameObject* p = pressedObject_; p; p = p->Parent())
          if (p == kids[i].get()) pressedObject_ = nullptr;
        // Taken out of the list before it is destroyed, so destructors do not meet a half-dead
        // child there. `i` stays put because the next child slides into its place.
        std::unique_ptr<GameObject> dead = std::move(kids[i]);
        kids.erase(kids.begin() + long(i));
        dead.reset();
      } else {
        sweep(*kids[i]);
        ++i;
      }
    }
  };
  sweep(scene_->Root());
  sweep(persistentScene_->Root());
}

void Engine::Frame(Renderer* renderer) {
  if (services_.web) services_.web->Poll();
  if (services_.push) services_.push->Poll();
  // Holds the frame up to one real frame while `waiting()` says so.
  auto hold = [&](const std::function<bool()>& waiting) {
    double until = services_.clock->Seconds() + options_.frameSeconds;
    while (waiting() && services_.clock->Seconds() < until) services_.clock->Sleep(0.0002);
  };
  if (services_.clock && options_.paceRequests && services_.web && services_.web->Pending() > 0) {
    // Waits for one answer, not for all of them: with 3 requests pending, the hold ends once 2 are
    // left or one frame's real time has passed.
    size_t before = services_.web->Pending();
    hold([&] {
      services_.web->Poll();
      return services_.web->Pending() >= before;
    });
  }
  // The same for the push service's subscription, so a short headless run sees its answer.
  if (services_.clock && options_.paceRequests && services_.push && services_.push->Pending() > 0)
    hold([&] {
      services_.push->Poll();
      return services_.push->Pending() > 0;
    });
  if (services_.clock && options_.paceLoads && !loads_.empty())
    hold([&] {
      return std::any_of(loads_.begin(), loads_.end(), [](auto& l) { return !l->loaded_; });
    });
  for (auto& l : loads_) {
    // Sampled once a frame. A load that finishes after this point is opened at the end of the next
    // frame, and the progress seen stays the same throughout this one.
    l->ready_ = l->loaded_;
    l->seen_ = l->progress_;
  }

  // Physics steps due: fixed 0.02 s steps catching up with the frame clock.
  while (physicsTime_ <= time_ + kEps) {
    for (Component* c : ActiveComponents())
      if (c->IsActiveAndEnabled()) Guarded(*c, "FixedUpdate", [&] { c->FixedUpdate(); });
    for (auto& entry : subsystems_) entry.second->FixedStep(kFixedStep);
    physicsTime_ += kFixedStep;
  }

  PointerPhase();

  // One list serves both loops, so each Start comes before the first Update, and a component
  // created during either loop waits for the next frame.
  auto comps = ActiveComponents();
  for (Component* c : comps)
    if (!c->started_ && c->IsActiveAndEnabled()) {
      c->started_ = true;
      Guarded(*c, "Start", [&] { c->Start(); });
    }
  for (Component* c : comps)
    if (c->started_ && c->IsActiveAndEnabled()) Guarded(*c, "Update", [&] { c->Update(); });

  RunInvokes();
  RunTasks(false);

  for (Component* c : ActiveComponents())
    if (c->started_ && c->IsActiveAndEnabled()) Guarded(*c, "LateUpdate", [&] { c->LateUpdate(); });

  if (renderer) Draw(*renderer);

  RunTasks(true);
  if (services_.prefs) services_.prefs->EndFrame();
  // Objects marked as destroyed are freed after the phases above, which hold plain pointers to
  // components.
  FlushDestroyed();
  std::erase_if(toasts_, [&](const Toast& t) { return t.until <= time_; });

  // Scene switches happen here, at the end of the frame.
  if (!pendingPlain_.empty() && options_.buildLoadsAside) {
    // Asked again while one is built: the first goes on, as a double tap's second is dropped.
    std::string name = std::exchange(pendingPlain_, "");
    // A build asked for by an earlier scene does not block a new one, since its result would be
    // dropped anyway.
    if (!aside_ || aside_->IsDone() || aside_->Failed() || aside_->requester_ != sceneSerial_)
      aside_ = LoadSceneAsync(name);
  } else if (!pendingPlain_.empty()) {
    std::string name = std::exchange(pendingPlain_, "");
    std::string error;
    auto next = BuildScene(name, &error);
    if (next)
      SwitchTo(std::move(next));
    else
      Error(error + "; the current scene stays");
  }
  for (size_t i = 0; i < loads_.size();) {
    // A copy of the shared_ptr, which keeps the load alive after it is erased from `loads_` below.
    auto load = loads_[i];
    if (!load->ready_) {
      ++i;
      continue;
    }
    if (load->worker_.joinable()) load->worker_.join();
    loads_.erase(loads_.begin() + long(i));
    // Also applies when two loads are ready in one frame: opening the first raises the serial, so
    // the second is marked as failed and logged.
    if (load->requester_ != sceneSerial_) {
      load->failed_ = true;
      Log("scene \"" + load->name_ +
          "\" loaded after the scene that asked for it ended; not opened");
      continue;
    }
    if (!load->result_) {
      load->failed_ = true;
      Error(load->error_ + "; the current scene stays");
      continue;
    }
    SwitchTo(std::move(load->result_));
    load->progress_ = 1.0f;
    load->seen_ = 1.0f;
    load->done_ = true;
  }

  ++frame_;
  // Multiplied from the frame count and not added up, so rounding errors do not build up over a
  // long run.
  time_ = frame_ * options_.frameSeconds;
}

}  // namespace alefba
