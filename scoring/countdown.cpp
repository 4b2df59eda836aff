/*
 * Counts whole seconds by a repeated call and turns the stored count into stars. StartTimer begins
 * the ticks, StopTimer ends them and stores the count, and ResultGame rates the stored value, not
 * the running one. StopTimer shows no stars itself; ResultGame has to be called after it, or Start
 * does it when a count is already stored.
 */
#include "scoring/countdown.h"

#include "scoring/scoring_common.h"

namespace alefba {

int CountdownStars(int seconds) {
  if (seconds <= 11) return 3;
  if (seconds <= 20) return 2;
  return 1;
}

void Countdown::Declare(Declarer<Countdown>& d) {
  d.Field("time", &Countdown::time)
      .Field("OneStar", &Countdown::OneStar)
      .Field("TwoStar", &Countdown::TwoStar)
      .Field("ThreeStar", &Countdown::ThreeStar)
      .Op("StartTimer", &Countdown::StartTimer)
      .Op("IncrimentTime", &Countdown::IncrimentTime)
      .Op("StopTimer", &Countdown::StopTimer)
      .Op("SetHighscore", &Countdown::SetHighscore)
      .Op("ClearHighscores", &Countdown::ClearHighscores)
      .Op("ResultGame", &Countdown::ResultGame);
}
ALEFBA_COMPONENT(Countdown, "Countdown")

std::string Countdown::CheckFields() const { return CheckStarObjects(OneStar, TwoStar, ThreeStar); }

void Countdown::Start() {
  if (Prefs().HasKey(kHighscoreKey)) ResultGame();
}

void Countdown::StartTimer() {
  time = 0;
  // The name must match the Op in Declare. The first tick comes after a full second, so a stop at
  // 11.9 s has counted 11.
  InvokeRepeating("IncrimentTime", 1, 1);
}

void Countdown::IncrimentTime() { ++time; }

void Countdown::StopTimer() {
  CancelInvoke();
  Prefs().SetInt(kHighscoreKey, time);
}

void Countdown::SetHighscore() { Prefs().SetInt(kHighscoreKey, time); }
void Countdown::ClearHighscores() { Prefs().DeleteKey(kHighscoreKey); }

void Countdown::ResultGame() {
  int stars = CountdownStars(Prefs().GetInt(kHighscoreKey));
  ShowStars(stars, OneStar, TwoStar, ThreeStar, /*hideOthers=*/false);
}

}  // namespace alefba
