// Audio sources keep time without a sound device, so tests and headless runs read them truly.
#include "engine/media/audio_source.h"

#include <gtest/gtest.h>

#include "engine/media/mixer.h"
#include "tests/support/dummy_audio.h"
#include "tests/support/game_fixture.h"
#include "tests/support/param_name.h"

namespace alefba {
namespace {

using test_support::DummyAudio;
using test_support::GameFixture;
using test_support::TempContent;

TEST(AudioSourceTest, PlaysForTheClipsLengthLoopsAndStops) {
  TempContent content;
  content.WriteScene("s", R"({"objects": [
    {"name": "Once", "components": [{"type": "AudioSource", "clip": "sounds/drop.ogg"}]},
    {"name": "Loop", "components": [{"type": "AudioSource", "clip": "sounds/click.ogg", "loop": true, "playOnAwake": true}]}]})");
  GameFixture game(content.Dir());
  ASSERT_TRUE(game.Start("s"));
  auto* once = game.Object("Once")->Get<AudioSource>();
  auto* loop = game.Object("Loop")->Get<AudioSource>();
  // Fatal, as the times below are worked out from this length: stopping 0.05 s short of the end
  // only means something for a clip clearly longer than that.
  ASSERT_GT(once->clip->seconds, 0.2);
  game.Frame();
  EXPECT_TRUE(loop->IsPlaying()) << "playOnAwake starts it";
  once->Play();
  EXPECT_TRUE(once->IsPlaying());
  // For a 0.5 s clip the clock goes to 0.45 s and then to 0.55 s, so neither check sits on the end
  // itself.
  game.RunFor(once->clip->seconds - 0.05);
  EXPECT_TRUE(once->IsPlaying());
  game.RunFor(0.1);
  EXPECT_FALSE(once->IsPlaying());
  EXPECT_TRUE(loop->IsPlaying()) << "a looping clip goes on";
  game.Object("Loop")->SetActive(false);
  EXPECT_FALSE(loop->IsPlaying()) << "hiding its object stops it";
  // One event for the loop's own start and one for Play(). Further passes of the loop must not log
  // another.
  EXPECT_EQ(game.EventsOf("sound").size(), 2u);
}

TEST(AudioSourceTest, PlayingWithoutAClipIsAnErrorLine) {
  TempContent content;
  content.WriteScene("s",
                     R"({"objects": [{"name": "Mute", "components": [{"type": "AudioSource"}]}]})");
  GameFixture game(content.Dir());
  ASSERT_TRUE(game.Start("s"));
  game.Object("Mute")->Get<AudioSource>()->Play();
  // Fatal, since the next line reads element 0.
  ASSERT_EQ(game.EventsOf("error").size(), 1u);
  EXPECT_NE(game.EventsOf("error")[0].text.find("Mute"), std::string::npos);
}

// A window opens its sound device after its first frame: what the first scene started before
// then plays once it opens, from where it would be by then.
struct LateDevice {
  const char* what;
  bool loop, mute;
  // With a 0.7 s clip, -0.1 opens the device at 0.6 s.
  double openAfter;  // seconds after the clip started; < 0: this much before its end
  // Whether a mixer channel is playing one frame after the device opened.
  bool heard;
};

class SoundBeforeTheDevice : public ::testing::TestWithParam<LateDevice> {};

TEST_P(SoundBeforeTheDevice, IsCaughtUpWithWhenItOpens) {
  const LateDevice& c = GetParam();
  TempContent content;
  content.WriteScene("s", std::string(R"({"objects": [{"name": "Drop", "components": [
    {"type": "AudioSource", "clip": "sounds/drop.ogg", "playOnAwake": true, "loop": )") +
                              (c.loop ? "true" : "false") + R"(, "mute": )" +
                              (c.mute ? "true" : "false") + "}]}]}");
  GameFixture game(content.Dir());
  ASSERT_TRUE(game.Start("s"));
  auto* drop = game.Object("Drop")->Get<AudioSource>();
  game.Frame();
  ASSERT_FALSE(drop->clip->Decoded()) << "nothing is decoded without a device";
  // The length is known without decoding, so times can be counted back from the end.
  game.RunFor(c.openAfter >= 0 ? c.openAfter : drop->clip->seconds + c.openAfter);
  // Built after the scene has run, which is the point of the test. As a later local it also goes
  // before the game does.
  DummyAudio audio;
  ASSERT_TRUE(audio.open_) << Mix_GetError();
  EXPECT_TRUE(drop->clip->Decoded()) << "decoded as the device opened, not in a frame";
  // Opening the device decodes the clip, but the check waits for a frame, in which the source can
  // join in.
  game.Frame();
  // The scene has a single source, so a playing channel can only be its own.
  EXPECT_EQ(Mixer()->Playing(-1) > 0, c.heard);
}

// The ended case counts on drop.ogg being shorter than 1 s. The loop opened after 3 s shows that a
// loop has no such end, and the muted loop that catching up respects mute.
INSTANTIATE_TEST_SUITE_P(
    AudioSourceTest, SoundBeforeTheDevice,
    ::testing::Values(LateDevice{"a loop at once", true, false, 0.05, true},
                      LateDevice{"a loop long after", true, false, 3, true},
                      LateDevice{"a clip near its end", false, false, -0.1, true},
                      LateDevice{"a clip that has ended", false, false, 1, false},
                      LateDevice{"a muted loop", true, true, 0.05, false}),
    test_support::NameByWhat());

}  // namespace
}  // namespace alefba
