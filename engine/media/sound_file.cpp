/*
 * Works out how long a sound file lasts without playing it. SoundFileSeconds picks a reader by the
 * first four bytes, and that reader checks the format and divides the sample count by the rate.
 * Failures travel as a negative length with a reason beside it, and the length limit is applied
 * last, to both kinds alike.
 */
#include "engine/media/sound_file.h"

#include <SDL.h>
#include <vorbis/vorbisfile.h>

#include <cmath>
#include <cstdint>
#include <fstream>

namespace alefba {
namespace {

constexpr double kLongestSoundSeconds = 600;

bool SaneFormat(long rate, int channels, std::string* error) {
  if (rate < 8000 || rate > 192000 || channels < 1 || channels > 8) {
    *error = "its format (" + std::to_string(rate) + " Hz, " + std::to_string(channels) +
             " channels) is not one the game plays: make it 8000-192000 Hz, 1-8 channels";
    return false;
  }
  return true;
}

double OggSeconds(const std::filesystem::path& file, std::string* error) {
  OggVorbis_File vf;
  if (ov_fopen(file.string().c_str(), &vf) != 0) {
    *error = "it is not an Ogg Vorbis file";
    return -1;
  }
  // info points into vf, so the rate must be used before ov_clear.
  const vorbis_info* info = ov_info(&vf, -1);
  ogg_int64_t samples = ov_pcm_total(&vf, -1);
  bool sane = info && SaneFormat(info->rate, info->channels, error);
  double seconds = sane && samples > 0 ? double(samples) / double(info->rate) : -1;
  ov_clear(&vf);
  // Written only for a sane format, so the reason SaneFormat gave is not lost.
  if (sane && !(seconds > 0 && std::isfinite(seconds))) *error = "it holds no sound";
  return seconds;
}

double WavSeconds(const std::filesystem::path& file, std::string* error) {
  SDL_AudioSpec spec;
  Uint8* buf = nullptr;
  Uint32 len = 0;
  if (!SDL_LoadWAV(file.string().c_str(), &spec, &buf, &len)) {
    *error = std::string("it is not a WAV file (") + SDL_GetError() + ")";
    return -1;
  }
  SDL_FreeWAV(buf);
  if (!SaneFormat(spec.freq, spec.channels, error)) return -1;
  // Bytes for one sample of every channel: 16-bit stereo gives 16 / 8 * 2 = 4, so 176400 bytes at
  // 44100 Hz last 1 s.
  int frameBytes = (SDL_AUDIO_BITSIZE(spec.format) / 8) * spec.channels;
  if (frameBytes <= 0 || len == 0) return *error = "it holds no sound", -1;
  return double(len) / frameBytes / spec.freq;
}

}  // namespace

double SoundFileSeconds(const std::filesystem::path& file, std::string* error) {
  std::string why;
  std::error_code ec;
  double seconds = -1;
  if (!std::filesystem::is_regular_file(file, ec)) {
    why = "it is missing";
  } else {
    // By what the file holds, not its name.
    char magic[4] = {};
    std::ifstream in(file, std::ios::binary);
    in.read(magic, 4);
    // A file shorter than four bytes gives a shorter head, which matches neither kind.
    std::string head(magic, size_t(in.gcount()));
    if (head == "OggS")
      seconds = OggSeconds(file, &why);
    else if (head == "RIFF")
      seconds = WavSeconds(file, &why);
    else
      why = "it is neither an Ogg Vorbis nor a WAV file";
  }
  // The mixer decodes a whole clip into memory when it first plays.
  if (seconds > kLongestSoundSeconds) {
    why = "it lasts " + std::to_string(int64_t(seconds)) + " s, more than the " +
          std::to_string(int(kLongestSoundSeconds)) + " s a sound of the game may";
    seconds = -1;
  }
  if (seconds < 0 && error) *error = why;
  return seconds;
}

}  // namespace alefba
