// The level timer of the numbered lessons: counts the seconds from the lesson's start, rates the
// play with stars when the activity stops it, records the level's stars, time and the next
// level's opening key, and shows the result panel with the coin total and three stars.
//
// The rating is this play's; the time key keeps the fastest play. A level once at 3 stars keeps
// them.
// NOTE: the rating and its keys are written at the stop, when their values are known; only the
// rated time (`mytime`) waits the 4 s. A child who leaves the lesson during those seconds keeps
// the stars and the opened gate.
#pragma once

#include "engine/core/behaviour.h"

namespace alefba {

// Stars for a finished play of `seconds`: 3 up to 55 s, 2 up to 75 s, 1 up to 120 s, 0 beyond
// (0: the level's stars are left as they were).
int LevelStars(float seconds);

class timer : public Behaviour {
 public:
  static void Declare(Declarer<timer>& d);
  int LockNmber = 0;        // written to the gate key when the level is finished
  std::string LockName;     // gate key: the next level's opening key ("g8"); empty: opens nothing
  std::string StarLevel;    // time key ("t7"), seconds of the fastest finished play (float)
  std::string StarCounter;  // star key ("c7"), stars 1-3 (int) read by the star map
  bool counter = true;      // the time is running
  float time = 0;           // seconds counted since the level started
  float mytime = 0;         // seconds the last rating used
  ObjectRef Titr;           // the result panel's coin text (a SpriteText)
  bool isGuide = false;     // a guided level: always rated as 20 s
  ObjectRef Onestar, Twostar, Threestar;
  ObjectRef YouWin, YouLose;

  void Start() override;
  void Update() override;
  std::string CheckFields() const override;

  void StopTimer();
  void LevelFinished();
  void ShowResult();
  void SetHighscore();
  void ClearHighscores();
  void onestar();
  void twostar();
  void threestar();

  // The stars the last stop gave (0 before any stop, or for a play over 120 s).
  int LastStars() const { return stars_; }

 private:
  double elapsed_ = 0;  // counted in double so 3300 frames of 1/60 s read 55.0 exactly
  float rated_ = 0;     // the time rated at the stop, shown by LevelFinished
  int stars_ = 0;
  bool keepsThreeStars_ = false;  // the level had 3 stars when the lesson started: it keeps them
};

}  // namespace alefba
