// A "press space to go on" loader: on release of the space key it shows a pulsing wait text,
// and three seconds later loads its scene in the background.
#pragma once

#include "engine/core/behaviour.h"
#include "engine/text/text.h"

namespace alefba {

class SceneLoader : public Behaviour {
 public:
  static void Declare(Declarer<SceneLoader>& d);
  std::string scene;
  Ref<Text> loadingText;
  bool loadScene = false;  // never goes back to false; the scene switch ends it
  // Persian for "please wait a few moments", stored pre-shaped in visual order.
  std::string waitText = "... ﺪﯿﻧﺎﻤﺑ ﺮﻈﺘﻨﻣ ﻪﻈﺤﻟ ﺪﻨﭼ ًﺎﻔﻄﻟ";

  void Update() override;

 private:
  Routine LoadNewScene();
};

// Rises from 0 to `length` and falls back, over and over.
float PingPong(double t, float length);

}  // namespace alefba
