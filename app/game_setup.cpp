#include "app/game_setup.h"

#include <SDL_keycode.h>

#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <fstream>
#include <iostream>
#include <limits>
#include <nlohmann/json.hpp>
#include <sstream>
#include <thread>

#include "activities/autoplay.h"
#include "app/content_dir.h"
#include "app/input_script.h"
#include "app/one_line.h"
#include "app/reminders_command.h"
#include "engine/core/scene.h"
#include "engine/render/render.h"
#include "engine/text/text_shaper.h"
#include "platform/child_stores.h"
#include "platform/fake_web_client.h"
#include "platform/queued_analytics.h"
#include "platform/reminders.h"
#include "platform/sdl_window.h"

namespace alefba {

namespace {
// Why `text` cannot stand for a setting whose file value is `like`; "" when it can.
std::string OverrideProblem(const nlohmann::json& like, const std::string& text) {
  if (like.is_number_integer() || like.is_number_unsigned()) {
    long long n = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), n);
    if (ec != std::errc() || end != text.data() + text.size() || text.empty() ||
        n < std::numeric_limits<int32_t>::min() || n > std::numeric_limits<int32_t>::max())
      return "needs a whole number from -2147483648 to 2147483647";
    return "";
  }
  if (like.is_number_float()) {
    double d = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), d);
    if (ec != std::errc() || end != text.data() + text.size() || text.empty() ||
        !std::isfinite(d) || std::fabs(d) > std::numeric_limits<float>::max())
      return "needs a finite number";
    return "";
  }
  if (like.is_boolean() && text != "true" && text != "false") return "needs true or false";
  return "";
}
}  // namespace

bool LoadSettings(const std::filesystem::path& file,
                  const std::vector<std::pair<std::string, std::string>>& overrides,
                  std::map<std::string, std::string>& out, std::string* error) {
  std::ifstream in(file);
  if (!in) {
    if (error) *error = "cannot read " + file.string();
    return false;
  }
  nlohmann::json doc;
  try {
    doc = nlohmann::json::parse(in);
  } catch (const std::exception& e) {
    if (error) *error = file.string() + " is not valid JSON: " + e.what();
    return false;
  }
  if (!doc.is_object()) {
    if (error) *error = file.string() + " must be a JSON object of settings";
    return false;
  }
  for (auto& [k, v] : doc.items()) {
    if (!k.empty() && k[0] == '_') continue;  // comments
    out[k] = v.is_string() ? v.get<std::string>() : v.dump();
  }
  for (auto& [k, v] : overrides) {
    // A value the scenes' fields cannot hold would stop a scene's load after the run began.
    if (auto it = doc.find(k); it != doc.end() && !it->is_string()) {
      std::string why = OverrideProblem(*it, v);
      // The app controller takes no id below 1 and the run would stop on the intro.
      if (why.empty() && k == "application_id" && std::stoll(v) < 1)
        why = "needs this app's number at the backend, 1 or more";
      if (!why.empty()) {
        if (error) *error = "--set " + k + "=" + v + ": " + why;
        return false;
      }
    }
    if (!out.count(k)) {
      std::vector<std::string> names;
      for (auto& [n, _] : out) names.push_back(n);
      std::string near = NearestName(k, names);
      if (error)
        *error = "--set " + k + ": no such setting in " + file.filename().string() +
                 (near.empty() ? "" : " (did you mean \"" + near + "\"?)");
      return false;
    }
    out[k] = v;
  }
  return true;
}

std::string PushNoticeText(const PushMessage& message) {
  if (!message.notification) return "";
  const PushNotification& n = *message.notification;
  std::string text = n.title.empty() ? n.body : n.body.empty() ? n.title : n.title + ": " + n.body;
  constexpr size_t kMax = 160;
  if (text.size() > kMax) {
    size_t cut = kMax;
    while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80)
      --cut;  // whole characters
    text = text.substr(0, cut) + "…";
  }
  return text;
}

namespace {
std::string FormatTime(double t) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.3f", t + 1e-9);
  return buf;
}

// The files a run reads before anything starts.
bool ReadRunFiles(const CommandLine& cl, const std::filesystem::path& content,
                  std::map<std::string, std::string>& settings, std::vector<ScriptedEvent>& script,
                  std::ostream& err) {
  std::string error;
  if (!LoadSettings(content / "settings.json", cl.settings, settings, &error)) {
    err << "alefba: " << error << "\n";
    return false;
  }
  if (cl.inputFile.empty()) return true;
  if (!ReadInputScript(cl.inputFile, script, &error)) {
    err << "alefba: " << error << "\n";
    return false;
  }
  return true;
}

void OpenServices(const CommandLine& cl, const std::map<std::string, std::string>& settings,
                  GameServices& services, std::ostream& err) {
  std::filesystem::path dataDir = cl.dataDir.empty() ? DefaultDataDir() : cl.dataDir;
  auto storeLog = [&err](const std::string& line) { err << "alefba: " << OneLine(line) << "\n"; };
  // Each child's progress in that child's file; one child is just settings.db.
  services.prefs = std::make_unique<ChildStores>(
      OpenPreferenceStore(dataDir / "settings.db", storeLog), dataDir, storeLog);
  // A device without network: every request fails as it would there, and nothing leaves.
  if (cl.offline)
    services.web = std::make_unique<FakeWebClient>();
  else
    services.web = MakeCurlWebClient();
  services.device = MakeDesktopDevice({cl.offline, cl.online, cl.hour, cl.os});
  services.os = std::make_unique<DesktopOsActions>(!cl.headless);
  services.analytics = std::make_unique<RecordingAnalytics>();
  {
    MqttPushOptions push;
    auto setting = [&](const char* key) {
      return settings.count(key) ? settings.at(key) : std::string();
    };
    if (!setting("push_broker").empty()) push.broker = setting("push_broker");
    std::string host;
    int port = 0;
    if (!ParseBrokerAddress(push.broker, &host, &port))
      err << "alefba: the setting push_broker (\"" << OneLine(push.broker)
          << "\") must be host or host:port with a port 1..65535; push messages are off\n";
    push.username = setting("push_broker_user");
    push.password = setting("push_broker_password");
    push.token = services.device->DeviceId();
    push.offline = cl.offline;
    OsActions* os = services.os.get();
    services.push = MakeMqttPush(push, [os](const PushMessage& m) {
      std::string text = PushNoticeText(m);
      if (!text.empty()) os->ShowToast(text);
    });
  }
  services.reminders = std::make_unique<FileReminders>(dataDir / "reminders.json", [] {
    return std::chrono::duration_cast<std::chrono::seconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
  });
  // A window on the player's own data is a real player: the agent that shows the reminders is
  // kept while one is due (runs with --data, tests among them, leave the user's systemd alone).
  if (!cl.headless && cl.dataDir.empty()) {
    services.reminderAgent = std::make_unique<ReminderAgentKeeper>(
        dataDir, std::filesystem::canonical("/proc/self/exe"), UserReminderAgent());
    services.reminders->SetOnChange(
        [keeper = services.reminderAgent.get()](bool due) { keeper->Changed(due); });
  }
  {
    // Events wait on disk for the collector; nothing leaves an offline run.
    AnalyticsQueueOptions queue;
    queue.file = dataDir / "analytics.db";
    std::string host = settings.count("service_host") ? settings.at("service_host") : "";
    queue.collectorUrl = cl.offline || host.empty() ? "" : host + "/analytics/batch";
    if (settings.count("analytics_collector") && !settings.at("analytics_collector").empty())
      queue.collectorUrl = cl.offline ? "" : settings.at("analytics_collector");
    queue.install = services.device->DeviceId();
    services.queuedAnalytics = std::make_unique<QueuedAnalytics>(queue);
    services.analyticsSwitch =
        std::make_unique<AnalyticsSwitch>(services.prefs.get(), services.queuedAnalytics.get());
    services.analytics->next = services.analyticsSwitch.get();
  }
}

std::unique_ptr<Engine> MakeEngine(const CommandLine& cl, const std::filesystem::path& content,
                                   std::map<std::string, std::string> settings,
                                   GameServices& services, std::ostream& out) {
  EngineOptions options;
  options.contentDir = content;
  options.width = cl.width;
  options.height = cl.height;
  options.paceLoads = cl.headless;
  options.buildLoadsAside = !cl.headless;
  options.paceRequests = cl.headless;
  // Pictures are decoded when first drawn, on the preparer threads: what a scene does not show
  // yet costs neither time at the switch nor memory.
  options.lazyPictures = true;
  options.verbose = cl.verbose;
  options.onEvent = [&out](double t, const std::string& kind, const std::string& text) {
    // Texts come from scenes, settings and servers: escaped, so one event is always one line.
    out << FormatTime(t) << ' ' << kind << (text.empty() ? "" : " ") << OneLine(text) << '\n';
    out.flush();
  };
  Services s;
  s.prefs = services.prefs.get();
  s.web = services.web.get();
  s.device = services.device.get();
  s.os = services.os.get();
  s.analytics = services.analytics.get();
  s.clock = &SteadyClock();
  s.reminders = services.reminders.get();
  s.push = services.push.get();
  s.settings = std::move(settings);
  auto engine = std::make_unique<Engine>(options, s);
  Engine& e = *engine;
  services.analytics->sink = [&e](const std::string& line) { e.Log(line); };
  services.os->onToast = [&e](const std::string& text) { e.ShowToast(text); };
  services.os->onOpen = [&e](const std::string& address) { e.Emit("open", address); };
  services.os->onQuit = [&e] { e.RequestQuit(); };
  return engine;
}

// The scripted side of a run: input events and screenshots, each at its game time.
class RunScript {
 public:
  RunScript(const CommandLine& cl, std::vector<ScriptedEvent> events, double frameSeconds)
      : shots_(cl.screenshots),
        taken_(shots_.size(), false),
        events_(std::move(events)),
        dt_(frameSeconds) {}

  // The events due by game time `t`; window events go to `display` when there is a window.
  void Feed(double t, Input& input, SdlDisplay* display) {
    while (next_ < events_.size() && events_[next_].time <= t + 1e-9) {
      const ScriptedEvent& e = events_[next_++];
      if (display && e.kind == ScriptedEvent::Kind::WindowSize)
        display->RequestWindowSize(e.width, e.height);
      else if (display && e.kind == ScriptedEvent::Kind::Fullscreen)
        display->PressKey(SDLK_F11);
      else
        ApplyEvent(e, input);
    }
  }
  bool ScreenshotDue(double t) const {
    for (size_t i = 0; i < shots_.size(); ++i)
      if (!taken_[i] && Due(i, t)) return true;
    return false;
  }
  // False when one could not be written.
  bool SaveDue(double t, const SdlDisplay& display, std::ostream& err) {
    bool ok = true;
    for (size_t i = 0; i < shots_.size(); ++i)
      if (!taken_[i] && Due(i, t)) {
        taken_[i] = true;
        ok = display.SavePng(shots_[i].file, err) && ok;
      }
    return ok;
  }
  // False when a screenshot's time never came.
  bool AllTaken(std::ostream& err) const {
    bool ok = true;
    for (size_t i = 0; i < shots_.size(); ++i)
      if (!taken_[i]) {
        err << "alefba: no frame at " << shots_[i].time << " s for " << shots_[i].file << "\n";
        ok = false;
      }
    return ok;
  }

 private:
  bool Due(size_t i, double t) const { return shots_[i].time <= t + dt_ / 2; }
  std::vector<Screenshot> shots_;
  std::vector<bool> taken_;
  std::vector<ScriptedEvent> events_;
  size_t next_ = 0;
  double dt_;
};

// Everything a run holds, in the order it is made: the SDL side first, since the renderer and
// the engine's textures must go before it; the engine last, since it uses all the rest.
struct Game {
  SdlDisplay display;
  GameServices services;  // the engine holds them
  std::unique_ptr<TextShaper> shaper;
  std::unique_ptr<Renderer> renderer;
  std::unique_ptr<Engine> engine;
  std::unique_ptr<Autoplayer> autoplayer;  // --autoplay
  ~Game() {
    autoplayer.reset();
    engine.reset();
    renderer.reset();
  }
};

// The simulated clock as fast as the CPU allows; only frames that are looked at are drawn.
int RunHeadless(const CommandLine& cl, Game& game, RunScript& script, std::ostream& err) {
  Engine& e = *game.engine;
  int code = 0;
  const double end = *cl.seconds;
  // A screenshot at exactly the end is drawn by one more frame, at time `end`.
  auto lastFrame = [&] { return e.Time() < end + e.DeltaTime() / 2 && script.ScreenshotDue(end); };
  while ((e.Time() < end - 1e-9 || lastFrame()) && !e.QuitRequested()) {
    double t = e.Time();
    script.Feed(t, e.GetInput(), nullptr);
    if (game.autoplayer) game.autoplayer->BeforeFrame();
    e.GetInput().BeginFrame();
    bool draw = script.ScreenshotDue(t);
    if (draw && !game.renderer) {
      game.display.OpenOffscreen(cl.width, cl.height);
      game.renderer = std::make_unique<Renderer>(game.display.Renderer(), game.shaper.get());
    }
    e.Frame(draw ? game.renderer.get() : nullptr);
    if (draw && !script.SaveDue(t, game.display, err)) code = 1;
  }
  if (!script.AllTaken(err)) code = 1;
  return code;
}

// Fixed 60 frames a second of game time, paced to the wall clock.
int RunWindow(const CommandLine& cl, Game& game, RunScript& script, std::ostream& err) {
  Engine& e = *game.engine;
  int code = 0;
  double frameTime = 0;
  WindowFrame steps;
  steps.running = [&] { return !e.QuitRequested() && (!cl.seconds || e.Time() < *cl.seconds); };
  steps.resized = [&](PixelSize size) { e.SetScreenSize(size.width, size.height); };
  steps.beforeFrame = [&] {
    script.Feed(e.Time(), e.GetInput(), &game.display);
    if (game.autoplayer) game.autoplayer->BeforeFrame();
    e.GetInput().BeginFrame();
  };
  // Every frame is gathered; the renderer draws only what changed and says whether it drew.
  if (game.renderer) game.renderer->SetSkipUnchangedFrames(true);
  steps.needsDrawing = [&] {
    if (script.ScreenshotDue(e.Time()) && game.renderer) game.renderer->Invalidate();
    return true;
  };
  steps.drew = [&] { return !game.renderer || game.renderer->LastFrameDrew(); };
  steps.drawnAreas = [&]() -> const std::vector<SDL_Rect>* {
    return game.renderer ? &game.renderer->DrawnAreas() : nullptr;
  };
  steps.screenLost = [&] {
    if (game.renderer) game.renderer->Invalidate();
  };
  bool shown = false;  // a whole frame has been on the screen
  steps.frame = [&](bool draw) {
    frameTime = e.Time();
    e.Frame(draw ? game.renderer.get() : nullptr);
    // Until the first whole frame there is nothing to show meanwhile: wait for its pictures
    // and draw it again at once, not a frame later.
    for (int tries = 0;
         draw && game.renderer && !shown && !game.renderer->LastFrameDrew() && tries < 20;
         ++tries) {
      WaitForPreparedPictures();
      e.Draw(*game.renderer);
    }
    if (!shown && game.renderer && game.renderer->LastFrameDrew()) {
      shown = true;
      game.display.OpenSound(err);
    }
  };
  steps.afterDrawing = [&] {
    if (!script.SaveDue(frameTime, game.display, err)) code = 1;
  };
  steps.scene = [&]() -> const std::string& { return e.ActiveScene()->Name(); };
  FrameTimes times = RunWindowLoop(game.display, e.GetInput(), SteadyClock(), e.DeltaTime(), steps);
  for (const std::string& line : times.Lines()) e.Verbose(line);
  return code;
}
}  // namespace

int RunGame(const CommandLine& cl, std::ostream& out, std::ostream& err) {
  std::string error;
  std::filesystem::path content = FindContentDir(cl.contentDir, &error);
  if (content.empty()) {
    err << "alefba: " << error << "\n";
    return 2;
  }
  std::map<std::string, std::string> settings;
  std::vector<ScriptedEvent> events;
  if (!ReadRunFiles(cl, content, settings, events, err)) return 2;

  // Without a display the game says so and stops before touching anything.
  Game game;
  if (!cl.headless && !DisplayNamed()) {
    game.display.OpenWindow({cl.width, cl.height, cl.fullscreen}, err);
    return 3;
  }

  // The services, the fonts and the first scene are made while the window opens: opening it
  // mostly waits on the display server, loading on the disk and the processor. Nothing here
  // touches SDL's video side, and nothing maps a library (that takes a lock SDL needs while it
  // opens the window): the sound opens after the first frame.
  GameServices& services = game.services;
  std::string fontError, first;
  bool started = false;
  auto load = [&] {
    game.shaper = TextShaper::Create(content / "fonts.json", content, &fontError);
    OpenServices(cl, settings, services, err);
    game.engine = MakeEngine(cl, content, settings, services, out);
    Engine& e = *game.engine;
    if (!game.shaper) e.Error("no font for texts: " + fontError + " (run scripts/setup)");
    first = cl.scene.empty() ? e.GetServices().Setting("start_scene") : cl.scene;
    started = e.StartScene(first);
    // The first frame is drawn ahead at the window's size: its pictures are decoded on the
    // preparer threads and its texts rasterised while the window opens. A window of another
    // size (a full screen) would want them at other sizes.
    if (!cl.headless && !cl.fullscreen && started) {
      game.renderer = std::make_unique<Renderer>(game.shaper.get(), cl.width, cl.height);
      e.Draw(*game.renderer);
    }
  };
  bool opened = true;
  if (cl.headless) {
    load();
  } else {
    std::exception_ptr failed;
    std::thread loader([&] {
      try {
        load();
      } catch (...) {
        failed = std::current_exception();
      }
    });
    opened = game.display.OpenWindow({cl.width, cl.height, cl.fullscreen}, err);
    loader.join();
    if (failed) std::rethrow_exception(failed);
  }
  if (!opened) return 3;
  Engine& e = *game.engine;
  if (game.display.Renderer()) {
    if (game.renderer)
      game.renderer->Attach(game.display.Renderer());
    else
      game.renderer = std::make_unique<Renderer>(game.display.Renderer(), game.shaper.get());
    PixelSize drawn = game.display.DrawnSize();
    e.SetScreenSize(drawn.width, drawn.height);
  }
  if (!started) return 2;
  if (cl.autoplay) game.autoplayer = std::make_unique<Autoplayer>(e, cl.autoplayMistakes);
  RunScript script(cl, std::move(events), e.DeltaTime());
  int code = cl.headless ? RunHeadless(cl, game, script, err) : RunWindow(cl, game, script, err);
  services.prefs->Save();
  return code;
}

}  // namespace alefba
