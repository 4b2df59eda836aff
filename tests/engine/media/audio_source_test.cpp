// Audio sources keep time without a sound device, so tests and headless runs read them truly.
#include "engine/media/audio_source.h"

#include <gtest/gtest.h>

#include "tests/support/game_fixture.h"

namespace alefba {
namespace {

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
  ASSERT_GT(once->clip->seconds, 0.2);
  game.Frame();
  EXPECT_TRUE(loop->IsPlaying()) << "playOnAwake starts it";
  once->Play();
  EXPECT_TRUE(once->IsPlaying());
  game.RunFor(once->clip->seconds - 0.05);
  EXPECT_TRUE(once->IsPlaying());
  game.RunFor(0.1);
  EXPECT_FALSE(once->IsPlaying());
  EXPECT_TRUE(loop->IsPlaying()) << "a looping clip goes on";
  game.Object("Loop")->SetActive(false);
  EXPECT_FALSE(loop->IsPlaying()) << "hiding its object stops it";
  EXPECT_EQ(game.EventsOf("sound").size(), 2u);
}

TEST(AudioSourceTest, PlayingWithoutAClipIsAnErrorLine) {
  TempContent content;
  content.WriteScene("s",
                     R"({"objects": [{"name": "Mute", "components": [{"type": "AudioSource"}]}]})");
  GameFixture game(content.Dir());
  ASSERT_TRUE(game.Start("s"));
  game.Object("Mute")->Get<AudioSource>()->Play();
  ASSERT_EQ(game.EventsOf("error").size(), 1u);
  EXPECT_NE(game.EventsOf("error")[0].text.find("Mute"), std::string::npos);
}

}  // namespace
}  // namespace alefba
