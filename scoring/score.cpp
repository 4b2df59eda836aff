/*
 * Runs a clock that removes stars at fixed times and records how many are gone. Update does the
 * removing and stores the count at each step; ResultGame rebuilds the picture from that count, at
 * Start when one is stored and again at StopTimer. The clock is summed in a double and copied to
 * the float `time`, so small frame steps are not lost to rounding.
 */
#include "scoring/score.h"

#include "scoring/scoring_common.h"

namespace alefba {

namespace {
void Show(const ObjectRef& o, bool on) {
  if (GameObject* g = o.Get()) g->SetActive(on);
}
}  // namespace

void score::Declare(Declarer<score>& d) {
  d.Field("time", &score::time)
      .Field("OneStar", &score::OneStar)
      .Field("TwoStar", &score::TwoStar)
      .Field("ThreeStar", &score::ThreeStar)
      .Field("star1", &score::star1)
      .Field("star2", &score::star2)
      .Field("star3", &score::star3)
      .Field("counter", &score::counter)
      .Op("StartTimer", &score::StartTimer)
      .Op("StopTimer", &score::StopTimer)
      .Op("SetHighscore", &score::SetHighscore)
      .Op("ClearHighscores", &score::ClearHighscores)
      .Op("ResultGame", &score::ResultGame);
}
ALEFBA_COMPONENT(score, "score")

std::string score::CheckFields() const { return CheckStarObjects(OneStar, TwoStar, ThreeStar); }

void score::Start() {
  elapsed_ = time;
  if (Prefs().HasKey(kHighscoreKey)) ResultGame();
}

void score::Update() {
  elapsed_ += engine().DeltaTime();
  time = static_cast<float>(elapsed_);
  // The clock has already advanced here, so `time` keeps growing after the counter stops.
  if (!counter) return;
  // One step runs per frame, and the flags let a late frame catch up: at 35 s with nothing taken
  // yet, three updates in a row take ThreeStar, TwoStar and OneStar.
  if (time >= 10 && !star1) {
    Show(ThreeStar, false);
    star1 = true;
    Prefs().SetFloat(kHighscoreKey, 1.0f);
  } else if (time >= 20 && !star2) {
    Show(TwoStar, false);
    star2 = true;
    Prefs().SetFloat(kHighscoreKey, 2.0f);
  } else if (time >= 30 && !star3) {
    Show(OneStar, false);
    counter = false;
    Prefs().SetFloat(kHighscoreKey, 3.0f);
  }
}

void score::StartTimer() {
  time = 0;
  elapsed_ = 0;
  Log("start timer");
}

void score::StopTimer() {
  counter = false;
  ResultGame();
}

void score::SetHighscore() { Prefs().SetFloat(kHighscoreKey, time); }
void score::ClearHighscores() { Prefs().DeleteKey(kHighscoreKey); }

void score::ResultGame() {
  float h = Prefs().GetFloat(kHighscoreKey);
  // Exact comparison works because Update stores exactly 1, 2 or 3. Any other value shows all
  // three stars.
  if (h == 1.0f) {
    Show(ThreeStar, false);
  } else if (h == 2.0f) {
    Show(TwoStar, false);
    Show(ThreeStar, false);
  } else if (h == 3.0f) {
    for (const ObjectRef* s : {&OneStar, &TwoStar, &ThreeStar}) Show(*s, false);
  } else {
    for (const ObjectRef* s : {&OneStar, &TwoStar, &ThreeStar}) Show(*s, true);
  }
}

}  // namespace alefba
