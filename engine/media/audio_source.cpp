#include "engine/media/audio_source.h"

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

void AudioSource::Start() {
  if (playOnAwake) Play();
}

void AudioSource::Play() {
  if (!clip) {
    engine().Error("AudioSource on \"" + gameObject()->Path() + "\" has no clip to play");
    return;
  }
  Stop();
  startedAt_ = engine().Time();
  ++plays_;
  engine().Emit("sound", clip->name);
  if (Mix_Chunk* chunk = clip->Chunk(); chunk && !mute) {
    const MixerApi* mix = Mixer();  // there, since the chunk is
    channel_ = mix->PlayChannelTimed(-1, chunk, loop ? -1 : 0, -1);
    if (channel_ >= 0) mix->Volume(channel_, int(volume * MIX_MAX_VOLUME));
  }
}

void AudioSource::Stop() {
  if (channel_ >= 0) {
    Mixer()->HaltChannel(channel_);
    channel_ = -1;
  }
  startedAt_ = -1;
}

bool AudioSource::IsPlaying() const {
  if (startedAt_ < 0 || !clip) return false;
  return loop || engine().Time() - startedAt_ < clip->seconds;
}

}  // namespace alefba
