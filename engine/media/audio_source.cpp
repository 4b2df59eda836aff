#include "engine/media/audio_source.h"

#include <SDL_mixer.h>

#include "engine/core/engine.h"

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
    channel_ = Mix_PlayChannel(-1, chunk, loop ? -1 : 0);
    if (channel_ >= 0) Mix_Volume(channel_, int(volume * MIX_MAX_VOLUME));
  }
}

void AudioSource::Stop() {
  if (channel_ >= 0) {
    Mix_HaltChannel(channel_);
    channel_ = -1;
  }
  startedAt_ = -1;
}

bool AudioSource::IsPlaying() const {
  if (startedAt_ < 0 || !clip) return false;
  return loop || engine().Time() - startedAt_ < clip->seconds;
}

}  // namespace alefba
