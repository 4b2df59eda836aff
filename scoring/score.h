// A counter that takes stars away: from the scene's start one star goes at 10, 20 and 30 s
// (ThreeStar, then TwoStar, then OneStar) until StopTimer; "Highscore" (float) holds how many
// were taken, and ResultGame shows the stars left for that stored count.
#pragma once

#include "engine/core/behaviour.h"

namespace alefba {

class score : public Behaviour {
 public:
  static void Declare(Declarer<score>& d);
  float time = 0;  // seconds since the scene started (or since StartTimer)
  ObjectRef OneStar, TwoStar, ThreeStar;
  bool star1 = false;  // the first star has been taken away
  bool star2 = false;
  bool star3 = false;
  bool counter = true;  // stars are still being taken away

  void Start() override;
  void Update() override;
  std::string CheckFields() const override;

  void StartTimer();
  void StopTimer();
  void SetHighscore();
  void ClearHighscores();
  void ResultGame();

 private:
  double elapsed_ = 0;
};

}  // namespace alefba
