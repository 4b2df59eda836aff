// A countdown from `mainTimer` seconds, run by starttimer and paused by stoptimer, which shows
// the stars 1 s later: 3 with at least 12 s left, 2 with at least 7 s, else 1. The seconds left
// are kept in "Health" every frame while it runs (0 once it has run out).
//
// NOTE: "Health" is written every frame and committed with the frame, which already survives a
// killed process; the full sync (Save) comes when the countdown pauses, runs out or its scene
// ends, not every frame, so a running frame stays cheap.
#pragma once

#include "engine/core/behaviour.h"

namespace alefba {

// Stars for the seconds left: 3 from 12 s, 2 from 7 s, else 1.
int CountdownScriptStars(float secondsLeft);

class CountdownScript : public Behaviour {
 public:
  static void Declare(Declarer<CountdownScript>& d);
  int mainTimer = 20;  // seconds to count down from
  ObjectRef OneStar, TwoStar, ThreeStar;
  float timer = 0;        // seconds left
  float shomarande = 0;   // the seconds left, for the scene to show
  float Result = 0;       // the seconds left that ResultGame rates
  bool canCount = false;  // the countdown runs

  void Start() override;
  void Update() override;
  void OnDestroy() override;
  std::string CheckFields() const override;

  void starttimer();
  void stoptimer();
  void ResultGame();

 private:
  void Store(float secondsLeft);
  bool unsaved_ = false;  // "Health" changed since the last full sync
  bool ranOut_ = false;
};

}  // namespace alefba
