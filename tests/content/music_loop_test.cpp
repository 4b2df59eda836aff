// The looping music made by scripts/make_sounds: no dip in loudness and no click where the loop
// starts again.
#include <gtest/gtest.h>
#include <vorbis/vorbisfile.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "tests/support/game_fixture.h"

namespace alefba {
namespace {

TEST(MusicLoop, EndsAsLoudAsItPlaysAndMeetsItsStartWithoutAJump) {
  auto file = test_support::GameFixture::GameContentDir() / "sounds/music.ogg";
  // Decoded as the mixer does, so the coding's own edges are part of what is judged.
  OggVorbis_File vf;
  ASSERT_EQ(ov_fopen(file.string().c_str(), &vf), 0) << file << ": run scripts/make_sounds";
  ASSERT_EQ(ov_info(&vf, -1)->channels, 1);
  long rate = ov_info(&vf, -1)->rate;
  std::vector<int16_t> s;
  char chunk[8192];
  int section = 0;
  for (long got; (got = ov_read(&vf, chunk, sizeof chunk, 0, 2, 1, &section)) > 0;) {
    size_t at = s.size();
    s.resize(at + size_t(got) / 2);
    std::memcpy(s.data() + at, chunk, size_t(got));
  }
  ov_clear(&vf);
  ASSERT_EQ(s.size(), size_t(rate) * 8) << "the loop is 8 s";

  auto rms = [&](size_t from, size_t count) {
    double sum = 0;
    for (size_t i = from; i < from + count; ++i) sum += double(s[i]) * s[i];
    return std::sqrt(sum / double(count));
  };
  size_t tenth = size_t(rate) / 10;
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
