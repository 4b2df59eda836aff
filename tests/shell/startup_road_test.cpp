// The road from the start-up scene through the intro, on the game's own scenes.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "engine/core/behaviour.h"
#include "engine/media/audio_source.h"
#include "engine/ui/ui_controls.h"
#include "platform/preference_store.h"
#include "platform/web_client.h"
#include "shell/intro_to_main.h"
#include "tests/support/game_fixture.h"
#include "tests/support/local_http_server.h"
#include "tests/support/param_name.h"

namespace alefba {
namespace {

using test_support::GameFixture;
using test_support::LocalHttpServer;
using test_support::TempContent;

const char* kClip = "https://media.test/zarvesh/cliptime.php";

TEST(StartupRoad, OfflineDropAtPointFourIntroAtThreeAndMainAfterTheLevelLoader) {
  GameFixture game;
  game.device.reachability = Reachability::None;
  ASSERT_TRUE(game.Start("startup"));
  GameObject* loading = game.Object("Canvas/loading");
  // Two runs bracket the drop at 0.4 s: silence after 0.39 s, exactly one sound after 0.02 s more.
  game.RunFor(0.39);
  EXPECT_TRUE(game.EventsOf("sound").empty());
  game.RunFor(0.02);
  ASSERT_EQ(game.EventsOf("sound").size(), 1u);
  EXPECT_EQ(game.EventsOf("sound")[0].text, "sounds/drop.ogg");
  EXPECT_NEAR(game.EventsOf("sound")[0].time, 0.4, 1e-6);
  // The runs so far add up to about 2.96 s, so the loading screen is looked at just before the 3 s
  // mark.
  game.RunFor(2.55);
  EXPECT_FALSE(loading->ActiveSelf());  // hidden until the load starts at 3 s
  ASSERT_TRUE(game.RunUntilScene("intro"));
  double intro = game.SceneTime("intro");
  // The load runs on a real thread, so its length in game time varies. The start is bounded from
  // both sides instead of being compared with one value.
  EXPECT_GE(intro, 3.0);
  EXPECT_LT(intro, 4.5) << "the load took too long in game time";
  EXPECT_EQ(game.prefs->GetInt("Issayhello"), 0);
  EXPECT_EQ(game.prefs->GetInt("phoneee"), 0);

  GameObject* hobab = game.Object("Canvas/Hobab");
  // The result is not checked here: if the object never shows, the clock stops about 12 s after
  // the intro began and the next check fails.
  game.RunUntil([&] { return hobab->ActiveSelf(); }, 12);
  EXPECT_NEAR(game.engine->Time() - intro, 9.5, 1.0 / 60 + 1e-6);
  EXPECT_FALSE(game.Object("VideoObject")->ActiveSelf());
  ASSERT_TRUE(game.RunUntilScene("main"));
  EXPECT_EQ(game.prefs->GetInt("he is in game"), 1);  // the intro's loader is marked as such
  // The message after << is evaluated only when the check fails, so index 0 is read only when
  // there is an error event.
  EXPECT_TRUE(game.EventsOf("error").empty()) << game.EventsOf("error")[0].text;
}

// Reads the scene each frame just before it is drawn.
class BeforeDraw : public Behaviour {
 public:
  static void Declare(Declarer<BeforeDraw>&) {}
  std::function<void()> look;
  void LateUpdate() override {
    // Calling an empty std::function throws, so a watcher without a callback does nothing.
    if (look) look();
  }
};
ALEFBA_COMPONENT(BeforeDraw, "BeforeDraw")

TEST(StartupRoad, TheLoadingBarFollowsTheLoadAndReadsOneWhenLoaded) {
  GameFixture game;
  ASSERT_TRUE(game.Start("startup"));
  Slider* bar = game.Object("Canvas/loading/Bar")->Get<Slider>();
  GameObject* screen = game.Object("Canvas/loading");
  std::vector<float> shown;
  auto* watcher =
      game.engine->ActiveScene()->Root().AddChild(std::make_unique<GameObject>("watcher"));
  watcher->Add<BeforeDraw>()->look = [&] {
    // Values count only while the loading screen is shown; what the bar holds before that says
    // nothing about the load.
    if (screen->ActiveSelf()) shown.push_back(bar->value);
  };
  ASSERT_TRUE(game.RunUntilScene("intro"));
  // This has to stop the test, because back() on an empty vector is undefined.
  ASSERT_FALSE(shown.empty());
  // Equal neighbours count as sorted: 0.2, 0.2, 1 passes when the bar stands still for a frame,
  // while a step back fails.
  EXPECT_TRUE(std::is_sorted(shown.begin(), shown.end()));
  EXPECT_FLOAT_EQ(shown.back(), 1.0f) << "the frame drawn last before the switch shows a full bar";
  EXPECT_NEAR(game.FirstEvent("sound", "sounds/drop.ogg")->time, 0.4, 1e-6);
}

TEST(StartupRoad, OnlineTheClipTimeArrivesAndTheVideoShowsAtFiveSeconds) {
  GameFixture game;
  game.fakeWeb.Answer(kClip, 200, "12.5");
  // newtime is static and outlives each fixture, so a value left by an earlier test has to be
  // cleared before the scene starts.
  introToMain::newtime = 0;
  ASSERT_TRUE(game.Start("intro"));
  GameObject* video = game.Object("VideoObject");
  // 4.98 s and then 0.03 s more put one look on each side of the 5 s mark.
  game.RunFor(4.98);
  EXPECT_FLOAT_EQ(introToMain::newtime, 12.5f);
  EXPECT_FALSE(video->ActiveSelf());
  game.RunFor(0.03);
  EXPECT_TRUE(video->ActiveSelf());
  EXPECT_FALSE(game.Object("Canvas/Hobab")->ActiveSelf());
  EXPECT_EQ(game.fakeWeb.CountCalls(kClip), 1u);
}

TEST(StartupRoad, AgainstARealLocalServerTheClipTimeIsTwelveAndAHalf) {
  LocalHttpServer server;
  server.Route("/zarvesh/cliptime.php", 200, "12.5");
  // Declared before the fixture, which passes on only a raw pointer: locals are destroyed in
  // reverse order, so the engine goes before its web client.
  auto web = MakeCurlWebClient();
  GameFixture game(GameFixture::GameContentDir(), MakeMemoryPreferenceStore(), web.get());
  // This must follow the fixture's constructor, which writes its own media_host, and precede the
  // start of the intro, which uses it.
  game.engine->GetServices().settings["media_host"] = server.BaseUrl();
  introToMain::newtime = 0;
  ASSERT_TRUE(game.Start("intro"));
  GameObject* video = game.Object("VideoObject");
  // The answer comes over a real socket; wait for it in real time while the clock stands at 0.
  for (int i = 0; i < 400 && introToMain::newtime == 0; ++i) {
    web->Poll();
    // At most 400 pauses of 5 ms give the answer at least 2 s of real time; the loop ends sooner
    // once newtime is no longer 0.
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    game.Frame();
  }
  EXPECT_FLOAT_EQ(introToMain::newtime, 12.5f);
  game.RunUntil([&] { return video->ActiveSelf(); }, 6);
  EXPECT_NEAR(game.engine->Time(), 5.0, 1.0 / 60 + 1e-6);
  ASSERT_EQ(server.Requests().size(), 1u);
  EXPECT_EQ(server.Requests()[0], "/zarvesh/cliptime.php");
}

struct ClipAnswer {
  const char* what;
  long status;
  const char* body;
  float expected;  // newtime afterwards, starting from 7
};

class ClipTimeAnswers : public ::testing::TestWithParam<ClipAnswer> {};

TEST_P(ClipTimeAnswers, OnlyAWholeNumberChangesTheClipTime) {
  GameFixture game;
  game.fakeWeb.Answer(kClip, GetParam().status, GetParam().body);
  // No body in the table holds 7, so a 7 afterwards means that the answer was refused.
  introToMain::newtime = 7;
  ASSERT_TRUE(game.Start("intro"));
  // Running just past 5 s covers both checks: the answer has been handled and the video is due,
  // whatever the answer was.
  game.RunFor(5.1);
  EXPECT_FLOAT_EQ(introToMain::newtime, GetParam().expected) << GetParam().what;
  EXPECT_TRUE(game.Object("VideoObject")->ActiveSelf()) << "the video still shows at 5 s";
}

// The accepted rows show that spaces are trimmed and exponents are read (1.5e1 is 15). 60 is still
// taken and 60.5 is not. 1e39 fits a double but not a float, and 1e400 fits neither. The 404 and
// 500 rows carry a readable 12, so it is the status that rules them out.
INSTANTIATE_TEST_SUITE_P(Cases, ClipTimeAnswers,
                         ::testing::Values(ClipAnswer{"spaces around", 200, " 2.5 ", 2.5f},
                                           ClipAnswer{"letters", 200, "abc", 7.f},
                                           ClipAnswer{"not found", 404, "12", 7.f},
                                           ClipAnswer{"empty", 200, "", 7.f},
                                           ClipAnswer{"exponent", 200, "1.5e1", 15.f},
                                           ClipAnswer{"the longest", 200, "60", 60.f},
                                           ClipAnswer{"beyond a float", 200, "1e39", 7.f},
                                           ClipAnswer{"beyond a double", 200, "1e400", 7.f},
                                           ClipAnswer{"absurdly long", 200, "60.5", 7.f},
                                           ClipAnswer{"negative", 200, "-3", 7.f},
                                           ClipAnswer{"not a number", 200, "nan", 7.f},
                                           ClipAnswer{"a number on an error page", 500, "12", 7.f}),
                         test_support::NameByWhat{});

TEST(StartupRoad, ATransportFailureLeavesThePreviousClipTime) {
  GameFixture game;
  game.fakeWeb.FailTransport(kClip, "could not resolve host");
  // A value other than 0 shows that a failed request keeps the old time and does not reset it.
  introToMain::newtime = 3;
  ASSERT_TRUE(game.Start("intro"));
  game.RunFor(5.1);
  EXPECT_FLOAT_EQ(introToMain::newtime, 3.f);
  EXPECT_TRUE(game.Object("VideoObject")->ActiveSelf());
}

TEST(IntroFlags, SavenumberKeepsPhoneeeOtherwiseEveryIntroClearsBoth) {
  for (bool hasNumber : {false, true}) {
    GameFixture game;
    game.device.reachability = Reachability::None;
    // Both flags start at 1, since a flag already at 0 could not show that the intro clears it.
    game.prefs->SetInt("phoneee", 1);
    game.prefs->SetInt("Issayhello", 1);
    if (hasNumber) game.prefs->SetString("savenumber", "0912");
    ASSERT_TRUE(game.Start("intro"));
    game.Frame();
    EXPECT_EQ(game.prefs->GetInt("Issayhello"), 0);
    EXPECT_EQ(game.prefs->GetInt("phoneee"), hasNumber ? 1 : 0);
    // Compared in both directions: the log line must appear with a saved number and must be absent
    // without one.
    EXPECT_EQ(game.FirstEvent("log", "user has number") != nullptr, hasNumber);
  }
}

// The intro's controller on its own, with exits that lead nowhere, to watch the timeline.
const char* kBareIntro = R"({"objects": [
  {"name": "Camera", "components": [{"type": "Camera", "orthographicSize": 3.6}]},
  {"name": "Ctl", "components": [{"type": "Collider", "shape": "box", "size": [40, 20]},
                                 {"type": "introToMain", "videoplayer": "Video", "levelloader": "Loader"}]},
  {"name": "Video", "active": false},
  {"name": "Loader", "active": false}]})";

TEST(IntroTimeline, ATapShowsTheLoaderAtOnceAndOnlineTheVideoStillComesAtFive) {
  TempContent content;
  content.WriteScene("bare", kBareIntro);
  GameFixture game(content.Dir());
  game.fakeWeb.Answer("https://media.test/zarvesh/cliptime.php", 200, "4");
  ASSERT_TRUE(game.Start("bare"));
  game.RunFor(0.5);
  game.engine->GetInput().PointerDown({640, 360});
  game.Frame();
  EXPECT_TRUE(game.engine->Find("Loader"));
  // ResolvePath also reaches inactive objects, so the state of Video can be read before it is
  // shown.
  EXPECT_FALSE(game.engine->ActiveScene()->ResolvePath("Video")->ActiveSelf());
  game.engine->GetInput().PointerUp({640, 360});
  // 0.5 s, one frame and 4.5 s end about one frame past the 5 s mark.
  game.RunFor(4.5);
  EXPECT_TRUE(game.engine->ActiveScene()->ResolvePath("Video")->ActiveSelf());
}

TEST(IntroTimeline, OfflineTheVideoNeverShowsAndTheLoaderComesAtNineAndAHalf) {
  TempContent content;
  content.WriteScene("bare", kBareIntro);
  GameFixture game(content.Dir());
  game.device.reachability = Reachability::None;
  ASSERT_TRUE(game.Start("bare"));
  GameObject* loader = game.engine->ActiveScene()->ResolvePath("Loader");
  game.RunUntil([&] { return loader->ActiveSelf(); }, 20);
  EXPECT_NEAR(game.engine->Time(), 9.5, 1.0 / 60 + 1e-6);
  // Ten more seconds reach about 19.5 s, far beyond the 5 s at which the video would show online.
  game.RunFor(10);
  EXPECT_FALSE(game.engine->ActiveScene()->ResolvePath("Video")->ActiveSelf());
  EXPECT_TRUE(game.fakeWeb.Calls().empty()) << "offline, nothing is asked";
}

TEST(IntroTimeline, TheTimedJumpsLoadMainAfterTheirWaits) {
  struct Jump {
    const char* op;
    double wait;
  };
  // The 9.8 s wait outlasts the 9.5 s at which Loader appears. Loader has no components in this
  // scene, so it cannot load main first.
  for (Jump j : {Jump{"LoadScene", 1.8}, Jump{"LoadScene2", 5.0}, Jump{"LoadScene3", 9.8}}) {
    TempContent content;
    content.WriteScene("bare", kBareIntro);
    content.WriteScene("main", R"({"objects": []})");
    GameFixture game(content.Dir());
    game.device.reachability = Reachability::None;
    ASSERT_TRUE(game.Start("bare"));
    // Called before the first frame, so each wait counts from time 0.
    game.engine->Find("Ctl")->Get<introToMain>()->Call(j.op);
    ASSERT_TRUE(game.RunUntilScene("main", 12)) << j.op;
    // The window runs from the wait itself to two frames later: for LoadScene, from 1.8 s to about
    // 1.833 s.
    EXPECT_NEAR(game.SceneTime("main"), j.wait + 1.0 / 60, 1.0 / 60 + 1e-6) << j.op;
  }
}

}  // namespace
}  // namespace alefba
