// Plays a sound clip. Without an audio device (headless) it keeps time all the same, so
// IsPlaying() reads the same in tests as in the game.
#pragma once

#include "engine/scenes/declare.h"

namespace alefba {

class AudioSource : public Component {
 public:
  static void Declare(Declarer<AudioSource>& d);
  SoundRef clip;
  float volume = 1;  // 0..1
  bool loop = false;
  bool playOnAwake = false;
  bool mute = false;

  void Play();
  void Stop();
  bool IsPlaying() const;
  int PlayCount() const { return plays_; }

  void Start() override;
  void OnDisable() override { Stop(); }
  void OnDestroy() override { Stop(); }

 private:
  double startedAt_ = -1;
  int channel_ = -1;
  int plays_ = 0;
};

}  // namespace alefba
