// SDL's dummy sound driver: a real mixer that plays into nothing, so sound runs without a card.
#pragma once

#include <SDL.h>
#include <SDL_mixer.h>

#include "engine/media/mixer.h"
#include "engine/scenes/assets.h"

namespace alefba::test_support {

class DummyAudio {
 public:
  // Opens the device as the window does: the sounds asked for before are decoded, then the
  // game is told it is open.
  DummyAudio() {
    SDL_setenv("SDL_AUDIODRIVER", "dummy", 1);
    open_ = SDL_InitSubSystem(SDL_INIT_AUDIO) == 0 &&
            Mix_OpenAudio(44100, MIX_DEFAULT_FORMAT, 2, 1024) == 0;
    if (open_) {
      Mix_AllocateChannels(16);
      DecodeSoundsAskedEarly();
      SetAudioOpen(true);
    }
  }
  ~DummyAudio() {
    SetAudioOpen(false);
    if (open_) Mix_CloseAudio();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
  }
  DummyAudio(const DummyAudio&) = delete;
  DummyAudio& operator=(const DummyAudio&) = delete;
  bool open_ = false;
};

}  // namespace alefba::test_support
