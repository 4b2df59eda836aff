// Reads one clip file with FFmpeg: its length, its sound track as one buffer, and its pictures
// in time order. Pictures are decoded only when asked for, one step ahead of the time shown.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace alefba {

class VideoDecoder {
 public:
  // nullptr with *error set when the file is missing, not a media file, or has no picture track.
  static std::unique_ptr<VideoDecoder> Open(const std::filesystem::path& file, std::string* error);
  ~VideoDecoder();
  VideoDecoder(const VideoDecoder&) = delete;
  VideoDecoder& operator=(const VideoDecoder&) = delete;

  double Duration() const;  // seconds; the longer of the tracks
  int Width() const;
  int Height() const;
  float Aspect() const;  // shown width over height (non-square pixels included)
  bool HasAudio() const;

  // The whole sound track, interleaved, as `rate` Hz, `channels` channels of `sdlFormat`
  // samples (an SDL audio format such as AUDIO_S16SYS). False with *error when there is none
  // or it cannot be decoded.
  bool DecodeAudio(int rate, uint16_t sdlFormat, int channels, std::vector<uint8_t>& out,
                   std::string* error) const;

  // Moves to the picture shown at `seconds`: forward by decoding, backward by starting over.
  // True when the picture held changed. Past the end the last picture stays.
  bool Advance(double seconds);
  bool HasFrame() const;
  double FrameTime() const;  // seconds of the picture held; -1 when none
  // Writes the picture held as RGBA rows of Width() pixels, `pitch` bytes apart.
  bool ToRgba(uint8_t* pixels, int pitch);
  // Pictures decoded so far, counting those decoded again after starting over.
  int DecodedFrames() const;

 private:
  struct Impl;
  explicit VideoDecoder(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

}  // namespace alefba
