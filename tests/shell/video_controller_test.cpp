// The intro clip's timeline: clip, bubbles and "main" by system, network and clip time.
#include <gtest/gtest.h>

#include "engine/media/video_player.h"
#include "shell/intro_to_main.h"
#include "tests/support/game_fixture.h"
#include "tests/support/param_name.h"

namespace alefba {
namespace {

using test_support::GameFixture;
using test_support::TempContent;

// Video starts inactive so that the test chooses when its timeline begins. Its Player starts
// disabled, so an enabled player later on is the controller's doing.
const char* kIntro = R"({"objects": [
  {"name": "Music", "components": [{"type": "AudioSource", "clip": "sounds/music.ogg", "loop": true}]},
  {"name": "Video", "active": false, "components": [
    {"type": "VideoController", "videoplayer": "Video/Player", "Bksound": "Music", "hobabb": "Bubbles"}],
   "children": [{"name": "Player", "components": [{"type": "VideoPlayer", "enabled": false, "playOnAwake": true}]}]},
  {"name": "Bubbles", "active": false}]})";

struct TimelineCase {
  const char* what;
  const char* os;
  bool online;
  float clipTime;
  bool plays;      // the player was enabled at start (stopped again at once for a short clip)
  double bubbles;  // seconds after the video object is shown
  double main;
};

class VideoTimeline : public ::testing::TestWithParam<TimelineCase> {};

// The table's times count from the moment Video is activated. One frame runs before that, so the
// scene has already started when the count begins.
TEST_P(VideoTimeline, FollowsTheTable) {
  const TimelineCase& c = GetParam();
  TempContent content;
  content.WriteScene("intro", kIntro);
  content.WriteScene("main", R"({"objects": []})");
  GameFixture game(content.Dir());
  game.device.os = c.os;
  game.device.reachability = c.online ? Reachability::LocalNetwork : Reachability::None;
  introToMain::newtime = c.clipTime;
  ASSERT_TRUE(game.Start("intro"));
  game.Frame();
  double shown = game.engine->Time();
  game.Object("Video")->SetActive(true);
  auto* player = game.Object("Video/Player")->Get<VideoPlayer>();
  GameObject* bubbles = game.Object("Bubbles");
  // -1 means not seen yet. If the bubbles never show it stays, and it misses every expected time,
  // the smallest of which is 0.
  double bubblesAt = -1;
  bool playing = false, musicHidden = false;
  game.RunUntil(
      [&] {
        // player, bubbles and Music belong to the intro scene, so they are touched only while that
        // scene is active. Both flags stay true once set.
        if (game.engine->ActiveSceneName() == "intro") {
          playing = playing || player->enabled();
          musicHidden = musicHidden || !game.Object("Music")->ActiveSelf();
        }
        if (bubblesAt < 0 && game.engine->ActiveSceneName() == "intro" && bubbles->ActiveSelf())
          bubblesAt = game.engine->Time() - shown;
        return game.engine->ActiveSceneName() == "main";
      },
      20);
  bool enabled = false;
  // rfind with position 0 tests for a prefix. The log also reveals a player that was enabled and
  // stopped within one frame, which the check after each frame cannot see.
  for (const auto& e : game.EventsOf("log"))
    enabled = enabled || e.text.rfind("clip time is  ", 0) == 0;
  EXPECT_EQ(enabled, c.plays);
  EXPECT_EQ(playing, c.plays && c.clipTime >= 1.8) << "the clip runs until the bubbles come";
  EXPECT_EQ(musicHidden, c.plays);
  EXPECT_NEAR(bubblesAt, c.bubbles, 2.0 / 60 + 1e-6);
  EXPECT_NEAR(game.FirstEvent("scene", "main")->time - shown, c.main, 2.0 / 60 + 1e-6);
  // The text is fixed at 12.5, the clip time of each row that gets here; a playing row with
  // another long clip time would need its own text.
  if (c.plays && c.clipTime >= 1.8) EXPECT_TRUE(game.FirstEvent("log", "clip time is  12.5"));
  introToMain::newtime = 0;
}

// With the clip playing, the bubbles come 1.8 s before its end: 12.5 - 1.8 = 10.7, and at once for
// clips shorter than that. Without it, 3.0 still gives 1.2 and 3.0, but 12.5 gives 4 and 5.8.
INSTANTIATE_TEST_SUITE_P(
    Cases, VideoTimeline,
    ::testing::Values(
        TimelineCase{"ListedOnline", "Android OS 11 / API-30", true, 12.5f, true, 10.7, 12.5},
        TimelineCase{"ListedOnlineShortClip", "Android OS 9 / API-28", true, 1.0f, true, 0, 1.0},
        TimelineCase{"UnlistedOnline", "Android OS 12 / API-31", true, 12.5f, false, 4, 5.8},
        TimelineCase{"UnlistedOfflineShortClip", "Android OS 5 / API-22", false, 3.0f, false, 1.2,
                     3.0},
        TimelineCase{"ListedButOffline", "Android OS 11 / API-30", false, 12.5f, false, 4, 5.8},
        TimelineCase{"NoClipTime", "Android OS 11 / API-30", true, 0.0f, true, 0, 1.0 / 60},
        TimelineCase{"WindowsOnline", "Windows 10 (10.0.19045)", true, 12.5f, true, 10.7, 12.5}),
    test_support::NameByWhat{});

}  // namespace
}  // namespace alefba
