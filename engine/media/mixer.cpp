/*
 * Binds SDL_mixer's functions into one table at run time and keeps the flag that says whether a
 * sound device is open. The two are independent: a table from Mixer() does not mean that
 * AudioOpen() is true, so code that plays sound needs both.
 */
#include "engine/media/mixer.h"

#include <atomic>

#include "engine/core/lazy_library.h"

namespace alefba {

namespace {
// Release and acquire pair up: a thread that reads true also sees what the opening thread wrote
// before it.
std::atomic<bool> audioOpen{false};
}  // namespace

bool AudioOpen() { return audioOpen.load(std::memory_order_acquire); }
void SetAudioOpen(bool open) { audioOpen.store(open, std::memory_order_release); }

const MixerApi* Mixer(std::string* error) {
  static LazyLibrary library({"libSDL2_mixer-2.0.so.0"});
  static std::string missing;
  static const MixerApi* api = []() -> const MixerApi* {
    static MixerApi m;
    bool ok = Bind(library, "Mix_OpenAudio", &m.OpenAudio) &&
              Bind(library, "Mix_CloseAudio", &m.CloseAudio) &&
              Bind(library, "Mix_AllocateChannels", &m.AllocateChannels) &&
              Bind(library, "Mix_QuerySpec", &m.QuerySpec) &&
              Bind(library, "Mix_LoadWAV_RW", &m.LoadWAV_RW) &&
              Bind(library, "Mix_QuickLoad_RAW", &m.QuickLoad_RAW) &&
              Bind(library, "Mix_FreeChunk", &m.FreeChunk) &&
              Bind(library, "Mix_PlayChannelTimed", &m.PlayChannelTimed) &&
              Bind(library, "Mix_Volume", &m.Volume) &&
              Bind(library, "Mix_HaltChannel", &m.HaltChannel) &&
              Bind(library, "Mix_Pause", &m.Pause) && Bind(library, "Mix_Resume", &m.Resume) &&
              Bind(library, "Mix_Playing", &m.Playing);
    if (ok) return &m;
    // Kept in a static, so later calls report the same reason without binding again.
    missing = library.Missing("SDL_mixer");
    return nullptr;
  }();
  if (!api && error) *error = missing;
  return api;
}

}  // namespace alefba
