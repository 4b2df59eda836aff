// The intro's clip: plays it for the clip time the intro fetched (on listed systems, online),
// covers the screen with bubbles and opens "main".
#pragma once

#include <string>
#include <vector>

#include "engine/core/behaviour.h"
#include "engine/media/video_player.h"

namespace alefba {

class VideoController : public Behaviour {
 public:
  static void Declare(Declarer<VideoController>& d);
  ObjectRef videoplayer;  // carries the VideoPlayer of the clip
  ObjectRef Bksound;      // the intro's music, hidden while the clip plays
  ObjectRef hobabb;       // the bubbles that cover the screen before "main"
  float mytime = 0;       // the clip time in seconds, taken at start
  std::string sv;         // the operating-system description, taken at start
  // Texts of system descriptions on which our player is known to work.
  std::vector<std::string> systems{"API-23", "API-24", "API-25", "API-26", "API-27",
                                   "API-28", "API-29", "API-30", "Windows"};
  Ref<VideoPlayer> videofile;

  void Start() override;
  std::string CheckFields() const override;
  void Videostop();
  void showhobab();

 private:
  Routine LoadScene2();
  Routine LoadScene();
  bool ListedSystem() const;
};

}  // namespace alefba
