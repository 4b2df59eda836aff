// A control inside an activity scene; its code says what a press does:
// 0 and 6 open SceneName with progress, 1 restarts the scene, 4 pauses, 5 and 7 show play.
#pragma once

#include "engine/core/behaviour.h"
#include "engine/ui/ui_controls.h"

namespace alefba {

class Animator;

class UIManager : public Behaviour {
 public:
  static void Declare(Declarer<UIManager>& d);
  int button = 0;
  std::string SceneName;
  ObjectRef pouse;
  ObjectRef playy;
  ObjectRef sound;            // carries the click or transition sound
  Ref<Animator> maindakheli;  // the activity's main animator
  ObjectRef loadingScreen;
  Ref<Slider> slider;
  ObjectRef AudioObject;  // "AudioThroughScene", found at start

  void Start() override;
  void OnPointerDown() override;
  void LoadScene();
  void LoadScene2();
  void ReloadScene();
  void afterload();

 private:
  Routine PlayThenLoad(std::string scene);
  Routine Reload();
  void Show(const ObjectRef& o, bool on, const char* field);
};

}  // namespace alefba
