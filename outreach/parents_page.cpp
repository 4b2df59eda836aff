/*
 * Fills the parents' page once at start: it joins the lesson list in curriculum.json with the
 * stars and times stored in the preferences, then draws two rows of bars and a summary line. The
 * switches keep no state of their own. Each press writes a preference and then redraws the labels
 * from what is stored, so the labels and the stored keys cannot drift apart. Reading must succeed
 * before drawing, since the charts use the lesson list it leaves behind.
 */
#include "outreach/parents_page.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <nlohmann/json.hpp>

#include "engine/render/sprite.h"
#include "outreach/parents_settings.h"

namespace alefba {

void ParentsPage::Declare(Declarer<ParentsPage>& d) {
  d.Field("starChart", &ParentsPage::starChart)
      .Field("timeChart", &ParentsPage::timeChart)
      .Field("bar", &ParentsPage::bar)
      .Field("summary", &ParentsPage::summary)
      .Field("remindersLabel", &ParentsPage::remindersLabel)
      .Field("analyticsLabel", &ParentsPage::analyticsLabel)
      .Field("tracingLabel", &ParentsPage::tracingLabel)
      .Field("defaultTracingOffset", &ParentsPage::defaultTracingOffset)
      .Op("ToggleReminders", &ParentsPage::ToggleReminders)
      .Op("ToggleAnalytics", &ParentsPage::ToggleAnalytics)
      .Op("StricterTracing", &ParentsPage::StricterTracing)
      .Op("EasierTracing", &ParentsPage::EasierTracing);
}
ALEFBA_COMPONENT(ParentsPage, "ParentsPage")

namespace {
// Works on the decimal text of the number, so 305 becomes "۳۰۵"; a minus sign passes through
// unchanged.
std::string Persian(long long n) {
  static const char* const kDigits[10] = {"۰", "۱", "۲", "۳", "۴", "۵", "۶", "۷", "۸", "۹"};
  std::string out;
  for (char c : std::to_string(n))
    out += (c >= '0' && c <= '9') ? kDigits[c - '0'] : std::string(1, c);
  return out;
}
// A stored number as written by either kind of key; anything not finite counts as nothing.
double StoredNumber(const PreferenceStore& prefs, const std::string& key) {
  if (key.empty() || !prefs.HasKey(key)) return 0;
  double v = prefs.GetFloat(key);
  // A float read of 0 is followed by an integer read, so a count written with SetInt is still
  // found.
  if (v == 0) v = prefs.GetInt(key);
  return std::isfinite(v) ? v : 0;
}
}  // namespace

// Returns the first problem found, or an empty text when there is none. The drawing code uses
// these references without testing them again.
std::string ParentsPage::CheckFields() const {
  if (!starChart || !timeChart)
    return "set \"starChart\" and \"timeChart\" to the rects the bars fill";
  if (bar.empty()) return "set \"bar\" to the template of one bar";
  if (!summary || !remindersLabel || !analyticsLabel || !tracingLabel)
    return "set \"summary\", \"remindersLabel\", \"analyticsLabel\" and \"tracingLabel\" to Texts";
  // The finite test is needed because NaN compares false with both bounds and would pass the range
  // test.
  if (!std::isfinite(defaultTracingOffset) || defaultTracingOffset < kTracingOffsetMin ||
      defaultTracingOffset > kTracingOffsetMax)
    return "\"defaultTracingOffset\" lies between 0.6 and 0.95";
  return "";
}

void ParentsPage::Start() {
  // The settings labels are shown even when the lesson file cannot be read; only the charts are
  // skipped.
  if (ReadLessons()) DrawCharts();
  ShowSettings();
}

bool ParentsPage::ReadLessons() {
  auto file = engine().Options().contentDir / "curriculum.json";
  std::ifstream in(file);
  // With exceptions off, broken JSON or a file that cannot be opened gives a discarded value,
  // which the check below turns into a logged error.
  nlohmann::json doc = nlohmann::json::parse(in, nullptr, false);
  auto fail = [&](const std::string& why) {
    LogError("ParentsPage: " + file.string() + ": " + why);
    return false;
  };
  if (doc.is_discarded() || !doc.is_object() || !doc.contains("levels") ||
      !doc["levels"].is_array())
    return fail("expects {\"levels\": [...]}; fix the file's JSON");
  if (doc["levels"].size() > 200) return fail("more than 200 levels");
  // The list is filled level by level and a bad level ends the reading, so it is complete only
  // when this method returns true.
  lessons.clear();
  for (const auto& l : doc["levels"]) {
    if (!l.is_object() || !l.contains("number") || !l["number"].is_number_integer() ||
        !l.contains("star_key") || !l["star_key"].is_string() || !l.contains("time_key") ||
        !l["time_key"].is_string())
      return fail("level " + std::to_string(lessons.size() + 1) +
                  ": needs \"number\" (whole number), \"star_key\" and \"time_key\" (texts)");
    Lesson lesson;
    lesson.number = l["number"].get<int>();
    if (l.contains("letter") && l["letter"].is_string())
      lesson.letter = l["letter"].get<std::string>();
    // The clamp matters beyond display: the star count later indexes a table of four colours. A
    // stored 5 becomes 3, -1 becomes 0, and 2.7 is cut to 2.
    lesson.stars =
        int(std::clamp(StoredNumber(Prefs(), l["star_key"].get<std::string>()), 0.0, 3.0));
    // A day is more than any lesson takes: a larger value is a mistake, not a time.
    double t = StoredNumber(Prefs(), l["time_key"].get<std::string>());
    // A stored 90 stays 90 seconds, while -5 or 90000 becomes 0 and the lesson counts as not
    // played.
    lesson.seconds = t > 0 && t < 86400 ? t : 0;
    lessons.push_back(lesson);
  }
  return true;
}

void ParentsPage::DrawCharts() {
  // Starting at 60 seconds keeps the division below away from zero and stops a few very short
  // lessons from filling the whole chart.
  double longest = 60;
  int stars = 0;
  double total = 0;
  for (const auto& l : lessons) {
    longest = std::max(longest, l.seconds);
    stars += l.stars;
    total += l.seconds;
  }
  // At least 1, so an empty lesson list does not divide by zero.
  const float n = float(std::max<size_t>(lessons.size(), 1));
  static const Color kStarColors[4] = {{0.85f, 0.85f, 0.88f, 1},
                                       {0.98f, 0.75f, 0.35f, 1},
                                       {0.98f, 0.62f, 0.1f, 1},
                                       {0.9f, 0.45f, 0.05f, 1}};
  for (size_t i = 0; i < lessons.size(); ++i) {
    const Lesson& l = lessons[i];
    // Right to left, as the child meets the lessons; an unplayed lesson keeps a low stub.
    float x0 = 1 - float(i + 1) / n, x1 = 1 - float(i) / n;
    // Pass 0 makes the star bar and pass 1 the time bar, both in the same column of their own
    // chart. With 4 lessons, the first gets x from 0.75 to 1 and the last from 0 to 0.25.
    for (int chart = 0; chart < 2; ++chart) {
      GameObject* b = engine().Instantiate(bar.name, (chart == 0 ? starChart : timeChart).Get());
      if (!b) return;
      // Heights are fractions of the chart. Two stars give 2/3; 90 seconds against a longest of
      // 180 give 0.5. A played lesson is at least 0.04 high on the time chart, twice the 0.02 of
      // an unplayed one, so the two stay distinguishable.
      float h = chart == 0 ? (l.stars > 0 ? float(l.stars) / 3 : 0.04f)
                           : (l.seconds > 0 ? float(std::max(0.04, l.seconds / longest)) : 0.02f);
      b->name = (chart == 0 ? "Stars" : "Time") + std::to_string(l.number);
      b->rect.used = true;
      b->rect.anchorMin = {x0, 0};
      b->rect.anchorMax = {x1, h};
      b->rect.pivot = {0.5f, 0};
      b->rect.offset = {0, 0};
      b->rect.size = {-4, 0};
      if (Sprite* s = b->Get<Sprite>())
        s->SetColor(chart == 0 ? kStarColors[l.stars] : Color{0.35f, 0.6f, 0.9f, 1});
      if (GameObject* label = b->FindPath("Label"))
        if (Text* t = label->Get<Text>()) t->SetText(chart == 0 ? l.letter : "");
    }
  }
  // The star total is set against three per lesson, and the time is rounded to whole minutes: 100
  // seconds show as 2.
  summary->SetText("ستاره‌ها: " + Persian(stars) + " از " +
                   Persian(long(lessons.size() * 3)) +
                   "   زمان بازی: " + Persian(std::lround(total / 60)) + " دقیقه");
}

float ParentsPage::TracingOffset() const {
  return TracingCompleteOffset(Prefs(), defaultTracingOffset);
}

void ParentsPage::ShowSettings() {
  // Only a stored 1 means off; with any other value the switch shows as on.
  bool remindersOn = Prefs().GetInt(kRemindersOffKey) != 1;
  bool analyticsOn = Prefs().GetInt(kAnalyticsOffKey) != 1;
  remindersLabel->SetText(std::string("یادآوری‌ها: ") +
                          (remindersOn ? "روشن" : "خاموش"));
  analyticsLabel->SetText(std::string("آمار استفاده: ") + (analyticsOn ? "روشن" : "خاموش"));
  int percent = int(std::lround(TracingOffset() * 100));
  tracingLabel->SetText("سخت‌گیری رد گرفتن: " + Persian(percent) + "٪");
}

void ParentsPage::ToggleReminders() {
  Prefs().SetInt(kRemindersOffKey, Prefs().GetInt(kRemindersOffKey) == 1 ? 0 : 1);
  ShowSettings();
}

void ParentsPage::ToggleAnalytics() {
  Prefs().SetInt(kAnalyticsOffKey, Prefs().GetInt(kAnalyticsOffKey) == 1 ? 0 : 1);
  ShowSettings();
}

void ParentsPage::SetTracingOffset(float v) {
  // Clamping comes first, then rounding to steps of 0.05. The rounding keeps repeated presses from
  // piling up float error: 0.85 + 0.05 gives 18/20, stored as 0.9. At a limit a further press
  // stores the same value again.
  v = std::clamp(v, kTracingOffsetMin, kTracingOffsetMax);
  Prefs().SetFloat(kTracingOffsetKey, std::round(v * 20) / 20);
  ShowSettings();
}

// Each press starts from the offset in force, so the first one steps from the default when nothing
// valid is stored.
void ParentsPage::StricterTracing() { SetTracingOffset(TracingOffset() + 0.05f); }
void ParentsPage::EasierTracing() { SetTracingOffset(TracingOffset() - 0.05f); }

}  // namespace alefba
