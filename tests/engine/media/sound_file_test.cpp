// The game's sounds ship as Ogg Vorbis: each one the build makes opens, keeps its length and
// plays through the mixer as the window's sound device would; a file that is no sound fails
// the scene's load naming it.
#include "engine/media/sound_file.h"

#include <SDL.h>
#include <SDL_mixer.h>
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "engine/core/scene.h"
#include "engine/scenes/assets.h"
#include "tests/support/dummy_audio.h"
#include "tests/support/game_fixture.h"
#include "tests/support/param_name.h"

namespace alefba {
namespace {

using test_support::DummyAudio;
using test_support::GameFixture;
using test_support::TempContent;

TEST(ShippedSounds, AreOggFilesThatKeepTheirLengthAndPlayThroughTheMixer) {
  DummyAudio audio;
  ASSERT_TRUE(audio.open_) << Mix_GetError();
  int freq = 0, channels = 0;
  Uint16 format = 0;
  ASSERT_NE(Mix_QuerySpec(&freq, &format, &channels), 0);
  int frameBytes = SDL_AUDIO_BITSIZE(format) / 8 * channels;

  auto dir = GameFixture::GameContentDir() / "sounds";
  AssetLibrary assets(GameFixture::GameContentDir());
  size_t count = 0;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    std::string file = entry.path().filename().string();
    SCOPED_TRACE(file);
    // Anything else in the folder would be installed too.
    EXPECT_EQ(entry.path().extension(), ".ogg");
    std::string error;
    SoundRef sound = assets.Sound("sounds/" + file, &error);
    ASSERT_NE(sound, nullptr) << error;
    EXPECT_GT(sound->seconds, 0.05);
    Mix_Chunk* chunk = sound->Chunk();
    ASSERT_NE(chunk, nullptr) << Mix_GetError();
    // What the mixer decoded is as long as the length the headless clock keeps.
    EXPECT_NEAR(double(chunk->alen) / frameBytes / freq, sound->seconds, 0.002);
    int channel = Mix_PlayChannel(-1, chunk, 0);
    ASSERT_GE(channel, 0) << Mix_GetError();
    EXPECT_TRUE(Mix_Playing(channel));
    Mix_HaltChannel(channel);
    ++count;
  }
  EXPECT_GT(count, 9u) << "the effects and the narration are made into " << dir;
}

// The frame that shows a scene does not decode its music: the load did, for the sounds that play
// at once, and only for those.
TEST(ShippedSounds, ALoadDecodesTheSoundsThatPlayAsTheSceneStarts) {
  DummyAudio audio;
  ASSERT_TRUE(audio.open_) << Mix_GetError();
  TempContent content;
  content.WriteScene("good", R"({"objects": [{"name": "Keeper"}]})");
  content.WriteScene("s", R"({"objects": [
    {"name": "Music", "components": [{"type": "AudioSource", "clip": "sounds/music.ogg", "playOnAwake": true}]},
    {"name": "Button", "components": [{"type": "AudioSource", "clip": "sounds/click.ogg"}]},
    {"name": "Hidden", "active": false, "children": [
      {"name": "Greeting", "components": [{"type": "AudioSource", "clip": "sounds/cloud.ogg", "playOnAwake": true}]}]}]})");
  GameFixture game(content.Dir());
  ASSERT_TRUE(game.Start("good"));
  std::string error;
  auto scene = game.engine->BuildScene("s", &error);  // as a background load builds it
  ASSERT_NE(scene, nullptr) << error;
  auto decoded = [&](const char* name) {
    std::string ignored;
    return game.engine->Assets().Sound(name, &ignored)->Decoded();
  };
  EXPECT_TRUE(decoded("sounds/music.ogg"));
  EXPECT_FALSE(decoded("sounds/click.ogg")) << "decoded when it first plays";
  EXPECT_FALSE(decoded("sounds/cloud.ogg")) << "its object is hidden";
}

struct BadSound {
  const char* what;
  std::string bytes;  // the file's content; "-" for no file at all
  const char* why;    // what the message says of it
};

// The first bytes of a shipped Ogg file: its page header without the rest.
std::string CutOgg() {
  std::ifstream in(GameFixture::GameContentDir() / "sounds/click.ogg", std::ios::binary);
  std::string all{std::istreambuf_iterator<char>(in), {}};
  return all.substr(0, 60);
}

// A silent 8 kHz, 8-bit WAV of `seconds`.
std::string Wav(uint32_t seconds) {
  uint32_t data = 8000 * seconds;
  auto u32 = [](uint32_t v) {
    return std::string{char(v), char(v >> 8), char(v >> 16), char(v >> 24)};
  };
  return "RIFF" + u32(36 + data) + "WAVEfmt " + u32(16) + std::string("\1\0\1\0", 4) + u32(8000) +
         u32(8000) + std::string("\1\0\x08\0", 4) + "data" + u32(data) +
         std::string(data, char(128));
}

class BadSounds : public ::testing::TestWithParam<BadSound> {};

TEST_P(BadSounds, FailTheSceneNamingObjectFieldAndFile) {
  TempContent content;
  if (GetParam().bytes != "-")
    std::ofstream(content.Dir() / "bad.ogg", std::ios::binary) << GetParam().bytes;
  content.WriteScene("good", R"({"objects": [{"name": "Keeper"}]})");
  content.WriteScene("bad", R"({"objects": [{"name": "Horn", "components": [
    {"type": "AudioSource", "clip": "bad.ogg"}]}]})");
  GameFixture game(content.Dir());
  ASSERT_TRUE(game.Start("good"));
  game.engine->LoadScene("bad");
  game.Frame();
  EXPECT_EQ(game.engine->ActiveSceneName(), "good");
  auto errors = game.EventsOf("error");
  ASSERT_EQ(errors.size(), 1u);
  for (const char* word : {"Horn", "clip", "bad.ogg", GetParam().why})
    EXPECT_NE(errors[0].text.find(word), std::string::npos) << word << " in: " << errors[0].text;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BadSounds,
    ::testing::Values(BadSound{"missing", "-", "missing"},
                      BadSound{"empty", "", "neither an Ogg Vorbis nor a WAV"},
                      BadSound{"text", "not a sound\n", "neither an Ogg Vorbis nor a WAV"},
                      BadSound{"cut short Ogg", CutOgg(), "not an Ogg Vorbis file"},
                      BadSound{"WAV header alone", std::string("RIFF\0\0\0\0WAVE", 12),
                               "not a WAV file"},
                      BadSound{"longer than ten minutes", Wav(601), "more than the 600 s"}),
    test_support::NameByWhat{});

}  // namespace
}  // namespace alefba
