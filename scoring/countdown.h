// A whole-second counter: counts up once a second from StartTimer, stores the seconds in
// "Highscore" (int) at the stop, and shows stars for the stored seconds: 3 up to 11 s, 2 from
// 12 to 20 s, 1 above 20 s. Star objects are only ever shown here, never hidden.
#pragma once

#include "engine/core/behaviour.h"

namespace alefba {

// Stars for a count of whole seconds: 3 up to 11, 2 from 12 to 20, 1 above 20.
// NOTE: 12 and 20 fall between the bands as first written; both take the two-star band, so a
// band's edges read as "at most 11" and "above 20" say.
int CountdownStars(int seconds);

class Countdown : public Behaviour {
 public:
  static void Declare(Declarer<Countdown>& d);
  int time = 0;  // whole seconds counted
  ObjectRef OneStar, TwoStar, ThreeStar;

  void Start() override;
  std::string CheckFields() const override;

  void StartTimer();
  void IncrimentTime();
  void StopTimer();
  void SetHighscore();
  void ClearHighscores();
  void ResultGame();
};

}  // namespace alefba
