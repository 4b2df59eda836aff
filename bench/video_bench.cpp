// What one new video picture costs at draw time: decoding a 640x360 frame and writing it into
// a streaming texture. A frame of the game at 60 a second has 16 ms for everything.
#include <SDL.h>
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "engine/media/video_decoder.h"
#include "engine/render/render.h"
#include "engine/scenes/assets.h"

namespace alefba {
namespace {

// A 4 s clip of moving test pictures, made once with the ffmpeg command.
std::filesystem::path BenchClip(std::string* error) {
  static std::filesystem::path file;
  static std::string why;
  if (file.empty() && why.empty()) {
    std::string tmpl =
        (std::filesystem::temp_directory_path() / "alefba-video-bench-XXXXXX").string();
    std::filesystem::path dir = mkdtemp(tmpl.data());
    std::filesystem::path f = dir / "clip.mp4";
    std::string command =
        "ffmpeg -nostdin -v error -y -f lavfi -i testsrc2=size=640x360:rate=25:duration=4 "
        "-c:v libx264 -pix_fmt yuv420p '" +
        f.string() +
        "' 2>/dev/null || "
        "ffmpeg -nostdin -v error -y -f lavfi -i testsrc2=size=640x360:rate=25:duration=4 "
        "-c:v mpeg4 -pix_fmt yuv420p '" +
        f.string() + "'";
    if (std::system(command.c_str()) == 0)
      file = f;
    else
      why = "the ffmpeg command could not make a clip";
  }
  if (error) *error = why;
  return file;
}

void BM_VideoFrameDecodeAndUpload(benchmark::State& state) {
  std::string error;
  std::filesystem::path clip = BenchClip(&error);
  if (clip.empty()) return state.SkipWithError(error.c_str());
  auto decoder = VideoDecoder::Open(clip, &error);
  if (!decoder) return state.SkipWithError(error.c_str());
  SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, 640, 360, 32, SDL_PIXELFORMAT_RGBA32);
  SDL_Renderer* sdl = SDL_CreateSoftwareRenderer(surface);
  auto texture = std::make_unique<VideoTexture>();  // goes before its renderer
  const double step = 1.0 / 25;
  double t = 0;
  for (auto _ : state) {
    t += step;
    if (t > decoder->Duration() - step) {
      // Starting over is a seek, not counted.
      state.PauseTiming();
      t = 0;
      decoder->Advance(0);
      state.ResumeTiming();
    }
    decoder->Advance(t);
    texture->Upload(sdl, decoder->Width(), decoder->Height(),
                    [&](uint8_t* pixels, int pitch) { decoder->ToRgba(pixels, pitch); });
  }
  texture.reset();
  ReleaseRendererTextures(sdl);
  SDL_DestroyRenderer(sdl);
  SDL_FreeSurface(surface);
}
BENCHMARK(BM_VideoFrameDecodeAndUpload)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace alefba
