/*
 * Plays a clip on a mixer channel and keeps its own record of when the sound began. If the audio
 * device isn't open at Play, a flag makes Update start the channel once it opens, a clip that
 * doesn't loop from the point it would have reached. IsPlaying goes by the start time and the
 * clip's length, not by the channel, so it also holds for a muted source.
 */
#include "engine/media/audio_source.h"

#include <algorithm>

#include "engine/core/engine.h"
#include "engine/media/mixer.h"

namespace alefba {

void AudioSource::Declare(Declarer<AudioSource>& d) {
  d.Field("clip", &AudioSource::clip)
      .Field("volume", &AudioSource::volume)
      .Field("loop", &AudioSource::loop)
      .Field("playOnAwake", &AudioSource::playOnAwake)
      .Field("mute", &AudioSource::mute)
      .Op("Play", &AudioSource::Play)
      .Op("Stop", &AudioSource::Stop);
}
ALEFBA_COMPONENT(AudioSource, "AudioSource")

AudioSource::~AudioSource() = default;

void AudioSource::Start() {
  if (playOnAwake) Play();
}

void AudioSource::Play() {
  if (!clip) {
    engine().Error("AudioSource on \"" + gameObject()->Path() + "\" has no clip to play");
    return;
  }
  // Comes before the new state is set, because Stop resets startedAt_ and waitingForDevice_.
  Stop();
  startedAt_ = engine().Time();
  ++plays_;
  engine().Emit("sound", clip->name);
  waitingForDevice_ = !mute && !AudioOpen();
  if (Mix_Chunk* chunk = clip->Chunk(); chunk && !mute) {
    const MixerApi* mix = Mixer();  // there, since the chunk is
    channel_ = mix->PlayChannelTimed(-1, chunk, loop ? -1 : 0, -1);
    if (channel_ >= 0) mix->Volume(channel_, int(volume * MIX_MAX_VOLUME));
  }
}

void AudioSource::Update() {
  if (!waitingForDevice_ || !AudioOpen()) return;
  // Cleared ahead of the checks below, so the late start is tried once for each Play.
  waitingForDevice_ = false;
  if (!IsPlaying() || mute) return;
  Mix_Chunk* chunk = clip->Chunk();
  const MixerApi* mix = chunk ? Mixer() : nullptr;
  int freq = 0, channels = 0;
  Uint16 format = 0;
  if (!mix || mix->QuerySpec(&freq, &format, &channels) == 0) return;
  Mix_Chunk* play = chunk;
  if (!loop) {
    // From where the clip would be by now, so it still ends with what it goes with.
    size_t frameBytes = size_t(channels) * (SDL_AUDIO_BITSIZE(format) / 8);
    // Rounded to whole frames before turning into bytes, so samples and channels stay aligned: 0.5
    // s late at 44100 Hz in 16-bit stereo skips 22050 frames of 4 bytes, 88200 bytes.
    size_t skip = size_t(std::max(0.0, engine().Time() - startedAt_) * freq) * frameBytes;
    if (skip >= chunk->alen) return;
    tail_ = std::make_unique<Mix_Chunk>(*chunk);
    tail_->allocated = 0;  // the clip owns the samples
    tail_->abuf += skip;
    tail_->alen -= Uint32(skip);
    play = tail_.get();
  }
  channel_ = mix->PlayChannelTimed(-1, play, loop ? -1 : 0, -1);
  if (channel_ >= 0) mix->Volume(channel_, int(volume * MIX_MAX_VOLUME));
}

void AudioSource::Stop() {
  if (channel_ >= 0) {
    if (AudioOpen()) Mixer()->HaltChannel(channel_);  // a closed device has no channels
    channel_ = -1;
  }
  tail_.reset();  // after its channel stopped
  waitingForDevice_ = false;
  startedAt_ = -1;
}

bool AudioSource::IsPlaying() const {
  if (startedAt_ < 0 || !clip) return false;
  return loop || engine().Time() - startedAt_ < clip->seconds;
}

}  // namespace alefba
