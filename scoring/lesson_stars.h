// The stars of a lesson on its menu button: once the lesson is finished (its stars are stored,
// or it has opened the next level) the row shows, with as many of its three stars filled as the
// level's star key holds (0 to 3).
#pragma once

#include <vector>

#include "engine/core/behaviour.h"

namespace alefba {

class LessonStars : public Behaviour {
 public:
  static void Declare(Declarer<LessonStars>& d);
  std::string StarKey;          // the level's star key ("c7")
  std::string GateKey;          // the next level's opening key ("g8"); none for the last level
  int GateNumber = 0;           // the value the level writes to it
  ObjectRef row;                // shown once the lesson is finished
  std::vector<ObjectRef> full;  // the three filled stars, first to third

  void OnEnable() override;
  std::string CheckFields() const override;

  // Stars to show: -1 while the lesson is not finished, else 0 to 3.
  int Shown() const;
};

}  // namespace alefba
