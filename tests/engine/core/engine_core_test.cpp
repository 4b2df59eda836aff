// The engine's frame loop, delayed calls, step routines and object lookups on a fixed clock.
#include <gtest/gtest.h>

#include "engine/core/behaviour.h"
#include "engine/render/camera.h"
#include "engine/ui/ui_controls.h"
#include "tests/support/game_fixture.h"
#include "tests/support/param_name.h"

namespace alefba {
namespace {

using test_support::GameFixture;
using test_support::TempContent;

// Records what the engine calls, in order, with the frame it happened in.
class Probe : public Behaviour {
 public:
  // The strings given here are what scene files and Invoke look up at run time, so the tests
  // depend on them: the bad-scene cases expect them as suggestions for misspelt names, such as
  // "Ping" for "Pnig".
  static void Declare(Declarer<Probe>& d) {
    d.Field("label", &Probe::label)
        .Op("Ping", &Probe::Ping)
        .Op("Count", &Probe::Count)
        .Op("SetLabel", &Probe::SetLabel);
  }
  std::string label;
  std::vector<std::string> calls;
  int fixedSteps = 0, pings = 0, counts = 0;
  // Start calls this to make the routine, so a test must assign it before the first frame runs.
  // The callable stays stored here while its routine runs, which matters because a coroutine
  // lambda reads its captures from the lambda object, not from the coroutine's own frame.
  std::function<Routine(Probe&)> routine;

  void Note(const std::string& what) {
    calls.push_back(what + "@" + std::to_string(engine().FrameCount()));
  }
  void Awake() override { Note("Awake"); }
  void Start() override {
    Note("Start");
    if (routine) StartRoutine(routine(*this));
  }
  void Update() override { Note("Update"); }
  void LateUpdate() override { Note("LateUpdate"); }
  void FixedUpdate() override { ++fixedSteps; }
  void OnDisable() override { Note("OnDisable"); }
  void Ping() {
    ++pings;
    Note("Ping");
  }
  void Count() { ++counts; }
  void SetLabel(const std::string& s) { label = s; }
};
ALEFBA_COMPONENT(Probe, "Probe")

Probe* AddProbe(GameFixture& game, const std::string& name, GameObject* parent = nullptr) {
  auto obj = std::make_unique<GameObject>(name);
  // The object joins the tree first and gets its Probe second, so Awake, which asks for engine(),
  // does not run on an object outside a scene. The tree owns the object; the pointer only borrows
  // it.
  GameObject* raw =
      (parent ? parent : &game.engine->ActiveScene()->Root())->AddChild(std::move(obj));
  return raw->Add<Probe>();
}

size_t IndexOf(const std::vector<std::string>& v, const std::string& s) {
  // An entry that was not noted gives SIZE_MAX, greater than any real index, so an EXPECT_LT with
  // it on the left fails.
  auto it = std::find(v.begin(), v.end(), s);
  return it == v.end() ? SIZE_MAX : size_t(it - v.begin());
}

TEST(FrameLoop, StartRunsBeforeTheFirstUpdateAndPhasesKeepTheirOrder) {
  GameFixture game;
  Probe* p = AddProbe(game, "p");
  p->routine = [](Probe& self) -> Routine {
    // Start begins the routine in frame 0, so this wait ends in frame 1; the two notes then fall
    // on either side of that frame's LateUpdate.
    co_await NextFrame();
    self.Note("Routine");
    co_await EndOfFrame();
    self.Note("EndOfFrame");
  };
  // A delay of zero is not an immediate call: the checks below expect Ping in frame 0 between
  // Update and LateUpdate, where delayed calls run.
  game.engine->Invoke(p, "Ping", 0.0);
  game.Frame();  // frame 0: Start, Update, the invoke, LateUpdate
  game.Frame();  // frame 1: the routine resumes after Update and before LateUpdate
  const auto& c = p->calls;
  EXPECT_LT(IndexOf(c, "Awake@0"), IndexOf(c, "Start@0"));
  EXPECT_LT(IndexOf(c, "Start@0"), IndexOf(c, "Update@0"));
  EXPECT_LT(IndexOf(c, "Update@0"), IndexOf(c, "Ping@0"));
  EXPECT_LT(IndexOf(c, "Ping@0"), IndexOf(c, "LateUpdate@0"));
  EXPECT_LT(IndexOf(c, "Update@1"), IndexOf(c, "Routine@1"));
  EXPECT_LT(IndexOf(c, "Routine@1"), IndexOf(c, "LateUpdate@1"));
  EXPECT_LT(IndexOf(c, "LateUpdate@1"), IndexOf(c, "EndOfFrame@1"));
  EXPECT_EQ(std::count(c.begin(), c.end(), "Start@0") + std::count(c.begin(), c.end(), "Start@1"),
            1);
}

TEST(FrameLoop, PhysicsStepsEveryFiftiethOfASecond) {
  GameFixture game;
  Probe* p = AddProbe(game, "p");
  game.RunFor(2.0);
  // Two seconds hold 2 / 0.02 = 100 physics steps but 120 frames, so about five steps fall in six
  // frames. The tolerance of one allows for a step that lands on either side of the last frame's
  // edge.
  EXPECT_NEAR(p->fixedSteps, 100, 1);
  EXPECT_EQ(game.engine->FrameCount(), 120);
}

TEST(DelayedCalls, FireByNameAtTheirTimeRepeatAndCancel) {
  GameFixture game;
  Probe* p = AddProbe(game, "p");
  game.Frame();
  double t0 = game.engine->Time();
  game.engine->Invoke(p, "Ping", 0.5);
  // The fourth argument makes the call repeat: first after 0.1 s, then at intervals of 0.25 s, so
  // at about 0.1, 0.35, 0.6, 0.85, 1.1 and 1.35 s. That is why at least five calls must have been
  // counted after roughly 1.5 s.
  game.engine->Invoke(p, "Count", 0.1, 0.25);
  game.RunUntil([&] { return p->pings > 0; }, 2);
  // A call is made within a frame, not between frames, so it may come up to one frame of 1/60 s
  // after its due time; the small extra term absorbs rounding.
  EXPECT_NEAR(game.engine->Time() - t0, 0.5, 1.0 / 60 + 1e-6);
  EXPECT_TRUE(game.engine->IsInvoking(p, "Count"));
  game.RunFor(1.0);
  int counted = p->counts;
  EXPECT_GE(counted, 5);
  game.engine->CancelInvoke(p, "Count");
  game.RunFor(1.0);
  EXPECT_EQ(p->counts, counted);
  EXPECT_EQ(p->pings, 1);
}

TEST(DelayedCalls, UnknownOperationIsAnErrorAndAGoneOwnerIsDroppedSafely) {
  GameFixture game;
  Probe* p = AddProbe(game, "p");
  // The name is checked when Invoke is called, not when the call falls due: the error is expected
  // before a single frame has run.
  game.engine->Invoke(p, "Pong", 0.1);
  ASSERT_FALSE(game.EventsOf("error").empty());
  EXPECT_NE(game.EventsOf("error")[0].text.find("Pong"), std::string::npos);
  // Both calls are queued while the owner still exists and fall due after it has gone, Count first
  // at 0.1 s and Ping at 0.2 s.
  game.engine->Invoke(p, "Ping", 0.2);
  game.engine->Invoke(p, "Count", 0.1, 0.1);
  p->gameObject()->Destroy();
  game.RunFor(0.5);  // the calls find no owner and are dropped
  EXPECT_EQ(game.EventsOf("error").size(), 1u);
  EXPECT_EQ(game.engine->PendingCalls(), 0u) << "a repeating call of a gone behaviour ends too";
}

TEST(Routines, WaitsCountGameSecondsAndNestedRoutinesRunInPlace) {
  GameFixture game;
  Probe* p = AddProbe(game, "p");
  std::vector<double> marks;
  p->routine = [&marks](Probe& self) -> Routine {
    Engine& e = self.engine();
    marks.push_back(e.Time());
    co_await WaitSeconds(1.0);
    marks.push_back(e.Time());
    auto inner = [](Engine& en, std::vector<double>& m) -> Routine {
      co_await WaitSeconds(0.5);
      m.push_back(en.Time());
    };
    co_await inner(e, marks);
    marks.push_back(e.Time());  // resumes in the same frame as the inner routine ended
  };
  game.RunFor(3.0);
  ASSERT_EQ(marks.size(), 4u);
  // One second is 60 frames and half a second 30, so both waits end on a frame edge and the times
  // match to within rounding, without the slack of one frame that other delays need.
  EXPECT_NEAR(marks[1] - marks[0], 1.0, 1e-6);
  EXPECT_NEAR(marks[2] - marks[1], 0.5, 1e-6);
  EXPECT_DOUBLE_EQ(marks[3], marks[2]);
  EXPECT_EQ(game.engine->RunningRoutines(), 0u);
}

TEST(Routines, WhatAWaitsLambdaCapturedIsReleasedExactlyOnce) {
  // A compiler that destroys co_await temporaries twice corrupts these counts.
  auto token = std::make_shared<int>(0);
  {
    GameFixture game;
    Probe* p = AddProbe(game, "p");
    p->routine = [token](Probe&) -> Routine {
      auto held = token;
      co_await Until([held] { return *held > 0; });
      co_await Until([held] { return *held > 1; });
    };
    game.RunFor(0.1);
    EXPECT_EQ(token.use_count(),
              4);  // here, the probe's routine maker, the local, the waiting lambda
    *token = 1;
    // With the value at 1 the first condition holds and the routine moves on to the second wait.
    // The first lambda's share goes and the second's arrives, so the count is four again; a leaked
    // lambda would make it five, a double release three.
    game.RunFor(0.1);
    EXPECT_EQ(token.use_count(), 4);
    p->gameObject()->Destroy();  // ends the routine while it waits, and the probe with it
    game.Frame();
    // Destroying the object removes three owners, the routine maker, the local and the waiting
    // lambda, and leaves just the test's own token.
    EXPECT_EQ(token.use_count(), 1);
  }
  EXPECT_EQ(token.use_count(), 1);
}

TEST(Routines, EndWithTheirObjectAndMayStopThemselves) {
  GameFixture game;
  Probe* p = AddProbe(game, "p");
  int ticks = 0;
  p->routine = [&ticks](Probe& self) -> Routine {
    while (true) {
      ++ticks;
      // Frames 0, 1 and 2 bring ticks to 3, which is why OnDisable is looked for at frame 2 below.
      // The call returns into this running body, which goes on to the co_await and is not resumed
      // from it.
      if (ticks == 3) self.gameObject()->SetActive(false);  // ends this very routine
      co_await NextFrame();
    }
  };
  game.RunFor(0.5);
  EXPECT_EQ(ticks, 3);
  EXPECT_EQ(game.engine->RunningRoutines(), 0u);
  p->gameObject()->SetActive(true);
  EXPECT_NE(std::find(p->calls.begin(), p->calls.end(), "OnDisable@2"), p->calls.end());
}

TEST(Routines, AnExceptionEndsOnlyItsRoutineWithAnErrorLine) {
  GameFixture game;
  Probe* p = AddProbe(game, "p");
  p->routine = [](Probe&) -> Routine {
    // Waiting a frame first makes the throw happen when the engine resumes the routine, not inside
    // the probe's Start.
    co_await NextFrame();
    throw std::runtime_error("boom");
  };
  game.RunFor(0.2);
  ASSERT_EQ(game.EventsOf("error").size(), 1u);
  EXPECT_NE(game.EventsOf("error")[0].text.find("boom"), std::string::npos);
  // Awake, Start, two Updates and one LateUpdate make five entries up to the throw in frame 1, so
  // a sixth proves that later phases still ran.
  EXPECT_GT(p->calls.size(), 5u);  // the behaviour itself goes on
}

TEST(Objects, FindSeesActiveObjectsOnlyAndTagsWork) {
  GameFixture game;
  Probe* a = AddProbe(game, "A");
  // B is a child of A, so turning A off below makes B inactive in the hierarchy while B's own flag
  // stays true; lookups go by the hierarchy.
  Probe* b = AddProbe(game, "B", a->gameObject());
  b->gameObject()->tag = "hand";
  EXPECT_EQ(game.engine->Find("B"), b->gameObject());
  EXPECT_EQ(game.engine->FindWithTag("hand"), b->gameObject());
  a->gameObject()->SetActive(false);
  EXPECT_EQ(game.engine->Find("B"), nullptr);
  EXPECT_EQ(game.engine->FindWithTag("hand"), nullptr);
  EXPECT_FALSE(b->gameObject()->ActiveInHierarchy());
  EXPECT_TRUE(b->gameObject()->ActiveSelf());
}

TEST(Camera, ScreenAndWorldPointsRoundTrip) {
  GameFixture game;
  auto* camObj = game.engine->ActiveScene()->Root().AddChild(std::make_unique<GameObject>("cam"));
  camObj->transform.position = {2, 1};
  Camera* cam = camObj->Add<Camera>();
  // This is half the visible height: 3.6 gives 7.2 units for 720 pixels, or 100 pixels to a unit.
  // The width of 1280 pixels then spans 12.8 units, so the left edge lies 6.4 units from the
  // centre.
  cam->orthographicSize = 3.6f;
  // The screen centre is the camera's position; 720 pixels span 7.2 units.
  Vec2 centre = cam->ScreenToWorldPoint({640, 360});
  EXPECT_NEAR(centre.x, 2, 1e-4);
  EXPECT_NEAR(centre.y, 1, 1e-4);
  // Screen y grows downwards and world y upwards, so pixel (0, 0) maps to the smallest x and the
  // largest y: 2 - 6.4 = -4.4 and 1 + 3.6 = 4.6.
  Vec2 topLeft = cam->ScreenToWorldPoint({0, 0});
  EXPECT_NEAR(topLeft.x, 2 - 6.4f, 1e-4);
  EXPECT_NEAR(topLeft.y, 1 + 3.6f, 1e-4);
  // An off-centre point would show up swapped axes: (3.5, -0.25) lies 150 pixels to the right of
  // the centre and 125 below it, at pixel (790, 485).
  Vec2 back = cam->WorldToScreenPoint({3.5f, -0.25f});
  Vec2 again = cam->ScreenToWorldPoint(back);
  EXPECT_NEAR(again.x, 3.5f, 1e-4);
  EXPECT_NEAR(again.y, -0.25f, 1e-4);
  Vec2 vp = cam->WorldToViewportPoint({2, 1});
  EXPECT_NEAR(vp.x, 0.5f, 1e-5);
  EXPECT_NEAR(vp.y, 0.5f, 1e-5);
}

// ---------------------------------------------------------------- scene files

struct BadScene {
  const char* what;
  const char* json;
  std::vector<const char*> mustName;  // words the one message must hold
};

class SceneFileErrors : public ::testing::TestWithParam<BadScene> {};

TEST_P(SceneFileErrors, FailWithOneMessageNamingFileObjectAndNearestName) {
  TempContent content;
  content.WriteScene("good",
                     R"({"objects": [{"name": "Keeper", "components": [{"type": "Probe"}]}]})");
  content.WriteScene("bad", GetParam().json);
  GameFixture game(content.Dir());
  ASSERT_TRUE(game.Start("good"));
  game.engine->LoadScene("bad");
  game.Frame();
  auto errors = game.EventsOf("error");
  ASSERT_EQ(errors.size(), 1u) << GetParam().what;
  EXPECT_NE(errors[0].text.find("scenes/bad.json"), std::string::npos) << errors[0].text;
  for (const char* word : GetParam().mustName)
    EXPECT_NE(errors[0].text.find(word), std::string::npos)
        << "missing \"" << word << "\" in: " << errors[0].text;
  EXPECT_EQ(game.engine->ActiveSceneName(), "good");
  EXPECT_NE(game.engine->Find("Keeper"), nullptr);
}

// Some words are listed with their quotes because the bare word would prove too little: Prob is
// also found inside Probe, but "Prob" with its closing quote is not. The message therefore has to
// hold both the wrong name and the suggestion. In the last case 1e400 is refused because the
// greatest double is about 1.8e308.
INSTANTIATE_TEST_SUITE_P(
    Cases, SceneFileErrors,
    ::testing::Values(
        BadScene{"unknown behaviour",
                 R"({"objects": [{"name": "Hero", "components": [{"type": "Prob"}]}]})",
                 {"Hero", "\"Prob\"", "\"Probe\""}},
        BadScene{
            "unknown field",
            R"({"objects": [{"name": "Hero", "components": [{"type": "Probe", "lable": "x"}]}]})",
            {"Hero", "lable", "\"label\""}},
        BadScene{"unknown operation in a reaction list",
                 R"({"objects": [{"name": "T", "components": [{"type": "Probe"}]},
                     {"name": "B", "rect": {"size": [10, 10]}, "components": [{"type": "Button",
                      "onClick": [{"target": "T", "call": "Pnig"}]}]}]})",
                 {"object \"B\"", "Pnig", "\"Ping\""}},
        BadScene{"unknown object path",
                 R"({"objects": [{"name": "Panel", "children": [{"name": "Star"}]},
                     {"name": "B", "components": [{"type": "Button", "onClick": [{"target": "Panel/Stra", "call": "show"}]}]}]})",
                 {"object \"B\"", "Panel/Stra", "\"Panel/Star\""}},
        BadScene{
            "missing asset",
            R"({"objects": [{"name": "Pic", "components": [{"type": "Sprite", "image": "art/nope.svg"}]}]})",
            {"Pic", "art/nope.svg"}},
        BadScene{
            "asset outside the content folder",
            R"({"objects": [{"name": "Pic", "components": [{"type": "Sprite", "image": "../../etc/passwd"}]}]})",
            {"Pic", "inside the content folder"}},
        BadScene{"misspelt object key",
                 R"({"objects": [{"name": "Hero", "positon": [1, 2]}]})",
                 {"Hero", "positon", "\"position\""}},
        BadScene{
            "wrong field type",
            R"({"objects": [{"name": "Hero", "components": [{"type": "Probe", "label": 3}]}]})",
            {"Hero", "Probe.label", "text"}},
        BadScene{"not JSON", R"({"objects": [)", {"not valid JSON"}},
        BadScene{"a number beyond a double",
                 R"({"objects": [{"name": "Hero", "z": 1e400}]})",
                 {"not valid JSON", "1e400"}}),
    test_support::NameByWhat{});

TEST(SceneLoading, AnUnknownSceneNameLeavesTheSceneAndCannotLeaveTheFolder) {
  TempContent content;
  content.WriteScene("good", R"({"objects": [{"name": "Keeper"}]})");
  GameFixture game(content.Dir());
  ASSERT_TRUE(game.Start("good"));
  // The second name would lead back to the existing good.json if it were joined to the scenes
  // folder as a path, so its failure shows that scene names are not followed as paths.
  for (const char* name : {"nowhere", "../scenes/good", "/etc/passwd", ""}) {
    game.engine->LoadScene(name);
    auto load = game.engine->LoadSceneAsync(name);
    EXPECT_TRUE(load->Failed()) << name;
    game.Frame();
    EXPECT_EQ(game.engine->ActiveSceneName(), "good") << name;
  }
  // Four names, each asked for once plainly and once asynchronously, give 4 x 2 = 8 error lines.
  EXPECT_EQ(game.EventsOf("error").size(), 8u);
}

TEST(SceneLoading, AsyncProgressReachesPointNineThenSwitchesAtTheEndOfThatFrame) {
  TempContent content;
  content.WriteScene("a", R"({"objects": [{"name": "A"}]})");
  std::string many = R"({"objects": [)";
  for (int i = 0; i < 300; ++i)
    many += std::string(i ? "," : "") + R"({"name": "o)" + std::to_string(i) + R"("})";
  content.WriteScene("b", many + "]}");
  GameFixture game(content.Dir());
  ASSERT_TRUE(game.Start("a"));
  auto load = game.engine->LoadSceneAsync("b");
  std::vector<float> seen;
  // The limit of ten seconds of game time ends the loop if the load does not finish; the ASSERT
  // after it then reports that.
  while (!load->IsDone() && game.engine->Time() < 10) {
    seen.push_back(load->Progress());
    if (load->Progress() >= 0.9f) {
      // The frame that reads 0.9 still runs the old scene; the switch comes at its end.
      EXPECT_EQ(game.engine->ActiveSceneName(), "a");
    }
    game.Frame();
  }
  ASSERT_TRUE(load->IsDone());
  EXPECT_EQ(game.engine->ActiveSceneName(), "b");
  EXPECT_FLOAT_EQ(load->Progress(), 1.0f);
  EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end()));
  // Progress stays at or below 0.9 while the load is unfinished and reads 1 only once the scene
  // has switched.
  EXPECT_LE(seen.back(), 0.9f);
  ASSERT_NE(game.FirstEvent("scene", "b"), nullptr);
}

TEST(SceneLoading, ADoubleTapLoadsOnceAndTheSecondLoadIsDropped) {
  TempContent content;
  content.WriteScene("menu", R"({"objects": [{"name": "Menu"}]})");
  content.WriteScene("lesson",
                     R"({"objects": [{"name": "Lesson", "components": [{"type": "Probe"}]}]})");
  GameFixture game(content.Dir());
  ASSERT_TRUE(game.Start("menu"));
  // The second tap comes before the first load has finished.
  auto first = game.engine->LoadSceneAsync("lesson");
  auto second = game.engine->LoadSceneAsync("lesson");
  ASSERT_TRUE(game.RunUntil([&] { return second->Failed() || second->IsDone(); }, 5));
  EXPECT_TRUE(first->IsDone());
  EXPECT_TRUE(second->Failed());
  size_t switches = 0;
  for (auto& e : game.EventsOf("scene")) switches += e.text == "lesson";
  EXPECT_EQ(switches, 1u);
  // A dropped double tap counts as normal use: its handle says Failed, but no error line is
  // logged.
  EXPECT_TRUE(game.EventsOf("error").empty());
}

// A window's plain loads are built on a thread while the old scene runs on.
TEST(SceneLoading, APlainLoadBuiltAsideKeepsTheOldSceneUntilBuiltAndTheFirstAskWins) {
  TempContent content;
  content.WriteScene("a", R"({"objects": [{"name": "A", "components": [{"type": "Probe"}]}]})");
  content.WriteScene("b", R"({"objects": [{"name": "B"}]})");
  content.WriteScene("c", R"({"objects": [{"name": "C"}]})");
  GameFixture game(content.Dir());
  game.engine->SetBuildLoadsAside(true);
  ASSERT_TRUE(game.Start("a"));
  game.engine->LoadScene("b");
  game.Frame();
  // Built at the earliest during the next frame; this one ends on the old scene.
  EXPECT_EQ(game.engine->ActiveSceneName(), "a");
  ASSERT_NE(game.engine->Find("A"), nullptr);
  // This request must be dropped, not queued: the half second run after "b" opens gives a queued
  // load time to show itself, and the list of opened scenes must still hold just "a" and "b".
  game.engine->LoadScene("c");  // a second tap while "b" is built
  ASSERT_TRUE(game.RunUntilScene("b", 5));
  game.RunFor(0.5);
  EXPECT_EQ(game.engine->ActiveSceneName(), "b");
  std::vector<std::string> opened;
  for (auto& e : game.EventsOf("scene")) opened.push_back(e.text);
  EXPECT_EQ(opened, (std::vector<std::string>{"a", "b"}));
  EXPECT_TRUE(game.EventsOf("error").empty());
  // Once switched, the new scene may load again.
  game.engine->LoadScene("c");
  EXPECT_TRUE(game.RunUntilScene("c", 5));
}

TEST(SceneLoading, ABadSceneFailsAlikeBuiltAsideOrNotAndTheSceneStays) {
  TempContent content;
  content.WriteScene("good", R"({"objects": [{"name": "Keeper"}]})");
  content.WriteScene("bad", R"({"objects": [{"name": "Hero", "positon": [1, 2]}]})");
  std::vector<std::string> messages;
  for (bool aside : {false, true}) {
    SCOPED_TRACE(aside ? "built aside" : "built in the frame");
    GameFixture game(content.Dir());
    game.engine->SetBuildLoadsAside(aside);
    ASSERT_TRUE(game.Start("good"));
    game.engine->LoadScene("bad");
    // Half a second instead of one frame, because a scene built aside may take several frames to
    // report its failure.
    game.RunFor(0.5);
    EXPECT_EQ(game.engine->ActiveSceneName(), "good");
    auto errors = game.EventsOf("error");
    ASSERT_EQ(errors.size(), 1u);
    messages.push_back(errors[0].text);
  }
  EXPECT_EQ(messages[0], messages[1]);
  EXPECT_NE(messages[0].find("positon"), std::string::npos) << messages[0];
}

TEST(SceneLoading, SceneChangeEndsRoutinesAndCallsButKeepsSurvivingObjects) {
  TempContent content;
  content.WriteScene(
      "a",
      R"({"objects": [{"name": "Stay", "dontDestroyOnLoad": true, "components": [{"type": "Probe"}]},
                                          {"name": "Go", "components": [{"type": "Probe"}]}]})");
  content.WriteScene("b", R"({"objects": [{"name": "B"}]})");
  GameFixture game(content.Dir());
  ASSERT_TRUE(game.Start("a"));
  // The scene's objects own both probes. Stay carries dontDestroyOnLoad, so its pointer may be
  // read after the switch; Go is destroyed with the old scene, so its pointer must not be used
  // once "b" has opened.
  Probe* stay = game.engine->Find("Stay")->Get<Probe>();
  Probe* go = game.engine->Find("Go")->Get<Probe>();
  game.Frame();
  // Both calls fall due half a second on, when "b" has already replaced "a", so only the one whose
  // owner survives can still be made.
  game.engine->Invoke(stay, "Ping", 0.5);
  game.engine->Invoke(go, "Ping", 0.5);
  game.engine->LoadScene("b");
  game.RunFor(1.0);
  EXPECT_EQ(game.engine->ActiveSceneName(), "b");
  ASSERT_NE(game.engine->Find("Stay"), nullptr);
  EXPECT_EQ(game.engine->Find("Go"), nullptr);
  EXPECT_EQ(stay->pings, 1);  // the survivor's delayed call still runs
}

TEST(SceneLoading, TemplatesAreCopiedWithTheirComponents) {
  TempContent content;
  content.WriteScene(
      "a",
      R"({"templates": {"Star": {"name": "Star", "components": [{"type": "Probe", "label": "twinkle"}],
                                                    "children": [{"name": "Glow"}]}},
                              "objects": [{"name": "Sky"}]})");
  GameFixture game(content.Dir());
  ASSERT_TRUE(game.Start("a"));
  GameObject* sky = game.engine->Find("Sky");
  GameObject* s1 = game.engine->Instantiate("Star", sky);
  GameObject* s2 = game.engine->Instantiate(*s1, sky);
  ASSERT_NE(s1, nullptr);
  ASSERT_NE(s2, nullptr);
  EXPECT_EQ(s1->Get<Probe>()->label, "twinkle");
  EXPECT_EQ(s2->name, "Star(Clone)");
  EXPECT_NE(s2->FindPath("Glow"), nullptr);
  EXPECT_EQ(sky->Children().size(), 2u);
  EXPECT_EQ(game.engine->Instantiate("Moon"), nullptr);
  EXPECT_EQ(game.EventsOf("error").size(), 1u);
}

TEST(Reactions, RunOperationsWithArgumentsAndObjectVerbs) {
  TempContent content;
  content.WriteScene("a", R"({"objects": [
    {"name": "T", "components": [{"type": "Probe"}]},
    {"name": "Panel", "active": false},
    {"name": "B", "rect": {"size": [10, 10]}, "components": [{"type": "Button", "onClick": [
      {"target": "T", "call": "SetLabel", "arg": "won"}, {"target": "Panel", "call": "show"}, {"target": "T", "call": "Ping"}]}]}]})");
  GameFixture game(content.Dir());
  ASSERT_TRUE(game.Start("a"));
  // No frame runs between the click and the checks, so the whole reaction list has to run inside
  // Click.
  game.engine->Find("B")->Get<Button>()->Click();
  EXPECT_EQ(game.engine->Find("T")->Get<Probe>()->label, "won");
  EXPECT_EQ(game.engine->Find("T")->Get<Probe>()->pings, 1);
  // Panel starts inactive and Find sees active objects only, so a non-null result proves that
  // "show" switched it on. Panel has no components, so the verb belongs to the object itself.
  EXPECT_NE(game.engine->Find("Panel"), nullptr);
}

}  // namespace
}  // namespace alefba
