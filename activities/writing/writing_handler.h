// A writing page: the child writes the current letter stroke by stroke through its tracing
// points. A stroke that passes the points of the next allowed stroke, in order, stays (smoothed);
// any other is erased and costs the page's word game a heart. Strokes that touch end to start
// (within startTolerance) make one pen stroke: each is kept as the finger completes it, and the
// finger writes on into the next without lifting. The written letter cheers and, 1.5 s later,
// hides the page.
#pragma once

#include <string>
#include <vector>

#include "engine/core/behaviour.h"

namespace alefba {

class AudioSource;
class GameManager;
class TracingPart;
class LineRendererAttributes;

class WritingHandler : public Behaviour {
 public:
  static void Declare(Declarer<WritingHandler>& d);

  std::vector<ObjectRef> letters;  // the letters this page can show
  // The word game whose heart a wrong stroke lowers. A page outside a word lesson (the
  // alphabet's writing page) has none: its wrong strokes cost nothing but the sound.
  Ref<GameManager> GM;
  ObjectRef lastpart;  // the page itself, hidden 1.5 s after the letter is done
  // The letter being written, shared by every writing page for the life of the app.
  static inline int currentLetterIndex = 0;
  bool clickBeganOrMovedOutOfLetterArea = false;
  int previousTracingPointIndex = 0;
  std::vector<int> currentTracingPoints;
  Vec2 previousPosition, currentPosition;
  TemplateRef strokeLineTemplate;   // LineRenderer + LineRendererAttributes, tag "LineRenderer"
  TemplateRef circlePointTemplate;  // a dot, tag "CirclePoint"
  ObjectRef currentLineRender;      // the line of the stroke in progress
  bool letterDone = false;
  bool setRandomColor = true;
  bool clickStarted = false;
  ObjectRef hand;  // a hand cursor that follows the finger (its sprite may sit on a child)
  bool showCursor = false;
  Ref<AudioSource> cheeringSound, positiveSound, wrongSound;
  // Additions for the lessons: run when the letter is done; and whether the written letter
  // counts as one solved piece of GM's page.
  Reactions onLetterDone;
  bool solvesPiece = false;
  // World units: a stroke may begin this near its start (a press on the letter, or the end of
  // the stroke before it), and strokes whose end and next start lie this near make one motion.
  float startTolerance = 1.1f;
  // World units the finger may stray from the letter's way (its points joined in each stroke's
  // order, and to the ends of its ink): a scribble that happens to cross the points in order is
  // not the stroke.
  float strayTolerance = 0.75f;

  static constexpr float kDepth = -5;  // sampled points and dots
  static constexpr float kHandDepth = -6;
  static constexpr float kMinStep = 0.1f;  // world units between sampled points
  static constexpr float kSmoothness = 10;
  static constexpr float kVolume = 0.8f;
  static constexpr double kHideDelay = 1.5;

  void Start() override;
  void Update() override;

  void RefreshProcess();
  void LoadNextLetter();
  void LoadPreviousLetter();
  // Loads letters[currentLetterIndex] (clamped to this page's list).
  void LoadCurrentLetter();
  void donextpart();

  // The current letter's strokes, in scene order.
  std::vector<TracingPart*> CurrentParts() const;
  // Where a stroke's ink starts and ends (world), from its "ends" or its first and last points.
  Vec2 StartOf(const TracingPart& part) const;
  Vec2 EndOf(const TracingPart& part) const;
  // `next` follows `part` in the letter's stroke order and is written on from it in one motion.
  bool Joins(const TracingPart& part, const TracingPart& next) const;
  GameObject* CurrentLetter() const;
  bool ValidIndex(int i) const { return i >= 0 && i < int(letters.size()) && letters[size_t(i)]; }

  // The steps of a stroke, public for tests.
  void Begin(Collider& hit, Vec2 world);
  void Move(Collider& hit, Vec2 world);
  void EndStroke();

 private:
  void PlaceDot(Vec2 p);
  void PlaceDotOn(GameObject* line, Vec2 p);
  void AppendPoint(Vec2 p);
  void AppendPointTo(GameObject* line, Vec2 p);
  void ClampIndex();
  void CheckLetters() const;
  void NewLine();
  bool EarlierWritten(const TracingPart& part, const std::vector<TracingPart*>& parts) const;
  bool IsDot(const TracingPart& part) const;
  bool PointWorld(int index, Vec2& out) const;
  bool StartsNear(const TracingPart& part, Vec2 at) const;
  TracingPart* MatchSegment() const;
  void Keep(TracingPart& part, GameObject* line);
  bool KeepDone(GameObject& at, int index);
  void Record(int index);
  void BeginSegment();
  void ResetStroke();
  Routine Smooth(ObjectRef line);
  void TestCompletion();
  void SetHandSprite(bool on);
  uint64_t smoothing_ = 0;
  Color lineColor_;
  bool haveLineColor_ = false;
  Vec2 pointerAtStart_;
  // The segment of the motion in progress: where it began, and whether it goes on from a
  // stroke kept during this motion (into expected_ only) or comes after the motion's last
  // stroke (closed_: any point it passes is a wrong stroke).
  Vec2 segmentStart_;
  int segmentPoint_ = 0;  // the point under the finger as the segment began, if any
  float strayed_ = 0;     // the farthest the finger went from the letter's way this segment
  // The letter's way as world segments, for the letter it was made for where it then stood (a
  // word lesson's page slides in).
  std::vector<std::pair<Vec2, Vec2>> way_;
  const GameObject* wayOf_ = nullptr;
  Vec2 wayAt_;
  float FromWay(Vec2 p);
  TracingPart* expected_ = nullptr;
  bool closed_ = false;
};

}  // namespace alefba
