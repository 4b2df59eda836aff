// SDL_mixer's functions, from the library opened when first wanted (engine/core/lazy_library.h).
#pragma once

#include <SDL_mixer.h>

#include <string>

namespace alefba {

struct MixerApi {
  decltype(&Mix_OpenAudio) OpenAudio = nullptr;
  decltype(&Mix_CloseAudio) CloseAudio = nullptr;
  decltype(&Mix_AllocateChannels) AllocateChannels = nullptr;
  decltype(&Mix_QuerySpec) QuerySpec = nullptr;
  decltype(&Mix_LoadWAV_RW) LoadWAV_RW = nullptr;
  decltype(&Mix_QuickLoad_RAW) QuickLoad_RAW = nullptr;
  decltype(&Mix_FreeChunk) FreeChunk = nullptr;
  decltype(&Mix_PlayChannelTimed) PlayChannelTimed = nullptr;
  decltype(&Mix_Volume) Volume = nullptr;
  decltype(&Mix_HaltChannel) HaltChannel = nullptr;
  decltype(&Mix_Pause) Pause = nullptr;
  decltype(&Mix_Resume) Resume = nullptr;
  decltype(&Mix_Playing) Playing = nullptr;
};

// The mixer, opened on the first call (any thread); nullptr when the library or one of its
// functions is missing, which *error then says. Without it the game is silent.
const MixerApi* Mixer(std::string* error = nullptr);

// Whether a sound device is open. A window opens its sound after its first frame is shown;
// until then nothing maps the library, decodes or plays.
bool AudioOpen();
void SetAudioOpen(bool open);

}  // namespace alefba
