/*
 * Keeps a playback clock and paints one flat-coloured rectangle where the picture belongs; Play,
 * Stop and Pause set the flags that decide whether Update moves the clock.
 */
#include "engine/video_player.h"

#include "engine/engine.h"
#include "engine/render.h"

namespace alefba {

void VideoPlayer::Declare(Declarer<VideoPlayer>& d) {
  d.Field("clip", &VideoPlayer::clip)
      .Field("playOnAwake", &VideoPlayer::playOnAwake)
      .Field("looping", &VideoPlayer::looping)
      .Field("color", &VideoPlayer::color)
      .Field("size", &VideoPlayer::size)
      .Op("Play", &VideoPlayer::Play)
      .Op("Stop", &VideoPlayer::Stop)
      .Op("Pause", &VideoPlayer::Pause);
}
ALEFBA_COMPONENT(VideoPlayer, "VideoPlayer")

void VideoPlayer::Start() {
  if (playOnAwake) Play();
}

void VideoPlayer::Play() {
  // Play after Pause resumes, because Pause leaves playing_ set and time_ is then kept.
  if (!playing_) time_ = 0;
  playing_ = true;
  paused_ = false;
}

void VideoPlayer::Stop() {
  playing_ = paused_ = false;
  time_ = 0;
}

void VideoPlayer::Update() {
  if (IsPlaying()) time_ += engine().DeltaTime();
}

void VideoPlayer::Draw(RenderContext& ctx) {
  const GameObject* o = gameObject();
  // Outside a canvas the rectangle is centred on the object: a size of 16 by 9 starts at (-8,
  // -4.5).
  Rect r = (o->rect.used || o->InCanvas()) ? o->LocalRect() : Rect{-size.x / 2, -size.y / 2, size.x, size.y};
  ctx.renderer.DrawImage(ctx.ObjectToScreen(*o), r, nullptr, color);
}

}  // namespace alefba
