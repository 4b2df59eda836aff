#include "scoring/timer.h"

#include <cmath>

#include "scoring/scoring_common.h"
#include "scoring/sprite_text.h"

namespace alefba {

namespace {
constexpr double kRateDelay = 4.0;
constexpr float kGuideSeconds = 20;

void Show(const ObjectRef& o, bool on) {
  if (GameObject* g = o.Get()) g->SetActive(on);
}
}  // namespace

// Each limit belongs to the better rating: 55 s earns 3, 55.5 s earns 2, and 120.5 s earns 0.
int LevelStars(float seconds) {
  if (seconds <= 55) return 3;
  if (seconds <= 75) return 2;
  if (seconds <= 120) return 1;
  return 0;
}

void timer::Declare(Declarer<timer>& d) {
  d.Field("LockNmber", &timer::LockNmber)
      .Field("LockName", &timer::LockName)
      .Field("StarLevel", &timer::StarLevel)
      .Field("StarCounter", &timer::StarCounter)
      .Field("counter", &timer::counter)
      .Field("time", &timer::time)
      .Field("mytime", &timer::mytime)
      .Field("Titr", &timer::Titr)
      .Field("isGuide", &timer::isGuide)
      .Field("Onestar", &timer::Onestar)
      .Field("Twostar", &timer::Twostar)
      .Field("Threestar", &timer::Threestar)
      .Field("YouWin", &timer::YouWin)
      .Field("YouLose", &timer::YouLose)
      .Op("StopTimer", &timer::StopTimer)
      .Op("LevelFinished", &timer::LevelFinished)
      .Op("ShowResult", &timer::ShowResult)
      .Op("SetHighscore", &timer::SetHighscore)
      .Op("ClearHighscores", &timer::ClearHighscores)
      .Op("onestar", &timer::onestar)
      .Op("twostar", &timer::twostar)
      .Op("threestar", &timer::threestar);
}
ALEFBA_COMPONENT(timer, "timer")

std::string timer::CheckFields() const {
  if (std::string e = CheckStoredKey("StarCounter", StarCounter); !e.empty()) return e;
  if (std::string e = CheckStoredKey("StarLevel", StarLevel); !e.empty()) return e;
  // The last level opens nothing: it may leave the gate key empty.
  if (!LockName.empty())
    if (std::string e = CheckStoredKey("LockName", LockName); !e.empty()) return e;
  if (!LockName.empty() && LockNmber < 1)
    return "set \"LockNmber\" to the next level's number (1 or more), the value its gate opens on";
  // The finite test is needed because NaN would pass `time < 0`.
  if (!std::isfinite(time) || time < 0) return "\"time\" is seconds counted so far: 0 or more";
  if (Titr.Get() && !Titr.Get()->Get<SpriteText>())
    return "\"Titr\" names \"" + Titr.Get()->Path() +
           "\", which has no SpriteText; point it at the coin text";
  for (auto [name, ref] : {std::pair{"Onestar", &Onestar},
                           {"Twostar", &Twostar},
                           {"Threestar", &Threestar},
                           {"YouWin", &YouWin}})
    if (!ref->Get())
      return std::string("set \"") + name + "\" to the result panel's object of that name";
  return "";
}

void timer::Start() {
  counter = true;
  // NOTE: the time runs on a level already at 3 stars too: its replay is a real time, which the
  // best time may take (left at 0, it was stored as the level's time).
  keepsThreeStars_ = Prefs().GetInt(StarCounter) == 3;
  if (keepsThreeStars_) {
    Log("qabln 3 setare gerefte");
    Prefs().SetInt(StarCounter, 3);
    if (!LockName.empty()) Prefs().SetInt(LockName, LockNmber);
  }
  time = 0;
  elapsed_ = 0;
}

void timer::Update() {
  if (!counter) return;
  // Summed in a double so that small frame steps are not lost as the count grows.
  elapsed_ += engine().DeltaTime();
  time = static_cast<float>(elapsed_);
  if (VerboseOn()) LogVerbose("timer " + FormatSeconds(time));
}

void timer::StopTimer() {
  Log("timer stop");
  counter = false;
  // The time key keeps the best time: a slower play leaves it. A stored 0 or nonsense is no
  // time (0 is what a replay of a 3-star level used to store).
  float best = Prefs().GetFloat(StarLevel);
  if (!Prefs().HasKey(StarLevel) || !std::isfinite(best) || best <= 0 || time < best)
    Prefs().SetFloat(StarLevel, time);
  // Rated now, from this play: the keys must not wait for a delayed call that a scene change
  // would drop.
  rated_ = isGuide ? kGuideSeconds : time;
  stars_ = keepsThreeStars_ ? 3 : LevelStars(rated_);
  if (!LockName.empty()) Prefs().SetInt(LockName, LockNmber);
  if (stars_ > 0) Prefs().SetInt(StarCounter, stars_);
  // A finished level is progress worth a full sync; it happens once a lesson.
  Prefs().Save();
  Invoke("LevelFinished", kRateDelay);
}

void timer::LevelFinished() {
  mytime = rated_;
  Log("level rated " + std::to_string(stars_) + " stars for " + FormatSeconds(mytime) + " s");
}

void timer::ShowResult() {
  std::string coins = std::to_string(Prefs().GetInt(kCoinsKey));
  if (GameObject* t = Titr.Get())
    if (auto* text = t->Get<SpriteText>()) {
      // Both fields get the total because SpriteText chooses one by device language. It reads them
      // in its Start, so they must be set before that runs.
      text->MyText = coins;
      text->MytextArabic = coins;
    }
  // The delays all count from this call, so the stars appear at 3.0, 3.2 and 3.6 s, not one delay
  // after another.
  Invoke("onestar", 3.0);
  Invoke("twostar", 3.2);
  Invoke("threestar", 3.6);
  Show(YouWin, true);
  Show(YouLose, false);
}

void timer::SetHighscore() { Prefs().SetFloat(StarLevel, time); }
void timer::ClearHighscores() { Prefs().DeleteKey(StarLevel); }
void timer::onestar() { Show(Onestar, true); }
void timer::twostar() { Show(Twostar, true); }
void timer::threestar() { Show(Threestar, true); }

}  // namespace alefba
