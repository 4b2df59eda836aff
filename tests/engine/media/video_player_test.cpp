// Video clips made here with the ffmpeg command, played on the simulated clock and drawn into an
// off-screen surface.
#include "engine/media/video_player.h"

#include <SDL.h>
#include <SDL_audio.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <fstream>

#include "engine/media/video_decoder.h"
#include "engine/render/render.h"
#include "tests/support/game_fixture.h"
#include "tests/support/offscreen_screen.h"

namespace alefba {
namespace {

using test_support::GameFixture;
using test_support::TempContent;

// Clips shared by the tests, made once: "colours.mp4" is 3 s at 10 frames a second, red, then
// green, then blue, each for one second, over a 440 Hz tone; "mute.mp4" is the same without
// sound; "junk.mp4" is text.
class Clips {
 public:
  // A function-local static is built on the first call and destroyed at program exit, so ffmpeg
  // runs once however many tests ask for the clips.
  static const Clips& Get() {
    static Clips clips;
    return clips;
  }
  std::filesystem::path dir;
  std::string error;  // why there are none

 private:
  // A constructor has no result to return, so a failure is left in `error`, and the tests skip
  // themselves when it is not empty.
  Clips() {
    // The shell's exit status tells whether the command exists; its output is thrown away.
    if (std::system("command -v ffmpeg >/dev/null 2>&1") != 0) {
      error = "the ffmpeg command is not installed";
      return;
    }
    // mkdtemp writes the directory's real name over the X's, so it needs a buffer that may be
    // changed, not a constant string.
    std::string tmpl = (std::filesystem::temp_directory_path() / "alefba-clips-XXXXXX").string();
    dir = mkdtemp(tmpl.data());
    // Three one-second sources are labelled a, b and c and joined in that order, which gives 30
    // frames. The green is lime, full 255 green: plain "green" is only 128 and Named() would not
    // recognise it.
    const std::string colours =
        "color=c=red:s=64x36:r=10:d=1[a];color=c=lime:s=64x36:r=10:d=1[b];"
        "color=c=blue:s=64x36:r=10:d=1[c];[a][b][c]concat=n=3";
    const std::string video = "-c:v mpeg4 -q:v 2 -pix_fmt yuv420p";
    std::string base = "ffmpeg -nostdin -v error -y -f lavfi -i '" + colours + "' ";
    // The quote opened here is closed after the file name in each command, so the whole path is
    // one shell argument.
    std::string d = "'" + dir.string() + "/";
    // The tone is a second input, so it has to come before the output options, and -shortest ends
    // the file with the shorter stream. The mute clip is the same command without that input. If
    // the first command fails, the second is not run.
    if (std::system((base + "-f lavfi -i sine=frequency=440:duration=3 " + video +
                     " -c:a aac -shortest " + d + "colours.mp4'")
                        .c_str()) != 0 ||
        std::system((base + video + " " + d + "mute.mp4'").c_str()) != 0) {
      error = "ffmpeg could not make the test clips";
      return;
    }
    std::ofstream(dir / "junk.mp4") << "not a video at all\n";
  }
  // The error_code overload keeps a failed removal from throwing out of a destructor. The path is
  // empty when ffmpeg was not found, and then there is nothing to remove.
  ~Clips() {
    std::error_code ec;
    if (!dir.empty()) std::filesystem::remove_all(dir, ec);
  }
};

using Screen = test_support::OffscreenScreen;

// Names a colour roughly, as video pixels are only near the colour that was encoded.
std::string Named(SDL_Color c) {
  // Values from 70 to 190 count as neither high nor low. So (250, 8, 3) is "red", while (120, 0,
  // 0) matches no name and comes back as its numbers, which then show in the failed check.
  auto hi = [](int v) { return v > 190; };
  auto lo = [](int v) { return v < 70; };
  if (hi(c.r) && lo(c.g) && lo(c.b)) return "red";
  if (lo(c.r) && hi(c.g) && lo(c.b)) return "green";
  if (lo(c.r) && lo(c.g) && hi(c.b)) return "blue";
  if (hi(c.r) && lo(c.g) && hi(c.b)) return "magenta";
  if (hi(c.r) && hi(c.g) && hi(c.b)) return "white";
  if (lo(c.r) && lo(c.g) && lo(c.b)) return "black";
  return "rgb(" + std::to_string(c.r) + "," + std::to_string(c.g) + "," + std::to_string(c.b) + ")";
}

// A 160x90 screen showing 16x9 world units at 10 pixels a unit, white behind everything; the
// player is 16x9 units, so its picture fills the screen.
class VideoPlayerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A skip in SetUp also keeps the test's body from running, so no test goes on without its
    // clips.
    if (!Clips::Get().error.empty()) GTEST_SKIP() << Clips::Get().error;
    // The link makes the shared clips reachable as "video/..." inside this test's own content
    // folder without copying them.
    std::filesystem::create_directory_symlink(Clips::Get().dir, content.Dir() / "video");
  }
  // Starts a scene whose "Video" object has a VideoPlayer with `fields` (JSON members).
  void Start(const std::string& fields, const std::string& objectExtra = "") {
    // Both strings go into the JSON as they are. `fields` closes the component and takes no comma
    // at its end, while `objectExtra` stands before "components" and must be empty or end with
    // one.
    content.WriteScene("s", R"({"objects": [
      {"name": "Camera", "components": [{"type": "Camera", "orthographicSize": 4.5, "background": "#ffffff"}]},
      {"name": "Video", )" + objectExtra +
                                R"( "components": [{"type": "VideoPlayer", "size": [16, 9], )" +
                                fields + "}]}]}");
    game = std::make_unique<GameFixture>(content.Dir());
    ASSERT_TRUE(game->Start("s"));
    player = game->Object("Video")->Get<VideoPlayer>();
    ASSERT_NE(player, nullptr);
  }
  // Separate from running frames, so a test decides when a picture is needed. The decoding checks
  // depend on that.
  void Draw() { game->engine->Draw(*screen.renderer); }
  std::string Middle() { return Named(screen.At(80, 45)); }
  std::vector<std::string> Errors() const {
    std::vector<std::string> out;
    for (auto& e : game->EventsOf("error")) out.push_back(e.text);
    return out;
  }

  // Declared first so it goes last: the scene holds textures of its renderer.
  Screen screen{160, 90};
  TempContent content;
  // Made only once the scene file is written. Members are destroyed in reverse order, so the game
  // goes before the content folder and the screen it uses.
  std::unique_ptr<GameFixture> game;
  // Borrowed from the scene inside `game`, so it is valid only as long as that object lives.
  VideoPlayer* player = nullptr;
};

TEST_F(VideoPlayerTest, PlaysOnEnableReadsTheLengthAndStartsItsSound) {
  Start(R"("clip": "video/colours.mp4", "playOnAwake": true)");
  EXPECT_TRUE(player->IsPlaying());
  // The tolerance is one frame at 10 frames a second, since the file's length need not be exactly
  // 3 s.
  EXPECT_NEAR(player->Duration(), 3.0, 0.1);
  auto sounds = game->EventsOf("sound");
  ASSERT_EQ(sounds.size(), 1u);
  EXPECT_EQ(sounds[0].text, "video/colours.mp4");
  EXPECT_TRUE(Errors().empty());
}

TEST_F(VideoPlayerTest, WaitsForPlayWithoutPlayOnAwake) {
  Start(R"("clip": "video/colours.mp4", "color": "#ff00ff")");
  game->RunFor(0.5);
  EXPECT_FALSE(player->IsPlaying());
  EXPECT_EQ(player->Duration(), 0) << "not opened yet";
  Draw();
  EXPECT_EQ(Middle(), "magenta") << "a stopped player shows its colour";
  player->Play();
  game->RunFor(0.5);
  // The player's time counts from Play(), not from the scene's start: the scene has run for 1.0 s
  // by now.
  EXPECT_NEAR(player->Time(), 0.5, 1e-6);
  Draw();
  EXPECT_EQ(Middle(), "red");
}

TEST_F(VideoPlayerTest, DecodesPicturesOnlyWhenDrawnAndOnlyUpToItsTime) {
  Start(R"("clip": "video/colours.mp4", "playOnAwake": true)");
  game->RunFor(1.5);
  EXPECT_NEAR(player->Time(), 1.5, 1e-6);
  EXPECT_EQ(player->DecodedFrames(), 0) << "nothing drew the player";
  Draw();
  int decoded = player->DecodedFrames();
  // At 10 frames a second 1.5 s is frame 15, counted from 0, hence at least 16 decoded. The upper
  // bound allows a few frames of reading ahead but stays well below the clip's 30.
  EXPECT_GE(decoded, 16) << "frames 0 to 15 lead up to 1.5 s";
  EXPECT_LE(decoded, 20) << "the rest of the clip waits";
  Draw();
  EXPECT_EQ(player->DecodedFrames(), decoded) << "the same time needs no new frame";
}

struct FrameCase {
  // Counted from the start of the scene, which is also when the clip starts.
  double seconds;
  const char* colour;
};

TEST_F(VideoPlayerTest, DrawsTheFrameOfItsTime) {
  Start(R"("clip": "video/colours.mp4", "playOnAwake": true)");
  // The times must rise, as the loop can only run the clock forwards. The ones around the first
  // change of colour stay 0.05 s from it, half a frame, so rounding cannot pick the neighbour.
  for (FrameCase c :
       {FrameCase{0.0, "red"}, {0.95, "red"}, {1.05, "green"}, {1.9, "green"}, {2.5, "blue"}}) {
    // Runs only what is still missing, for example 0.1 s from 0.95 to 1.05. Measuring against the
    // engine's clock keeps small errors from adding up.
    game->RunFor(c.seconds - game->engine->Time());
    Draw();
    EXPECT_EQ(Middle(), c.colour) << "at " << c.seconds << " s";
  }
  // Starting again goes back to the first frames.
  player->Stop();
  // The last picture drawn was at 2.5 s, so showing 0.3 s means going back in the file, not just
  // decoding on.
  player->Play();
  game->RunFor(0.3);
  Draw();
  EXPECT_EQ(Middle(), "red") << "after starting over";
}

TEST_F(VideoPlayerTest, WithoutLoopingTheLastFrameStaysAfterTheEnd) {
  Start(R"("clip": "video/colours.mp4", "playOnAwake": true)");
  game->RunFor(3.5);
  EXPECT_FALSE(player->IsPlaying());
  // Exact equality: the time is held at the clip's length and does not keep the overshoot of the
  // last frame.
  EXPECT_DOUBLE_EQ(player->Time(), player->Duration());
  Draw();
  EXPECT_EQ(Middle(), "blue");
  // The picture must survive later draws too, not only the first one after the end.
  game->RunFor(0.5);
  Draw();
  EXPECT_EQ(Middle(), "blue");
}

TEST_F(VideoPlayerTest, LoopingWrapsTimeAndPicturesAtTheEnd) {
  Start(R"("clip": "video/colours.mp4", "playOnAwake": true, "looping": true)");
  game->RunFor(2.5);
  Draw();
  EXPECT_EQ(Middle(), "blue");
  int before = player->DecodedFrames();
  game->RunFor(1.0);
  EXPECT_TRUE(player->IsPlaying());
  // With a length of 3.0 s this is 0.5 s into the second pass. The measured length is used because
  // the file's may differ a little from 3.
  EXPECT_NEAR(player->Time(), 3.5 - player->Duration(), 1e-6);
  Draw();
  EXPECT_EQ(Middle(), "red") << "the second pass";
  EXPECT_GT(player->DecodedFrames(), before) << "the first frames are decoded again";
  EXPECT_EQ(game->EventsOf("sound").size(), 1u) << "one clip started, one sound line";
}

TEST_F(VideoPlayerTest, DisablingOrHidingStopsItAndEnablingStartsOver) {
  Start(R"("clip": "video/colours.mp4", "playOnAwake": true, "color": "#ff00ff")");
  game->RunFor(1.5);
  player->SetEnabled(false);
  EXPECT_FALSE(player->IsPlaying());
  // Disabling rewinds, unlike Pause(), which holds the time.
  EXPECT_EQ(player->Time(), 0);
  Draw();
  // White is the camera's background. A player that is stopped but enabled would show its own
  // magenta here.
  EXPECT_EQ(Middle(), "white") << "a disabled player is not drawn";
  player->SetEnabled(true);
  EXPECT_TRUE(player->IsPlaying());
  game->RunFor(0.5);
  EXPECT_NEAR(player->Time(), 0.5, 1e-6) << "from the start";
  Draw();
  EXPECT_EQ(Middle(), "red");
  game->Object("Video")->SetActive(false);
  EXPECT_FALSE(player->IsPlaying());
  // The first start and the re-enabling log one event each; hiding the object adds none.
  EXPECT_EQ(game->EventsOf("sound").size(), 2u);
}

TEST_F(VideoPlayerTest, PauseHoldsTimeAndPlayGoesOn) {
  Start(R"("clip": "video/colours.mp4", "playOnAwake": true)");
  game->RunFor(0.5);
  player->Pause();
  // The engine's clock goes on to 1.5 s while the player stays at 0.5 s. After Play() another 0.75
  // s gives 1.25 s, which is green; had the pause counted, it would be 2.25 s and blue.
  game->RunFor(1.0);
  EXPECT_FALSE(player->IsPlaying());
  EXPECT_NEAR(player->Time(), 0.5, 1e-6);
  Draw();
  EXPECT_EQ(Middle(), "red") << "paused on its frame";
  player->Play();
  game->RunFor(0.75);
  EXPECT_NEAR(player->Time(), 1.25, 1e-6);
  Draw();
  EXPECT_EQ(Middle(), "green");
  EXPECT_EQ(game->EventsOf("sound").size(), 1u) << "going on is not a new start";
}

TEST_F(VideoPlayerTest, AClipWithoutSoundStartsNoSound) {
  Start(R"("clip": "video/mute.mp4", "playOnAwake": true)");
  EXPECT_TRUE(player->IsPlaying());
  EXPECT_TRUE(game->EventsOf("sound").empty());
  // Without a sound track the pictures must still follow the clock: 2.2 s lies in the blue second.
  game->RunFor(2.2);
  Draw();
  EXPECT_EQ(Middle(), "blue");
}

TEST_F(VideoPlayerTest, FitsThePictureInsideAUiRectKeepingItsShape) {
  // A 80x90 rect in the middle of a 160x90 canvas: the 16:9 picture is 80x45, with bands of the
  // player's colour above and below it.
  content.WriteScene("s", R"({"objects": [
    {"name": "Camera", "components": [{"type": "Camera", "orthographicSize": 4.5, "background": "#ffffff"}]},
    {"name": "Canvas", "components": [{"type": "Canvas", "referenceSize": [160, 90]}], "children": [
      {"name": "Video", "rect": {"anchor": [0.5, 0.5], "size": [80, 90]},
       "components": [{"type": "VideoPlayer", "clip": "video/colours.mp4", "playOnAwake": true, "color": "#ff00ff"}]}]}]})");
  game = std::make_unique<GameFixture>(content.Dir());
  ASSERT_TRUE(game->Start("s"));
  game->RunFor(0.2);
  // The width limits the fit: 80/16 = 5 is less than 90/9 = 10, so the picture is 80x45. It covers
  // x from 40 to 120 and y from 22.5 to 67.5, and the points below are chosen inside and outside
  // those edges.
  Draw();
  EXPECT_EQ(Named(screen.At(80, 45)), "red");
  EXPECT_EQ(Named(screen.At(45, 30)), "red") << "the picture spans the rect's width";
  EXPECT_EQ(Named(screen.At(80, 10)), "magenta") << "band above";
  EXPECT_EQ(Named(screen.At(80, 80)), "magenta") << "band below";
  EXPECT_EQ(Named(screen.At(20, 45)), "white") << "outside the rect";
}

struct BadClip {
  const char* clip;
  const char* why;
};

// WithParamInterface adds only the parameter. TestWithParam would bring in a second
// ::testing::Test base beside the fixture's.
class VideoPlayerBadClipTest : public VideoPlayerTest,
                               public ::testing::WithParamInterface<BadClip> {};

TEST_P(VideoPlayerBadClipTest, SaysSoOnceAndShowsItsColour) {
  Start(std::string(R"("playOnAwake": true, "color": "#ff00ff", "clip": ")") + GetParam().clip +
        "\"");
  game->RunFor(0.5);
  // The clip has already failed on enabling. Trying it twice more must not add to the single error
  // line expected below.
  player->Play();
  player->Stop();
  player->Play();
  game->RunFor(0.5);
  Draw();
  auto errors = Errors();
  ASSERT_EQ(errors.size(), 1u);
  // The message must quote the path just as the scene file wrote it.
  EXPECT_NE(errors[0].find(std::string("\"") + GetParam().clip + "\""), std::string::npos)
      << errors[0];
  EXPECT_NE(errors[0].find(GetParam().why), std::string::npos) << errors[0];
  EXPECT_FALSE(player->IsPlaying());
  EXPECT_EQ(Middle(), "magenta");
  EXPECT_TRUE(game->EventsOf("sound").empty());
}

INSTANTIATE_TEST_SUITE_P(Clips, VideoPlayerBadClipTest,
                         ::testing::Values(BadClip{"video/missing.mp4", "no such file"},
                                           BadClip{"video/junk.mp4", "cannot be played"},
                                           BadClip{"../video/colours.mp4",
                                                   "inside the content folder"}),
                         [](const auto& info) {
                           // The names go by position, so they must be kept in step with the order
                           // of the values above.
                           return std::string(info.index == 0   ? "Missing"
                                              : info.index == 1 ? "NotAVideo"
                                                                : "OutsideContent");
                         });

TEST(VideoDecoderTest, DecodesTheSoundTrackToTheMixersFormat) {
  if (!Clips::Get().error.empty()) GTEST_SKIP() << Clips::Get().error;
  std::string error;
  auto decoder = VideoDecoder::Open(Clips::Get().dir / "colours.mp4", &error);
  ASSERT_TRUE(decoder) << error;
  ASSERT_TRUE(decoder->HasAudio());
  std::vector<uint8_t> pcm;
  ASSERT_TRUE(decoder->DecodeAudio(44100, AUDIO_S16SYS, 2, pcm, &error)) << error;
  // One second is 44100 frames of 2 channels with 2 bytes each, 176400 bytes, so 3 s come to
  // 529200.
  double seconds = double(pcm.size()) / (44100 * 2 * 2);
  EXPECT_NEAR(seconds, 3.0, 0.1);
  // A tone, the same in both channels, well above silence.
  const auto* s = reinterpret_cast<const int16_t*>(pcm.data());
  size_t frames = pcm.size() / 4;
  double sum = 0;
  // Takes the second quarter of the track, away from its start and end, where an encoder may add
  // silence. For 132300 frames that is 33075 up to 66149.
  for (size_t i = frames / 4; i < frames / 2; ++i) {
    sum += double(s[2 * i]) * s[2 * i];
    EXPECT_EQ(s[2 * i], s[2 * i + 1]);
    // Stops at the first difference, so a broken track gives one failure instead of thousands.
    if (s[2 * i] != s[2 * i + 1]) break;
  }
  // The root mean square of the left channel over the frames/4 samples summed. On the 16-bit scale
  // 1000 is about 3 % of full volume.
  EXPECT_GT(std::sqrt(sum / double(frames / 4)), 1000);

  auto mute = VideoDecoder::Open(Clips::Get().dir / "mute.mp4", &error);
  ASSERT_TRUE(mute) << error;
  EXPECT_FALSE(mute->HasAudio());
  // Asking for sound that is not there has to report failure, not succeed with an empty buffer.
  EXPECT_FALSE(mute->DecodeAudio(44100, AUDIO_S16SYS, 2, pcm, &error));
}

}  // namespace
}  // namespace alefba
