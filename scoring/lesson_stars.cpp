/*
 * Shows a lesson's stars on its menu button from two stored keys, which it reads and never writes.
 * OnEnable asks Shown for the count and applies it to the row and the filled stars, so the button
 * catches up with the store each time it is enabled.
 */
#include "scoring/lesson_stars.h"

#include <algorithm>

#include "scoring/scoring_common.h"

namespace alefba {

void LessonStars::Declare(Declarer<LessonStars>& d) {
  d.Field("StarKey", &LessonStars::StarKey)
      .Field("GateKey", &LessonStars::GateKey)
      .Field("GateNumber", &LessonStars::GateNumber)
      .Field("row", &LessonStars::row)
      .Field("full", &LessonStars::full);
}
ALEFBA_COMPONENT(LessonStars, "LessonStars")

std::string LessonStars::CheckFields() const {
  if (std::string e = CheckStoredKey("StarKey", StarKey); !e.empty()) return e;
  // The last level opens nothing: no gate key.
  if (!GateKey.empty())
    if (std::string e = CheckStoredKey("GateKey", GateKey); !e.empty()) return e;
  if (!row.Get()) return "set \"row\" to the object that holds the lesson's stars";
  if (full.size() != 3) return "\"full\" lists the three filled star objects, first to third";
  for (auto& f : full)
    if (!f.Get()) return "\"full\" names an object the scene does not have";
  return "";
}

int LessonStars::Shown() const {
  int stars = std::clamp(Prefs().GetInt(StarKey), 0, 3);
  // A gate that holds exactly GateNumber marks a lesson finished with no stars: the row then shows
  // with none filled.
  bool finished = stars > 0 || (!GateKey.empty() && Prefs().GetInt(GateKey) == GateNumber);
  return finished ? stars : -1;
}

void LessonStars::OnEnable() {
  int shown = Shown();
  if (GameObject* r = row.Get()) r->SetActive(shown >= 0);
  // The cast keeps the comparison signed: against an unsigned index, -1 would turn into a huge
  // number and fill all the stars.
  for (size_t i = 0; i < full.size(); ++i)
    if (GameObject* f = full[i].Get()) f->SetActive(int(i) < shown);
}

}  // namespace alefba
