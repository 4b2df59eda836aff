// The intro scene's controller: asks the media host for the clip time, then shows the video
// object at 5 s (online) or the level-loader object at 9.5 s (offline). A tap shows the
// level-loader object at once.
#pragma once

#include "engine/core/behaviour.h"

namespace alefba {

class introToMain : public Behaviour {
 public:
  static void Declare(Declarer<introToMain>& d);
  ObjectRef videoplayer;    // inactive until ShowVideo
  ObjectRef levelloader;    // inactive until showhobab or a tap
  std::string textFromWWW;  // the last clip-time answer
  // The clip time in seconds, one value for the whole process (the video reads it).
  static float newtime;

  void Start() override;
  void OnPointerDown() override;
  void ShowVideo();
  void showhobab();
  void gettext();
  void LoadScene();
  void LoadScene2();
  void LoadScene3();
  std::string CheckFields() const override;

 private:
  Routine GetTextFromWWW();
  Routine LoadMainAfter(double seconds);
};

}  // namespace alefba
