/*
 * Times the way from the clip to the scene "main" with delayed calls and two routines. Start takes
 * the system description and the clip time once, then starts LoadScene2, which waits out that
 * time. With a network and a listed system it turns the player on and hides the music; otherwise
 * Videostop is set for 4 seconds. Videostop shows the bubbles and loads "main" 1.8 seconds later
 * through LoadScene.
 */
#include "shell/video_controller.h"

#include <algorithm>
#include <charconv>

#include "platform/device.h"
#include "shell/intro_to_main.h"

namespace alefba {

void VideoController::Declare(Declarer<VideoController>& d) {
  d.Field("videoplayer", &VideoController::videoplayer)
      .Field("Bksound", &VideoController::Bksound)
      .Field("hobabb", &VideoController::hobabb)
      .Required()
      .Doc("the bubbles shown before \"main\" opens")
      .Field("systems", &VideoController::systems)
      .Op("Videostop", &VideoController::Videostop)
      .Op("showhobab", &VideoController::showhobab);
}
ALEFBA_COMPONENT(VideoController, "VideoController")

std::string VideoController::CheckFields() const {
  if (!videoplayer || !videoplayer->Get<VideoPlayer>())
    return "set \"videoplayer\" to an object with a VideoPlayer (the clip)";
  return "";
}

namespace {
// Without a precision, to_chars writes the shortest text that reads back as the same float, so
// 12.5 gives "12.5". It adds no terminator, hence the end taken from r.ptr.
std::string ShortNumber(float v) {
  char buf[32];
  auto r = std::to_chars(buf, buf + sizeof buf, v);
  return std::string(buf, r.ptr);
}
}  // namespace

// Searches sv for each listed text, so Start must fill sv first. Empty entries are skipped because
// an empty text is found in every string.
bool VideoController::ListedSystem() const {
  return std::any_of(systems.begin(), systems.end(), [&](const std::string& s) {
    return !s.empty() && sv.find(s) != std::string::npos;
  });
}

void VideoController::Start() {
  DeviceFacts* device = engine().GetServices().device;
  sv = device ? device->OperatingSystem() : "";
  mytime = introToMain::newtime;
  videofile = videoplayer->Get<VideoPlayer>();
  StartRoutine(LoadScene2());
  if (device && device->NetworkReachability() != Reachability::None) {
    if (ListedSystem()) {
      videofile->SetEnabled(true);
      Log("clip time is  " + ShortNumber(mytime));
      if (Bksound) Bksound->SetActive(false);
      Invoke("Videostop", mytime);
      return;
    }
    Log("your SDK verion is " + sv + " so you cant see the movie");
  }
  Invoke("Videostop", 4);
}

Routine VideoController::LoadScene2() {
  // The bubbles come 1.8 seconds before the end: a 10 second clip gives 8.2, and one shorter than
  // 1.8 gives 0 rather than a negative delay.
  Invoke("showhobab", std::max(0.0, double(mytime) - 1.8));
  co_await WaitSeconds(mytime);
  engine().LoadScene("main");
}

void VideoController::showhobab() {
  if (videofile) videofile->SetEnabled(false);
  hobabb->SetActive(true);
}

void VideoController::Videostop() { StartRoutine(LoadScene()); }

Routine VideoController::LoadScene() {
  hobabb->SetActive(true);
  co_await WaitSeconds(1.8);
  engine().LoadScene("main");
}

}  // namespace alefba
