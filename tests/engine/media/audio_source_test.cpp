// Audio sources keep time without a sound device, so tests and headless runs read them truly;
// voices play one at a time.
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
  // The checks below stand 0.05 s either side of the clip's end, so the clip has to be clearly
  // longer than that margin.
  ASSERT_GT(once->clip->seconds, 0.2);
  game.Frame();
  EXPECT_TRUE(loop->IsPlaying()) << "playOnAwake starts it";
  once->Play();
  EXPECT_TRUE(once->IsPlaying());
  game.RunFor(once->clip->seconds - 0.05);
  EXPECT_TRUE(once->IsPlaying());
  // The clock stood 0.05 s before the end, so 0.1 s more puts it 0.05 s past.
  game.RunFor(0.1);
  EXPECT_FALSE(once->IsPlaying());
  EXPECT_TRUE(loop->IsPlaying()) << "a looping clip goes on";
  game.Object("Loop")->SetActive(false);
  EXPECT_FALSE(loop->IsPlaying()) << "hiding its object stops it";
  // One line for the loop's start on awake and one for Once's Play; stopping a source adds none.
  EXPECT_EQ(game.EventsOf("sound").size(), 2u);
}

TEST(AudioSourceTest, PlayingWithoutAClipIsAnErrorLine) {
  TempContent content;
  content.WriteScene("s",
                     R"({"objects": [{"name": "Mute", "components": [{"type": "AudioSource"}]}]})");
  GameFixture game(content.Dir());
  ASSERT_TRUE(game.Start("s"));
  // Play returns normally without a clip; the mistake shows only as one error line that names the
  // object.
  game.Object("Mute")->Get<AudioSource>()->Play();
  ASSERT_EQ(game.EventsOf("error").size(), 1u);
  EXPECT_NE(game.EventsOf("error")[0].text.find("Mute"), std::string::npos);
}

// Voices in a row, an effect beside them: "A", "B", "C" are voices, "Fx" is not.
struct VoiceScene {
  // A constructor cannot use ASSERT, so a failed start is kept in `ok`, which each test must check
  // before it touches a source. The frame is run only after a good start.
  VoiceScene() {
    content.WriteScene("s", R"({"objects": [
      {"name": "A", "components": [{"type": "AudioSource", "clip": "sounds/narration_morning.ogg", "voice": true}]},
      {"name": "B", "components": [{"type": "AudioSource", "clip": "sounds/drop.ogg", "voice": true}]},
      {"name": "C", "components": [{"type": "AudioSource", "clip": "sounds/mascot_day.ogg", "voice": true}]},
      {"name": "Fx", "components": [{"type": "AudioSource", "clip": "sounds/cheer.ogg"}]}]})");
    game = std::make_unique<GameFixture>(content.Dir());
    ok = game->Start("s");
    if (ok) game->Frame();
  }
  AudioSource& operator[](const char* name) const {
    return *game->Object(name)->Get<AudioSource>();
  }
  // Game time from now until `name` has played out.
  double Left(const char* name) const {
    // Start plus length minus now: a 3 s clip started at 1 has 2 s left at time 2. It means
    // something only once the clip's sound line is out, since StartOf gives -1 before that.
    return (*this)[name].clip->seconds - game->engine->Time() + StartOf(name);
  }
  // Finds the start by clip name, which is why the four objects use four different clips. The
  // first match is returned, so a replayed clip still reports its first start.
  double StartOf(const char* name) const {
    std::string clip = (*this)[name].clip->name;
    for (auto& e : game->EventsOf("sound"))
      if (e.text == clip) return e.time;
    return -1;
  }
  // Declared before `game`, so it is destroyed after it and the content outlives the game that
  // reads it.
  TempContent content;
  std::unique_ptr<GameFixture> game;
  bool ok = false;
};

TEST(AudioSourceTest, AVoiceWaitsForTheVoicePlayingWhileEffectsPlayOverBoth) {
  VoiceScene s;
  ASSERT_TRUE(s.ok);
  s["A"].Play();
  s["Fx"].Play();
  EXPECT_TRUE(s["Fx"].IsPlaying()) << "an effect does not wait";
  s["B"].Play();
  // The line is now B, then C, behind the playing A.
  s["C"].Play();
  s["B"].Play();  // asked again while waiting: keeps its place, plays once
  EXPECT_TRUE(s["A"].IsPlaying());
  EXPECT_TRUE(s["B"].IsWaiting());
  EXPECT_FALSE(s["B"].IsPlaying());
  EXPECT_EQ(s["B"].PlayCount(), 0) << "counted when it starts";
  EXPECT_EQ(s.StartOf("B"), -1) << "its sound line comes when it starts";
  // Stops 0.05 s before A's end; the next 0.1 s carries the clock past it and gives B its turn.
  s.game->RunFor(s.Left("A") - 0.05);
  EXPECT_TRUE(s["B"].IsWaiting());
  s.game->RunFor(0.1);
  EXPECT_FALSE(s["A"].IsPlaying());
  EXPECT_TRUE(s["B"].IsPlaying()) << "the next in line";
  EXPECT_TRUE(s["C"].IsWaiting());
  EXPECT_GE(s.StartOf("B"), s.StartOf("A") + s["A"].clip->seconds);
  // Counted from B's own sound line, not from A's end, because B starts on a frame that may come
  // slightly after A has finished.
  s.game->RunFor(s.Left("B") + 0.05);
  EXPECT_TRUE(s["C"].IsPlaying());
  // Two Play calls were made for B, but the second found it already waiting, so it started once.
  EXPECT_EQ(s["B"].PlayCount(), 1);
  s["Fx"].Play();
  EXPECT_TRUE(s["Fx"].IsPlaying()) << "over a voice too";
}

TEST(AudioSourceTest, AVoiceStoppedOrHiddenLeavesTheLine) {
  VoiceScene s;
  ASSERT_TRUE(s.ok);
  s["A"].Play();
  s["B"].Play();
  s["C"].Play();
  s.game->Object("B")->SetActive(false);
  EXPECT_FALSE(s["B"].IsWaiting()) << "hiding a waiting voice drops it";
  s["A"].Stop();
  // The line moves on in a frame, so C is checked only after one has run.
  s.game->Frame();
  EXPECT_TRUE(s["C"].IsPlaying()) << "the playing voice stopped: the next starts at once";
  EXPECT_EQ(s["B"].PlayCount(), 0);
  // C holds the turn now, so A, though it played first, has to wait like any other voice.
  s["A"].Play();
  EXPECT_TRUE(s["A"].IsWaiting());
  // Starting over does not send C to the back of the line: it keeps its turn and A goes on
  // waiting.
  s["C"].Play();  // the voice playing, asked again, starts over at once
  EXPECT_TRUE(s["C"].IsPlaying());
  EXPECT_TRUE(s["A"].IsWaiting());
}

// A window opens its sound device after its first frame: what the first scene started before
// then plays once it opens, from where it would be by then.
struct LateDevice {
  const char* what;
  bool loop, mute;
  double openAfter;  // seconds after the clip started; < 0: this much before its end
  // Whether a mixer channel is playing after the first frame with the device open.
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
  // A negative openAfter is added to the clip's length: -0.1 opens the device 0.1 s before the
  // clip ends, whatever that length is.
  game.RunFor(c.openAfter >= 0 ? c.openAfter : drop->clip->seconds + c.openAfter);
  // Made here and not at the top, because constructing it opens the device and the clip must have
  // been running without one until now.
  DummyAudio audio;
  ASSERT_TRUE(audio.open_) << Mix_GetError();
  EXPECT_TRUE(drop->clip->Decoded()) << "decoded as the device opened, not in a frame";
  // Catching up takes a frame: the source puts its clip on a channel there, not while the device
  // opens.
  game.Frame();
  // Channel -1 asks for the number of channels playing, and the scene has only this one source, so
  // any count above zero is the drop.
  EXPECT_EQ(Mixer()->Playing(-1) > 0, c.heard);
}

// The 3 s case has a loop that may have gone round several times, while the 1 s case counts on
// drop.ogg being shorter than that. The muted loop differs from the first case only in `mute`.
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
