// The parents' page: the child's progress from this device only (stars and time of each
// lesson as bars) and the parents' switches (reminders, analytics, tracing strictness).
#pragma once

#include <vector>

#include "engine/core/behaviour.h"
#include "engine/text/text.h"

namespace alefba {

class ParentsPage : public Behaviour {
 public:
  static void Declare(Declarer<ParentsPage>& d);
  ObjectRef starChart;  // a rect the star bars fill, one per lesson
  ObjectRef timeChart;  // a rect the time bars fill
  TemplateRef bar;      // one bar: a Sprite with a child "Label" (a Text)
  Ref<Text> summary;
  Ref<Text> remindersLabel;
  Ref<Text> analyticsLabel;
  Ref<Text> tracingLabel;
  float defaultTracingOffset = 0.85f;  // the lessons' own completion fraction

  struct Lesson {
    int number = 0;
    std::string letter;
    int stars = 0;       // 0..3
    double seconds = 0;  // 0 when not played
  };
  std::vector<Lesson> lessons;

  std::string CheckFields() const override;
  void Start() override;
  void ToggleReminders();
  void ToggleAnalytics();
  void StricterTracing();
  void EasierTracing();
  float TracingOffset() const;

 private:
  bool ReadLessons();
  void DrawCharts();
  void ShowSettings();
  void SetTracingOffset(float v);
};

}  // namespace alefba
