// A video player surface. It keeps the clip's time and draws a frame area; the decoder that
// fills it with real pictures plugs in behind Frame().
#pragma once

#include "engine/declare.h"

namespace alefba {

class VideoPlayer : public Component {
 public:
  static void Declare(Declarer<VideoPlayer>& d);
  std::string clip;  // file under content/, e.g. "video/intro.mp4"
  bool playOnAwake = false;
  bool looping = false;
  Color color{0, 0, 0, 1};
  Vec2 size{16, 9};  // world units when not under a canvas

  void Play();
  void Stop();
  void Pause() { paused_ = true; }
  bool IsPlaying() const { return playing_ && !paused_; }
  double Time() const { return time_; }

  void Start() override;
  void Update() override;
  bool Draws() const override { return true; }
  void Draw(RenderContext& ctx) override;

 private:
  bool playing_ = false, paused_ = false;
  double time_ = 0;
};

}  // namespace alefba
