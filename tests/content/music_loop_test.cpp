// The looping music made by scripts/make_sounds: no dip in loudness and no click where the loop
// starts again.
#include <SDL.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "tests/support/game_fixture.h"

namespace alefba {
namespace {

TEST(MusicLoop, EndsAsLoudAsItPlaysAndMeetsItsStartWithoutAJump) {
  auto file = test_support::GameFixture::GameContentDir() / "sounds/music.wav";
  SDL_AudioSpec spec;
  Uint8* bytes = nullptr;
  Uint32 length = 0;
  ASSERT_NE(SDL_LoadWAV(file.string().c_str(), &spec, &bytes, &length), nullptr)
      << file << ": run scripts/make_sounds";
  ASSERT_EQ(spec.format, AUDIO_S16LSB);
  ASSERT_EQ(spec.channels, 1);
  std::vector<int16_t> s(length / 2);
  std::memcpy(s.data(), bytes, s.size() * 2);
  SDL_FreeWAV(bytes);
  ASSERT_GT(s.size(), size_t(spec.freq));

  auto rms = [&](size_t from, size_t count) {
    double sum = 0;
    for (size_t i = from; i < from + count; ++i) sum += double(s[i]) * s[i];
    return std::sqrt(sum / double(count));
  };
  size_t tenth = size_t(spec.freq) / 10;
  double whole = rms(0, s.size());
  // The last and first tenth of a second stay near the loop's loudness (no fade out or in).
  EXPECT_GT(rms(s.size() - tenth, tenth), 0.4 * whole);
  EXPECT_GT(rms(0, tenth), 0.4 * whole);
  // The step from the last sample to the first is no bigger than the steps inside the loop.
  int largest = 0;
  for (size_t i = 1; i < s.size(); ++i) largest = std::max(largest, std::abs(s[i] - s[i - 1]));
  EXPECT_LE(std::abs(s.front() - s.back()), largest / 4);
}

}  // namespace
}  // namespace alefba
