// Small controls that change scene without a progress bar: `loading` and `loadscene` wait
// 1.5 s first, `golayout` goes at once.
#pragma once

#include "engine/core/behaviour.h"

namespace alefba {

class loading : public Behaviour {
 public:
  static void Declare(Declarer<loading>& d);
  void go2LevelAsync(const std::string& lName);
};

class loadscene : public Behaviour {
 public:
  static void Declare(Declarer<loadscene>& d);
  void go2LevelAsync(const std::string& lName);
  void Update() override { gameObject()->SetActive(true); }
};

class golayout : public Behaviour {
 public:
  static void Declare(Declarer<golayout>& d);
  void go2LevelAsync(const std::string& lName);
  void Update() override { gameObject()->SetActive(true); }
};

// Waits `seconds`, then a plain load of `scene`.
Routine LoadAfter(Engine& engine, double seconds, std::string scene);

}  // namespace alefba
