// Plays a sound clip. Without an audio device (headless) it keeps time all the same, so
// IsPlaying() reads the same in tests as in the game.
// Voices (narration) play one at a time: a voice asked to play while another voice plays waits
// for it, in the order asked; effects and music play over anything.
#pragma once

#include <memory>

#include "engine/scenes/declare.h"

struct Mix_Chunk;

namespace alefba {

class AudioSource : public Component {
 public:
  static void Declare(Declarer<AudioSource>& d);
  SoundRef clip;
  float volume = 1;  // 0..1
  bool loop = false;
  bool playOnAwake = false;
  bool mute = false;
  bool voice = false;  // a spoken clip: waits for the voice playing, if any

  // A voice waits while another voice plays; it starts (and counts as played) when that ends.
  void Play();
  void Stop();
  bool IsPlaying() const;
  bool IsWaiting() const { return waiting_; }
  int PlayCount() const { return plays_; }

  ~AudioSource() override;
  void Start() override;
  // A sound started before the sound device opened (the first scene) is caught up with; a
  // waiting voice starts once the voice before it has ended.
  void Update() override;
  void OnDisable() override { Stop(); }
  void OnDestroy() override { Stop(); }

 private:
  void StartPlaying();
  double startedAt_ = -1;
  bool waiting_ = false;
  int channel_ = -1;
  int plays_ = 0;
  bool waitingForDevice_ = false;
  std::unique_ptr<Mix_Chunk> tail_;  // the part of the clip still to play, when caught up late
};

}  // namespace alefba
