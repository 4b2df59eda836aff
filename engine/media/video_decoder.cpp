/*
 * Decodes a clip's pictures forward in time and, apart from them, its whole sound track into one
 * buffer. FFmpeg is reached through a table of function pointers, filled once by Av(); Open checks
 * that it is complete before an Impl is made, and the rest relies on that check. Impl keeps the
 * picture shown and the one after it, so Advance can tell when to stop. Going back in time means a
 * restart from the first picture. DecodeAudio opens the file a second time and shares just the
 * path with the picture side.
 */
#include "engine/media/video_decoder.h"

#include <SDL_audio.h>
#include <dlfcn.h>

#include <algorithm>
#include <cmath>
#include <string>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/imgutils.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

namespace {
// FFmpeg is opened when the first clip is, not at start: its libraries and what they pull in
// (some 150 shared objects) would otherwise be mapped and linked before the first frame.
#define ALEFBA_FFMPEG_FUNCTIONS(X)          \
  X(avutil, av_channel_layout_copy)         \
  X(avutil, av_channel_layout_default)      \
  X(avutil, av_channel_layout_uninit)       \
  X(avutil, av_frame_alloc)                 \
  X(avutil, av_frame_free)                  \
  X(avutil, av_frame_unref)                 \
  X(avutil, av_get_bytes_per_sample)        \
  X(avutil, av_strerror)                    \
  X(avcodec, av_packet_alloc)               \
  X(avcodec, av_packet_free)                \
  X(avcodec, av_packet_unref)               \
  X(avcodec, avcodec_alloc_context3)        \
  X(avcodec, avcodec_find_decoder)          \
  X(avcodec, avcodec_flush_buffers)         \
  X(avcodec, avcodec_free_context)          \
  X(avcodec, avcodec_get_name)              \
  X(avcodec, avcodec_open2)                 \
  X(avcodec, avcodec_parameters_to_context) \
  X(avcodec, avcodec_receive_frame)         \
  X(avcodec, avcodec_send_packet)           \
  X(avformat, av_find_best_stream)          \
  X(avformat, av_guess_frame_rate)          \
  X(avformat, av_read_frame)                \
  X(avformat, av_seek_frame)                \
  X(avformat, avformat_close_input)         \
  X(avformat, avformat_find_stream_info)    \
  X(avformat, avformat_open_input)          \
  X(swresample, swr_alloc_set_opts2)        \
  X(swresample, swr_convert)                \
  X(swresample, swr_free)                   \
  X(swresample, swr_get_out_samples)        \
  X(swresample, swr_init)                   \
  X(swscale, sws_freeContext)               \
  X(swscale, sws_getCachedContext)          \
  X(swscale, sws_getCoefficients)           \
  X(swscale, sws_scale)                     \
  X(swscale, sws_setColorspaceDetails)

// One pointer per entry of the list above, each named after its function and typed from FFmpeg's
// header. A function must be in the list before it can be called through Av(); av_q2d and av_inv_q
// are inline in the headers and need no entry.
struct FfmpegApi {
  bool ok = false;
  std::string error;
#define X(lib, name) decltype(&::name) name = nullptr;
  ALEFBA_FFMPEG_FUNCTIONS(X)
#undef X
};

FfmpegApi LoadFfmpeg() {
  FfmpegApi api;
  // Asks for the major version of the headers compiled against, since struct layouts may differ
  // between majors: avutil with major 59 gives "libavutil.so.59". Only the first failure is kept
  // as the error.
  auto open = [&](const char* base, int major) -> void* {
    std::string soname = std::string("lib") + base + ".so." + std::to_string(major);
    void* lib = dlopen(soname.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!lib && api.error.empty())
      api.error = "cannot open " + soname + " (install FFmpeg's libraries)";
    return lib;
  };
  void* avutil = open("avutil", LIBAVUTIL_VERSION_MAJOR);
  void* avcodec = open("avcodec", LIBAVCODEC_VERSION_MAJOR);
  void* avformat = open("avformat", LIBAVFORMAT_VERSION_MAJOR);
  void* swresample = open("swresample", LIBSWRESAMPLE_VERSION_MAJOR);
  void* swscale = open("swscale", LIBSWSCALE_VERSION_MAJOR);
  // dlsym below needs all five handles, so a missing library ends the load here. The handles are
  // not closed, because the pointers in the table need the libraries mapped.
  if (!api.error.empty()) return api;
#define X(lib, name)                                                 \
  api.name = reinterpret_cast<decltype(&::name)>(dlsym(lib, #name)); \
  if (!api.name && api.error.empty()) api.error = "FFmpeg has no " #name;
  ALEFBA_FFMPEG_FUNCTIONS(X)
#undef X
  api.ok = api.error.empty();
  return api;
}

// Loaded once, on first use, by whichever thread opens the first clip.
const FfmpegApi& Av() {
  // Initialising a static local is thread-safe: a second thread waits for the first. A failed load
  // is kept as well, so installing the libraries helps only after a restart of the program.
  static const FfmpegApi api = LoadFfmpeg();
  return api;
}
}  // namespace

namespace alefba {

namespace {
// A microsecond of slack in comparing times, so rounding does not hold a picture back: at
// 0.0799999999 s the picture stamped 0.08 is already due.
constexpr double kEps = 1e-6;

std::string AvError(int code) {
  char buf[AV_ERROR_MAX_STRING_SIZE] = {};
  Av().av_strerror(code, buf, sizeof buf);
  return buf;
}

// FFmpeg's closing functions take the address of a pointer and set it to null. Here that is the
// parameter's own copy, which is enough because unique_ptr lets go of its pointer itself. The
// deleters below work alike.
struct FormatCloser {
  void operator()(AVFormatContext* f) const { Av().avformat_close_input(&f); }
};
struct CodecCloser {
  void operator()(AVCodecContext* c) const { Av().avcodec_free_context(&c); }
};
struct FrameFreer {
  void operator()(AVFrame* f) const { Av().av_frame_free(&f); }
};
struct PacketFreer {
  void operator()(AVPacket* p) const { Av().av_packet_free(&p); }
};
struct SwrFreer {
  void operator()(SwrContext* s) const { Av().swr_free(&s); }
};
using FormatPtr = std::unique_ptr<AVFormatContext, FormatCloser>;
using CodecPtr = std::unique_ptr<AVCodecContext, CodecCloser>;
using FramePtr = std::unique_ptr<AVFrame, FrameFreer>;
using PacketPtr = std::unique_ptr<AVPacket, PacketFreer>;

// When avformat_open_input fails it frees what it allocated, so raw is handed to FormatPtr only
// after success. error may be null, as it is when Restart loads the file again.
FormatPtr OpenFormat(const std::filesystem::path& file, std::string* error) {
  AVFormatContext* raw = nullptr;
  int r = Av().avformat_open_input(&raw, file.string().c_str(), nullptr, nullptr);
  if (r < 0) {
    if (error) *error = AvError(r);
    return nullptr;
  }
  FormatPtr fmt(raw);
  // Reads ahead to fill in what the header leaves out, such as the frame rate. The packets read
  // are buffered and still come out of av_read_frame.
  r = Av().avformat_find_stream_info(fmt.get(), nullptr);
  if (r < 0) {
    if (error) *error = AvError(r);
    return nullptr;
  }
  return fmt;
}

CodecPtr OpenCodec(const AVStream* stream, std::string* error) {
  const AVCodec* codec = Av().avcodec_find_decoder(stream->codecpar->codec_id);
  if (!codec) {
    if (error)
      *error = std::string("no decoder for ") + Av().avcodec_get_name(stream->codecpar->codec_id);
    return nullptr;
  }
  CodecPtr ctx(Av().avcodec_alloc_context3(codec));
  // A failed allocation takes the same error path as a failed copy. The parameters must be in the
  // context before avcodec_open2, as they carry the setup data some codecs need.
  int r = ctx ? Av().avcodec_parameters_to_context(ctx.get(), stream->codecpar) : AVERROR(ENOMEM);
  if (r >= 0) {
    // Clips are small: one thread decodes a frame in a millisecond or two, and frame threads
    // would hold pictures back.
    ctx->thread_count = 1;
    ctx->pkt_timebase = stream->time_base;
    r = Av().avcodec_open2(ctx.get(), codec, nullptr);
  }
  if (r < 0) {
    if (error) *error = AvError(r);
    return nullptr;
  }
  return ctx;
}

// The SYS formats are in the machine's byte order, as FFmpeg's are; samples in the other order are
// refused. The formats chosen are packed, not planar, which is what makes the output one
// interleaved buffer. When it returns false, out is left unset.
bool SampleFormatOf(uint16_t sdl, AVSampleFormat& out) {
  switch (sdl) {
    case AUDIO_U8:
      out = AV_SAMPLE_FMT_U8;
      return true;
    case AUDIO_S16SYS:
      out = AV_SAMPLE_FMT_S16;
      return true;
    case AUDIO_S32SYS:
      out = AV_SAMPLE_FMT_S32;
      return true;
    case AUDIO_F32SYS:
      out = AV_SAMPLE_FMT_FLT;
      return true;
    default:
      return false;
  }
}
}  // namespace

// shown is the picture held and next the one decoded ahead of it; each counts only while its Valid
// flag is set. Times are in seconds from the start of the picture track, and -1 means none. The
// initialisers already call through Av(), so the table must have loaded.
struct VideoDecoder::Impl {
  std::filesystem::path file;
  FormatPtr fmt;
  CodecPtr codec;
  PacketPtr packet{Av().av_packet_alloc()};
  FramePtr shown{Av().av_frame_alloc()}, next{Av().av_frame_alloc()};
  // A plain pointer, because sws_getCachedContext takes the old context and may free it and return
  // another. The destructor frees the last one, and null is allowed there.
  SwsContext* sws = nullptr;
  int video = -1, audio = -1;
  double duration = 0, startSeconds = 0, timeBase = 0, frameStep = 0.04;
  bool shownValid = false, nextValid = false, shownIsFirst = false;
  double shownTime = -1, nextTime = -1, lastTime = -1;
  bool draining = false, ended = false;
  int decoded = 0;

  ~Impl() { Av().sws_freeContext(sws); }

  bool Load(std::string* error) {
    fmt = OpenFormat(file, error);
    if (!fmt) return false;
    video = Av().av_find_best_stream(fmt.get(), AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    if (video < 0) {
      if (error) *error = "it has no picture track";
      return false;
    }
    audio = Av().av_find_best_stream(fmt.get(), AVMEDIA_TYPE_AUDIO, -1, video, nullptr, 0);
    // FFmpeg returns various negative codes for no track; they all become -1.
    if (audio < 0) audio = -1;
    // This context reads pictures only; the sound track is read on its own in one go.
    for (unsigned i = 0; i < fmt->nb_streams; ++i)
      if (int(i) != video) fmt->streams[i]->discard = AVDISCARD_ALL;
    AVStream* vs = fmt->streams[video];
    codec = OpenCodec(vs, error);
    if (!codec) return false;
    timeBase = av_q2d(vs->time_base);
    // Stamps need not begin at zero, so the track's start is taken off later. With a time base of
    // 1/90000 and a start of 9000, startSeconds is 0.1, and a stamp of 12600 (0.14 s) becomes 0.04
    // s.
    startSeconds = vs->start_time != AV_NOPTS_VALUE ? vs->start_time * timeBase : 0;
    AVRational rate = Av().av_guess_frame_rate(fmt.get(), vs, nullptr);
    // The rate turned over: 25 pictures a second gives 0.04 s. It is used only where a picture's
    // own stamp is missing or goes back.
    if (rate.num > 0 && rate.den > 0) frameStep = av_q2d(av_inv_q(rate));
    // The container's length is in microseconds (AV_TIME_BASE), the track's own in its time base.
    // If a clip gives neither, duration stays 0, which stands for unknown.
    if (fmt->duration > 0)
      duration = double(fmt->duration) / AV_TIME_BASE;
    else if (vs->duration > 0)
      duration = vs->duration * timeBase;
    return true;
  }

  void Forget() {
    Av().av_frame_unref(shown.get());
    Av().av_frame_unref(next.get());
    shownValid = nextValid = shownIsFirst = false;
    // lastTime must go too, or TimeOf would take the first stamp after a restart for one that goes
    // back.
    shownTime = nextTime = lastTime = -1;
    draining = ended = false;
  }

  // Back to the first picture: a seek when the file allows it, else the file opened anew.
  void Restart() {
    Forget();
    int64_t target =
        fmt->streams[video]->start_time != AV_NOPTS_VALUE ? fmt->streams[video]->start_time : 0;
    if (Av().av_seek_frame(fmt.get(), video, target, AVSEEK_FLAG_BACKWARD) >= 0) {
      // The decoder still holds pictures from the old place, and once drained it accepts no
      // packets until it is flushed.
      Av().avcodec_flush_buffers(codec.get());
      return;
    }
    codec.reset();
    fmt.reset();
    // With ended set and no picture valid, later Advance calls return false and do not come back
    // here, so the missing fmt is not touched.
    if (!Load(nullptr)) ended = true;
  }

  // Asks the decoder for a picture first and feeds it a packet only when it wants more (EAGAIN).
  // That order means a packet is never offered to a decoder whose output is still full.
  bool DecodeOne(AVFrame* out) {
    if (!codec) return false;
    while (true) {
      int r = Av().avcodec_receive_frame(codec.get(), out);
      if (r == 0) {
        ++decoded;
        return true;
      }
      if (r != AVERROR(EAGAIN) || draining) return false;
      r = Av().av_read_frame(fmt.get(), packet.get());
      if (r < 0) {
        // A null packet marks the end of the input, and the decoder then hands out the pictures it
        // held back for reordering. A read error is treated as the end too.
        Av().avcodec_send_packet(codec.get(), nullptr);
        draining = true;
        continue;
      }
      // A damaged packet is skipped; the next key frame mends the picture.
      if (packet->stream_index == video) Av().avcodec_send_packet(codec.get(), packet.get());
      // Each packet read owns a reference, which must be dropped even when the packet belongs to
      // another track.
      Av().av_packet_unref(packet.get());
    }
  }

  double TimeOf(const AVFrame* f) {
    int64_t pts = f->best_effort_timestamp;
    double t = pts != AV_NOPTS_VALUE ? pts * timeBase - startSeconds : lastTime + frameStep;
    // For example, after 0.40 s a stamp of 0.20 s becomes 0.44 s at 25 pictures a second. Advance
    // relies on times that do not fall.
    if (lastTime >= 0 && t < lastTime) t = lastTime + frameStep;  // stamps that go back
    lastTime = t;
    return std::max(0.0, t);
  }

  // Takes pictures until the one ahead is later than t. With pictures at 0, 0.04 and 0.08 s, a
  // first call for 0.05 shows 0, then 0.04, and keeps 0.08 in next: three decoded, the middle one
  // held.
  bool Advance(double t) {
    // The first picture is shown even if its time is later than t. Starting over would only find
    // it again, so it is left out here; otherwise each call would decode anew.
    if (shownValid && !shownIsFirst && t + kEps < shownTime) Restart();
    bool changed = false;
    while (true) {
      if (!nextValid) {
        if (ended) break;
        if (!DecodeOne(next.get())) {
          ended = true;
          break;
        }
        nextValid = true;
        nextTime = TimeOf(next.get());
      }
      // Checked only once a picture is held, so the first one is taken whatever its time.
      if (shownValid && nextTime > t + kEps) break;
      shownIsFirst = !shownValid;
      // Only the pointers change places. The old picture lands in next, where its buffers are
      // released before the next decode.
      std::swap(shown, next);
      Av().av_frame_unref(next.get());
      shownValid = true;
      shownTime = nextTime;
      nextValid = false;
      changed = true;
    }
    return changed;
  }
};

VideoDecoder::VideoDecoder(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
// Defined here because unique_ptr needs the whole of Impl to delete it, and the header only
// declares it.
VideoDecoder::~VideoDecoder() = default;

std::unique_ptr<VideoDecoder> VideoDecoder::Open(const std::filesystem::path& file,
                                                 std::string* error) {
  std::error_code ec;
  if (!std::filesystem::is_regular_file(file, ec)) {
    if (error) *error = "no such file";
    return nullptr;
  }
  // Must come before Impl is made, whose members would otherwise call null pointers.
  if (!Av().ok) {
    if (error) *error = Av().error;
    return nullptr;
  }
  auto impl = std::make_unique<Impl>();
  impl->file = file;
  if (!impl->Load(error)) return nullptr;
  // The constructor is private, so make_unique cannot reach it.
  return std::unique_ptr<VideoDecoder>(new VideoDecoder(std::move(impl)));
}

double VideoDecoder::Duration() const { return impl_->duration; }
// The codec is gone when a restart could not open the file again; the size is then 0.
int VideoDecoder::Width() const { return impl_->codec ? impl_->codec->width : 0; }
int VideoDecoder::Height() const { return impl_->codec ? impl_->codec->height : 0; }
bool VideoDecoder::HasAudio() const { return impl_->audio >= 0; }
bool VideoDecoder::HasFrame() const { return impl_->shownValid; }
double VideoDecoder::FrameTime() const { return impl_->shownValid ? impl_->shownTime : -1; }
int VideoDecoder::DecodedFrames() const { return impl_->decoded; }
bool VideoDecoder::Advance(double seconds) { return impl_->Advance(seconds); }

float VideoDecoder::Aspect() const {
  int w = Width(), h = Height();
  if (w <= 0 || h <= 0) return 16.f / 9.f;
  AVRational sar = impl_->codec->sample_aspect_ratio;
  // An unknown pixel shape has a zero in it and counts as square. A 720x576 picture with 16:15
  // pixels is 768 wide as shown, so its aspect is 768 / 576 = 1.33.
  double pixel = sar.num > 0 && sar.den > 0 ? av_q2d(sar) : 1.0;
  return float(w * pixel / h);
}

bool VideoDecoder::ToRgba(uint8_t* pixels, int pitch) {
  Impl& d = *impl_;
  if (!d.shownValid) return false;
  const AVFrame* f = d.shown.get();
  int w = Width(), h = Height();
  // Reuses the context while sizes and format stay the same. The source size is the frame's own
  // and the target is Width() by Height(), which the caller's buffer must hold.
  d.sws = Av().sws_getCachedContext(d.sws, f->width, f->height, AVPixelFormat(f->format), w, h,
                                    AV_PIX_FMT_RGBA, SWS_BILINEAR, nullptr, nullptr, nullptr);
  if (!d.sws) return false;
  int space = f->colorspace == AVCOL_SPC_BT709 ? SWS_CS_ITU709 : SWS_CS_DEFAULT;
  int fullRange = f->color_range == AVCOL_RANGE_JPEG ? 1 : 0;
  // The output is full range (1). Brightness 0 and contrast and saturation of 1 << 16, which is
  // 1.0 in 16.16 fixed point, leave the picture as it is.
  Av().sws_setColorspaceDetails(d.sws, Av().sws_getCoefficients(space), fullRange,
                                Av().sws_getCoefficients(SWS_CS_DEFAULT), 1, 0, 1 << 16, 1 << 16);
  uint8_t* dst[4] = {pixels, nullptr, nullptr, nullptr};
  int stride[4] = {pitch, 0, 0, 0};
  return Av().sws_scale(d.sws, f->data, f->linesize, 0, f->height, dst, stride) > 0;
}

bool VideoDecoder::DecodeAudio(int rate, uint16_t sdlFormat, int channels,
                               std::vector<uint8_t>& out, std::string* error) const {
  out.clear();
  AVSampleFormat sampleFormat;
  if (!SampleFormatOf(sdlFormat, sampleFormat) || channels <= 0 || rate <= 0) {
    if (error) *error = "the sound device's format is not one the decoder writes";
    return false;
  }
  // Its own reader, so the picture reader's place in the file is left alone.
  FormatPtr fmt = OpenFormat(impl_->file, error);
  if (!fmt) return false;
  int stream = Av().av_find_best_stream(fmt.get(), AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
  if (stream < 0) {
    if (error) *error = "it has no sound track";
    return false;
  }
  for (unsigned i = 0; i < fmt->nb_streams; ++i)
    if (int(i) != stream) fmt->streams[i]->discard = AVDISCARD_ALL;
  CodecPtr codec = OpenCodec(fmt->streams[stream], error);
  if (!codec) return false;

  AVChannelLayout inLayout{}, outLayout{};
  // Some files give only a channel count without saying which speaker each one is. The usual
  // layout for that count is assumed then, and a count of 0 is taken as mono.
  if (codec->ch_layout.order == AV_CHANNEL_ORDER_UNSPEC || codec->ch_layout.nb_channels <= 0)
    Av().av_channel_layout_default(&inLayout, std::max(1, codec->ch_layout.nb_channels));
  else
    Av().av_channel_layout_copy(&inLayout, &codec->ch_layout);
  Av().av_channel_layout_default(&outLayout, channels);
  SwrContext* rawSwr = nullptr;
  int r = Av().swr_alloc_set_opts2(&rawSwr, &outLayout, sampleFormat, rate, &inLayout,
                                   codec->sample_fmt, codec->sample_rate, 0, nullptr);
  std::unique_ptr<SwrContext, SwrFreer> swr(rawSwr);
  // The resampler has its own copies of the layouts, so these can go before the result is checked.
  Av().av_channel_layout_uninit(&inLayout);
  Av().av_channel_layout_uninit(&outLayout);
  if (r < 0 || Av().swr_init(swr.get()) < 0) {
    if (error) *error = "its sound cannot be converted" + (r < 0 ? ": " + AvError(r) : "");
    return false;
  }
  const int frameBytes = Av().av_get_bytes_per_sample(sampleFormat) * channels;
  // room is an upper bound, so the buffer grows by it and is then cut to what was written. With
  // 4-byte frames, a room of 1100 and 1024 written, it grows by 4400 bytes and keeps 4096. A
  // failed conversion adds nothing.
  auto convert = [&](const uint8_t** in, int count) {
    int room = Av().swr_get_out_samples(swr.get(), count);
    if (room <= 0) return;
    size_t at = out.size();
    out.resize(at + size_t(room) * frameBytes);
    uint8_t* dst = out.data() + at;
    int got = Av().swr_convert(swr.get(), &dst, room, in, count);
    out.resize(at + size_t(std::max(0, got)) * frameBytes);
  };

  PacketPtr packet(Av().av_packet_alloc());
  FramePtr frame(Av().av_frame_alloc());
  bool draining = false;
  while (true) {
    r = Av().avcodec_receive_frame(codec.get(), frame.get());
    if (r == 0) {
      // extended_data rather than data, since planar sound with more than eight channels does not
      // fit in data.
      convert(const_cast<const uint8_t**>(frame->extended_data), frame->nb_samples);
      Av().av_frame_unref(frame.get());
      continue;
    }
    // The end of the drained track and a decoder error both stop here, and the samples converted
    // so far are kept.
    if (r != AVERROR(EAGAIN) || draining) break;
    if (Av().av_read_frame(fmt.get(), packet.get()) < 0) {
      Av().avcodec_send_packet(codec.get(), nullptr);
      draining = true;
      continue;
    }
    if (packet->stream_index == stream) Av().avcodec_send_packet(codec.get(), packet.get());
    Av().av_packet_unref(packet.get());
  }
  convert(nullptr, 0);  // what the resampler still holds
  if (out.empty()) {
    if (error) *error = "its sound track holds no samples";
    return false;
  }
  return true;
}

}  // namespace alefba
