#include "engine/media/audio_source.h"

#include <algorithm>
#include <deque>
#include <typeindex>

#include "engine/core/engine.h"
#include "engine/core/subsystem.h"
#include "engine/media/mixer.h"

namespace alefba {

namespace {
// The voice playing and the voices waiting for it, by component id (a source that is gone
// reads as absent).
class Voices : public Subsystem {
 public:
  explicit Voices(Engine& engine) : engine_(engine) {}
  static Voices& Of(Engine& engine) {
    static const std::type_index kind(typeid(Voices));
    return *static_cast<Voices*>(engine.FindSubsystem(kind));  // every engine makes one
  }
  AudioSource* Source(uint64_t id) const {
    return id ? dynamic_cast<AudioSource*>(engine_.Lookup(id)) : nullptr;
  }
  // Whether a voice other than `self` is playing.
  bool Busy(const AudioSource* self) const {
    AudioSource* p = Source(playing);
    return p && p != self && p->IsPlaying();
  }
  // The first voice still waiting, the gone and the stopped left out.
  uint64_t Next() {
    while (!waiting.empty()) {
      AudioSource* s = Source(waiting.front());
      if (s && s->IsWaiting()) return waiting.front();
      waiting.pop_front();
    }
    return 0;
  }
  void Forget(uint64_t id) {
    if (playing == id) playing = 0;
    std::erase(waiting, id);
  }
  uint64_t playing = 0;
  std::deque<uint64_t> waiting;

 private:
  Engine& engine_;
};
}  // namespace

ALEFBA_SUBSYSTEM(Voices, 50);

void AudioSource::Declare(Declarer<AudioSource>& d) {
  d.Field("clip", &AudioSource::clip)
      .Field("volume", &AudioSource::volume)
      .Field("loop", &AudioSource::loop)
      .Field("playOnAwake", &AudioSource::playOnAwake)
      .Field("mute", &AudioSource::mute)
      .Field("voice", &AudioSource::voice)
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
  if (waiting_) return;  // keeps its place
  // The voice playing starts over in its own place, ahead of those waiting.
  bool speaking = voice && IsPlaying();
  Stop();
  if (voice && id()) {  // (a source never active has no id, and nothing to wait with)
    Voices& voices = Voices::Of(engine());
    if (!speaking && (voices.Busy(this) || voices.Next())) {
      waiting_ = true;
      voices.waiting.push_back(id());
      return;
    }
    voices.playing = id();
  }
  StartPlaying();
}

void AudioSource::StartPlaying() {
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
  if (waiting_) {
    Voices& voices = Voices::Of(engine());
    if (voices.Busy(this) || voices.Next() != id()) return;
    voices.waiting.pop_front();
    waiting_ = false;
    voices.playing = id();
    StartPlaying();
  }
  if (!waitingForDevice_ || !AudioOpen()) return;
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
  if (voice || waiting_) Voices::Of(engine()).Forget(id());
  waiting_ = false;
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
