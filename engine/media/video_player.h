// Plays a video clip from content/ with its sound. The component's enabled flag is "the clip
// plays": enabling it (with playOnAwake) starts the clip from the beginning, disabling it or
// hiding its object stops the clip and its sound.
//
// Time is the engine's clock, so a headless run shows the same frame at the same game time as
// the game does. Pictures are decoded only when the player is drawn, up to the frame its time
// asks for; a run that never draws decodes none. Without a sound device the clip keeps time all
// the same.
#pragma once

#include <memory>
#include <vector>

#include "engine/scenes/declare.h"

struct Mix_Chunk;

namespace alefba {

class VideoDecoder;
class VideoTexture;

class VideoPlayer : public Component {
 public:
  static void Declare(Declarer<VideoPlayer>& d);
  VideoPlayer();
  ~VideoPlayer() override;

  std::string clip;  // file under content/, e.g. "video/intro.mp4"
  bool playOnAwake = false;
  bool looping = false;
  Color color{0, 0, 0, 1};  // behind the picture, and all that shows when there is none
  Vec2 size{16, 9};         // world units when not under a canvas; the picture fits inside
  float volume = 1;         // 0..1

  // From the start, or on from where Pause left it.
  void Play();
  void Stop();
  void Pause();
  // Playing and not paused; a clip without looping stops being played at its end, where its
  // last picture stays.
  bool IsPlaying() const;
  // Seconds into the clip.
  double Time() const;
  // The clip's length; 0 until the clip has been opened (on the first Play).
  double Duration() const;
  // Pictures decoded so far.
  int DecodedFrames() const;

  void OnEnable() override;
  void OnDisable() override { Stop(); }
  void OnDestroy() override { Stop(); }
  void Update() override;
  bool Draws() const override { return true; }
  void Draw(RenderContext& ctx) override;

 private:
  bool Open();
  void StartSound();
  void StopSound();
  Rect Area() const;

  std::unique_ptr<VideoDecoder> decoder_;
  std::unique_ptr<VideoTexture> texture_;
  std::string opened_;  // the clip last opened or tried
  bool tried_ = false;
  std::vector<uint8_t> pcm_;  // the sound track; the chunk plays from it
  Mix_Chunk* chunk_ = nullptr;
  int channel_ = -1;
  bool playing_ = false, paused_ = false;
  bool shows_ = false;    // played since the last Stop: frames are drawn
  double startedAt_ = 0;  // engine time at clip time 0
  double time_ = 0;       // clip time while paused or ended
  long passes_ = 0;       // looping: passes begun, so the sound starts again with each
};

}  // namespace alefba
