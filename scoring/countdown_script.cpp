#include "scoring/countdown_script.h"

#include <algorithm>
#include <cmath>

#include "scoring/scoring_common.h"

namespace alefba {

int CountdownScriptStars(float secondsLeft) {
  if (secondsLeft >= 12) return 3;
  if (secondsLeft >= 7) return 2;
  return 1;
}

void CountdownScript::Declare(Declarer<CountdownScript>& d) {
  d.Field("mainTimer", &CountdownScript::mainTimer)
      .Field("OneStar", &CountdownScript::OneStar)
      .Field("TwoStar", &CountdownScript::TwoStar)
      .Field("ThreeStar", &CountdownScript::ThreeStar)
      .Field("timer", &CountdownScript::timer)
      .Field("shomarande", &CountdownScript::shomarande)
      .Field("Result", &CountdownScript::Result)
      .Field("canCount", &CountdownScript::canCount)
      .Op("starttimer", &CountdownScript::starttimer)
      .Op("stoptimer", &CountdownScript::stoptimer)
      .Op("ResultGame", &CountdownScript::ResultGame);
}
ALEFBA_COMPONENT(CountdownScript, "CountdownScript")

std::string CountdownScript::CheckFields() const {
  if (mainTimer < 1 || mainTimer > 3600)
    return "\"mainTimer\" is the seconds to count down from: 1 to 3600";
  return CheckStarObjects(OneStar, TwoStar, ThreeStar);
}

void CountdownScript::Start() {
  timer = static_cast<float>(mainTimer);
  float stored = Prefs().GetFloat(kHealthKey);
  // A hand-edited store may hold anything; the rating only needs a number.
  Result = std::isfinite(stored) ? stored : 0;
  ResultGame();
}

void CountdownScript::Store(float secondsLeft) {
  Prefs().SetFloat(kHealthKey, secondsLeft);
  unsaved_ = true;
}

void CountdownScript::Update() {
  if (timer > 0 && canCount) {
    if (VerboseOn()) LogVerbose("dare mishmore");
    timer -= static_cast<float>(engine().DeltaTime());
    shomarande = timer;
    Store(timer);
  } else if (timer <= 0) {
    canCount = false;
    // Run out: "Health" reads 0 from now on; it is written again only if something changed it,
    // and synced once rather than every frame.
    if (!Prefs().HasKey(kHealthKey) || Prefs().GetFloat(kHealthKey) != 0.0f) Store(0);
    if (!ranOut_ || unsaved_) {
      ranOut_ = true;
      Prefs().Save();
      unsaved_ = false;
    }
  }
}

void CountdownScript::OnDestroy() {
  if (unsaved_) Prefs().Save();
}

void CountdownScript::starttimer() { canCount = true; }

void CountdownScript::stoptimer() {
  canCount = false;
  // The play just paused is what the stars are for, not the one before it.
  Result = std::max(timer, 0.0f);
  if (unsaved_) {
    Prefs().Save();
    unsaved_ = false;
  }
  Invoke("ResultGame", 1);
}

void CountdownScript::ResultGame() {
  int stars = CountdownScriptStars(Result);
  ShowStars(stars, OneStar, TwoStar, ThreeStar, /*hideOthers=*/true);
  Log("get " + std::to_string(stars) + " star");
}

}  // namespace alefba
