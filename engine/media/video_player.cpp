/*
 * Plays a clip by the engine's clock: startedAt_ marks clip time 0, and Time() derives the place
 * in the clip from it. Play opens the clip if needed and starts the sound; Update notices the end
 * or a new pass; Draw moves the decoder to Time() and uploads the picture when it changed. The
 * sound runs on a mixer channel of its own and is lined up with the clock only at the start of a
 * pass. While paused or ended, time_ holds the place instead of the clock.
 */
#include "engine/media/video_player.h"

#include <algorithm>
#include <cmath>

#include "engine/core/engine.h"
#include "engine/media/mixer.h"
#include "engine/media/video_decoder.h"
#include "engine/render/render.h"

namespace alefba {

void VideoPlayer::Declare(Declarer<VideoPlayer>& d) {
  d.Field("clip", &VideoPlayer::clip)
      .Field("playOnAwake", &VideoPlayer::playOnAwake)
      .Field("looping", &VideoPlayer::looping)
      .Field("color", &VideoPlayer::color)
      .Field("size", &VideoPlayer::size)
      .Field("volume", &VideoPlayer::volume)
      .Op("Play", &VideoPlayer::Play)
      .Op("Stop", &VideoPlayer::Stop)
      .Op("Pause", &VideoPlayer::Pause);
}
ALEFBA_COMPONENT(VideoPlayer, "VideoPlayer")

namespace {
// Scene files name clips inside the content folder only.
bool InsideContent(const std::string& name) {
  if (name.empty() || name[0] == '/' || name.find('\\') != std::string::npos) return false;
  // Compared part by part, so "video/../x.mp4" is refused while a name such as "a..b.mp4" passes.
  for (auto& part : std::filesystem::path(name))
    if (part == "..") return false;
  return true;
}
}  // namespace

VideoPlayer::VideoPlayer() = default;

VideoPlayer::~VideoPlayer() {
  StopSound();
  // The chunk made by QuickLoad_RAW only points at pcm_, so the order is to halt the channel, free
  // the chunk, and let the samples go last. Open keeps the same order when the clip changes.
  if (chunk_) Mixer()->FreeChunk(chunk_);
}

bool VideoPlayer::Open() {
  if (opened_ != clip) {
    // Another clip: what was opened goes.
    StopSound();
    if (chunk_) Mixer()->FreeChunk(chunk_);
    chunk_ = nullptr;
    pcm_.clear();
    decoder_.reset();
    tried_ = false;
    opened_ = clip;
  }
  if (decoder_) return true;
  if (tried_) return false;  // said once already
  // Set before the attempt, so a clip that fails is reported once and not at every Play, until
  // clip names another file.
  tried_ = true;
  std::string where = "VideoPlayer on \"" + gameObject()->Path() + "\"";
  if (clip.empty()) {
    engine().Error(where + " has no clip to play; set \"clip\" to a file under content/");
    return false;
  }
  std::string error;
  std::filesystem::path file = engine().Options().contentDir / clip;
  if (!InsideContent(clip))
    error = "it must be a path inside the content folder";
  else
    decoder_ = VideoDecoder::Open(file, &error);
  if (!decoder_) {
    // The intro clip is build output, so a missing one most likely means an unfinished build.
    std::string hint =
        clip == "video/intro.mp4" ? "; the build makes it with scripts/make_clip" : "";
    engine().Error(where + ": clip file \"" + clip + "\" cannot be played: " + error +
                   " (looked at " + file.string() + hint + ")");
    return false;
  }
  int freq = 0, channels = 0;
  Uint16 format = 0;
  const MixerApi* mix = AudioOpen() ? Mixer() : nullptr;
  // Decoded straight into the device's own format, because QuickLoad_RAW converts nothing.
  // QuerySpec returns 0 when the device is not open.
  if (decoder_->HasAudio() && mix && mix->QuerySpec(&freq, &format, &channels) != 0) {
    if (decoder_->DecodeAudio(freq, format, channels, pcm_, &error))
      chunk_ = mix->QuickLoad_RAW(pcm_.data(), Uint32(pcm_.size()));
    else
      engine().Error(where + ": the sound of \"" + clip + "\" cannot be played: " + error);
  }
  return true;
}

void VideoPlayer::OnEnable() {
  if (playOnAwake) {
    // Without this, Play would resume a paused clip or ignore one already playing, instead of
    // starting from the beginning.
    Stop();
    Play();
  }
}

void VideoPlayer::Play() {
  if (playing_ && paused_) {
    paused_ = false;
    // Moves the start so that the pause does not count: paused at 3 s and resumed at engine time
    // 10, the clip started at 7.
    startedAt_ = engine().Time() - time_;
    if (channel_ >= 0) Mixer()->Resume(channel_);
    return;
  }
  if (playing_) return;
  if (!Open()) return;
  playing_ = shows_ = true;
  paused_ = false;
  time_ = 0;
  passes_ = 0;
  startedAt_ = engine().Time();
  StartSound();
}

void VideoPlayer::Pause() {
  if (!playing_ || paused_) return;
  // Read before paused_ is set, since Time() returns the stored time_ from then on.
  time_ = Time();
  paused_ = true;
  if (channel_ >= 0) Mixer()->Pause(channel_);
}

void VideoPlayer::Stop() {
  playing_ = paused_ = shows_ = false;
  time_ = 0;
  StopSound();
}

void VideoPlayer::StartSound() {
  StopSound();
  if (!decoder_ || !decoder_->HasAudio()) return;
  // Emitted before the chunk is looked at, so runs without a sound device report it too, and once
  // per Play rather than with each pass.
  if (passes_ == 0) engine().Emit("sound", clip);
  if (!chunk_) return;
  // The first free channel, played once, with no time limit. If none is free the result is -1 and
  // this pass is silent.
  channel_ = Mixer()->PlayChannelTimed(-1, chunk_, 0, -1);
  if (channel_ >= 0) Mixer()->Volume(channel_, int(std::clamp(volume, 0.f, 1.f) * MIX_MAX_VOLUME));
}

void VideoPlayer::StopSound() {
  if (channel_ >= 0) Mixer()->HaltChannel(channel_);
  channel_ = -1;
}

double VideoPlayer::Duration() const { return decoder_ ? decoder_->Duration() : 0; }

int VideoPlayer::DecodedFrames() const { return decoder_ ? decoder_->DecodedFrames() : 0; }

double VideoPlayer::Time() const {
  if (!playing_ || paused_) return time_;
  double t = engine().Time() - startedAt_, d = Duration();
  // With a 4 s clip started at 10 and an engine time of 23, looping gives 13 mod 4 = 1 s; without
  // looping it stays at 4 s.
  if (d > 0) t = looping ? std::fmod(t, d) : std::min(t, d);
  return t;
}

bool VideoPlayer::IsPlaying() const {
  if (!playing_ || paused_) return false;
  double d = Duration();
  // Asks the clock too, so it turns false at the end even before Update has run. A clip of unknown
  // length plays until stopped.
  return looping || d <= 0 || engine().Time() - startedAt_ < d;
}

void VideoPlayer::Update() {
  if (!playing_ || paused_) return;
  double elapsed = engine().Time() - startedAt_, d = Duration();
  if (d <= 0) return;
  if (!looping) {
    if (elapsed >= d) {
      // The end: the last picture stays, the sound plays out.
      time_ = d;
      playing_ = false;
    }
    return;
  }
  // Each pass starts the sound again, so a sound track a little shorter than the pictures
  // does not drift from them.
  long pass = long(elapsed / d);
  if (pass > passes_) {
    passes_ = pass;
    StartSound();
  }
}

Rect VideoPlayer::Area() const {
  const GameObject* o = gameObject();
  if (o->rect.used || o->InCanvas()) return o->LocalRect();
  // Centred on the object: a size of 16 by 9 runs from -8 to 8 and from -4.5 to 4.5.
  return {-size.x / 2, -size.y / 2, size.x, size.y};
}

void VideoPlayer::Draw(RenderContext& ctx) {
  Affine toScreen = ctx.ObjectToScreen(*gameObject());
  Rect area = Area();
  ctx.renderer.DrawImage(toScreen, area, nullptr, color);
  if (!shows_ || !decoder_) return;
  bool changed = decoder_->Advance(Time());
  if (!decoder_->HasFrame()) return;
  SDL_Renderer* sdl = ctx.renderer.Sdl();
  if (!sdl) return;  // no screen yet: the frame decoded is uploaded by the first that has one
  if (!texture_) texture_ = std::make_unique<VideoTexture>();
  // A texture that is not ready for this renderer is filled again even if the picture is the same.
  if (changed || !texture_->ReadyFor(sdl))
    texture_->Upload(sdl, decoder_->Width(), decoder_->Height(),
                     [&](uint8_t* pixels, int pitch) { decoder_->ToRgba(pixels, pitch); });
  // Fitted inside the area, keeping the picture's shape.
  float aspect = decoder_->Aspect();
  if (area.w <= 0 || area.h <= 0 || aspect <= 0) return;
  // A 4:3 picture in a 16 by 9 area gets w = min(16, 12) = 12 and h = 9, with 2 units of color
  // left on each side.
  float w = std::min(area.w, area.h * aspect), h = w / aspect;
  ctx.renderer.DrawVideo(toScreen, {area.x + (area.w - w) / 2, area.y + (area.h - h) / 2, w, h},
                         *texture_, {1, 1, 1, 1});
}

}  // namespace alefba
