// The length of the game's sound files (WAV and Ogg Vorbis), read without a sound device so
// headless runs keep time as a window does.
#pragma once

#include <filesystem>
#include <string>

namespace alefba {

// Seconds of sound in `file`, after checking that it opens as a WAV or an Ogg Vorbis file of
// sane rate and channel count; a negative value and `*error` (why) when it does not.
double SoundFileSeconds(const std::filesystem::path& file, std::string* error);

}  // namespace alefba
