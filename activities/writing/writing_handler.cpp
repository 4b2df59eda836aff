/*
 * Judges a finger's strokes against the strokes of the current letter and draws them as lines.
 * Update hit-tests the pointer and calls Begin on a press, Move while it is held and EndStroke on
 * the lift; the point indexes passed gather in currentTracingPoints and the ink in
 * currentLineRender. MatchSegment compares those indexes with each stroke's `order`; a match goes
 * to Keep, and a failed stroke loses its line and a heart. KeepDone lets one motion run through
 * several joined strokes. When all strokes are written, letterDone stops input until
 * RefreshProcess or a letter load clears it.
 */
#include "activities/writing/writing_handler.h"

#include <algorithm>
#include <functional>

#include "activities/words/game_manager.h"
#include "activities/writing/line_renderer_attributes.h"
#include "activities/writing/smooth_curve.h"
#include "activities/writing/tracing_part.h"
#include "engine/media/audio_source.h"
#include "engine/physics/physics.h"
#include "engine/render/camera.h"
#include "engine/render/line_renderer.h"
#include "engine/render/sprite.h"

namespace alefba {

void WritingHandler::Declare(Declarer<WritingHandler>& d) {
  d.Field("letters", &WritingHandler::letters)
      .Doc("the letters this page can show; each holds TracingPart strokes and TracingPoint points")
      .Field("GM", &WritingHandler::GM)
      .Doc("the word game page whose heart a wrong stroke lowers; none outside a word lesson")
      .Field("lastpart", &WritingHandler::lastpart)
      .Doc("the page hidden 1.5 s after the letter is done")
      .Field("strokeLineTemplate", &WritingHandler::strokeLineTemplate)
      .Required()
      .Doc("a line: LineRenderer and LineRendererAttributes, tag \"LineRenderer\"")
      .Field("circlePointTemplate", &WritingHandler::circlePointTemplate)
      .Required()
      .Doc("the dot at sampled points, tag \"CirclePoint\"")
      .Field("setRandomColor", &WritingHandler::setRandomColor)
      .Field("hand", &WritingHandler::hand)
      .Doc("a hand cursor that follows the finger")
      .Field("showCursor", &WritingHandler::showCursor)
      .Field("cheeringSound", &WritingHandler::cheeringSound)
      .Field("positiveSound", &WritingHandler::positiveSound)
      .Field("wrongSound", &WritingHandler::wrongSound)
      .Field("onLetterDone", &WritingHandler::onLetterDone)
      .Doc("run when every stroke of the letter is written")
      .Field("solvesPiece", &WritingHandler::solvesPiece)
      .Doc("the written letter raises GM's CurPuzzleCount by 1")
      .Field("startTolerance", &WritingHandler::startTolerance)
      .Range(0, 5)
      .Doc(
          "world units: how near its start a stroke may begin, and how near one stroke's end "
          "the next must start to be written on in one motion")
      .Field("strayTolerance", &WritingHandler::strayTolerance)
      .Range(0.05, 10)
      .Doc(
          "world units the finger may stray from the letter's way (its points joined in each "
          "stroke's order) and still write")
      .Op("RefreshProcess", &WritingHandler::RefreshProcess)
      .Op("LoadNextLetter", &WritingHandler::LoadNextLetter)
      .Op("LoadPreviousLetter", &WritingHandler::LoadPreviousLetter)
      .Op("donextpart", &WritingHandler::donextpart);
}
ALEFBA_COMPONENT(WritingHandler, "WritingHandler")

void WritingHandler::Start() {
  // No pointer cursor of its own to switch on this platform layer; the hand stands in for it.
  currentTracingPoints.clear();
  pointerAtStart_ = engine().GetInput().PointerPosition();
  CheckLetters();
  LoadCurrentLetter();
}

void WritingHandler::CheckLetters() const {
  // A letter that could never be finished says so once, naming the stroke and the point.
  for (size_t i = 0; i < letters.size(); ++i) {
    GameObject* letter = letters[i].Get();
    if (!letter) {
      LogError(Describe() + ": letters[" + std::to_string(i) +
               "] names no object; point it at a letter");
      continue;
    }
    std::vector<int> indexes;
    std::vector<TracingPart*> parts;
    // Gathers strokes and points from the letter and everything below it. A point counts only on
    // an object tagged "TracingPoint", the same test PointWorld and Begin apply.
    std::function<void(GameObject*)> walk = [&](GameObject* o) {
      for (auto& c : o->Components()) {
        if (auto* part = dynamic_cast<TracingPart*>(c.get())) parts.push_back(part);
        if (auto* point = dynamic_cast<TracingPoint*>(c.get()); point && o->tag == "TracingPoint")
          indexes.push_back(point->index);
      }
      for (auto& child : o->Children()) walk(child.get());
    };
    walk(letter);
    if (parts.empty())
      LogError(Describe() + ": letter \"" + letter->Path() +
               "\" has no TracingPart strokes; add one per stroke");
    for (TracingPart* part : parts)
      for (int index : part->order)
        if (std::find(indexes.begin(), indexes.end(), index) == indexes.end())
          LogError(Describe() + ": stroke \"" + part->gameObject()->Path() + "\" passes point " +
                   std::to_string(index) +
                   ", which the letter lacks; add a \"TracingPoint\"-tagged point with that index "
                   "or mend the order");
  }
}

void WritingHandler::Update() {
  if (letterDone) return;
  Camera* cam = engine().MainCamera();
  if (!cam) return;
  Input& in = engine().GetInput();
  Vec2 world = cam->ScreenToWorldPoint(in.PointerPosition());
  // With no collider under the pointer nothing is drawn or judged; the stroke stays open and goes
  // on when the finger meets one again.
  if (Collider* hit = engine().Physics().OverlapPoint(world)) {
    if (in.PointerPressed()) {
      Begin(*hit, world);
      // Set even when Begin refused the press. Move then returns for want of a line, and the lift
      // finds nothing to judge.
      clickStarted = true;
    } else if (clickStarted) {
      Move(*hit, world);
    }
  }
  // Tested outside the collider branch, so a lift over empty space still ends the stroke, and
  // after Move, so the last position counts.
  if (in.PointerReleased() && clickStarted) {
    EndStroke();
    clickBeganOrMovedOutOfLetterArea = false;
    clickStarted = false;
  }
  // A pointer that has not moved since the page opened (none yet on a touch screen) leaves the
  // hand where the scene put it, not in the screen's corner.
  bool pointerMoved = in.PointerPosition() != pointerAtStart_;
  if (GameObject* h = hand.Get(); h && (pointerMoved || in.PointerHeld() || in.PointerPressed())) {
    h->SetWorldPosition(world);
    h->transform.z = kHandDepth;
  }
}

void WritingHandler::Begin(Collider& hit, Vec2 world) {
  GameObject* obj = hit.gameObject();
  auto* point = obj->tag == "TracingPoint" ? obj->Get<TracingPoint>() : nullptr;
  // previousTracingPointIndex is 0 between strokes, which is why a point with index 0 begins
  // nothing.
  if (point && point->index == previousTracingPointIndex) return;
  if (!point) {
    // Off the points, the letter begins a stroke only near the start of one that may be
    // written now (a pen starts at the very tip, before the first point).
    if (obj->tag != "Letter") return;
    std::vector<TracingPart*> parts = CurrentParts();
    bool near = std::any_of(parts.begin(), parts.end(), [&](TracingPart* p) {
      return !p->succeded && !IsDot(*p) && EarlierWritten(*p, parts) && StartsNear(*p, world);
    });
    if (!near) return;
  }
  BeginSegment();
  if (point) Record(point->index);
  segmentStart_ = world;
  // 0 marks a segment begun off the points; MatchSegment then relies on segmentStart_ instead.
  segmentPoint_ = point ? point->index : 0;
  expected_ = nullptr;
  closed_ = false;
  if (!currentLineRender) NewLine();
  previousPosition = world;
  PlaceDot(world);
  // A dot gets its circle but no line point. Its line therefore stays empty, and Keep leaves it
  // unsmoothed with the circle in place.
  if (!point || !point->single_touch) AppendPoint(world);
  // A one-point stroke is done on the press (a dot waits for the lift).
  if (point && !point->single_touch) KeepDone(*obj, point->index);
}

// Keeps each stroke that the passed points now complete and opens a new segment at the same point.
// With strokes [1, 2, 3] and [3, 4] that join, reaching 3 keeps the first, and 4 alone then
// completes the second. The loop ends because every round marks one more stroke written. Returns
// whether anything was kept.
bool WritingHandler::KeepDone(GameObject& at, int index) {
  // Kept as soon as it is complete; the finger writes on into the next stroke (and a one-point
  // stroke that starts where the last one ended is done on arrival too).
  bool kept = false;
  for (TracingPart* done = closed_ ? nullptr : MatchSegment(); done;
       done = closed_ ? nullptr : MatchSegment()) {
    kept = true;
    // The kept line reaches the point itself, and the next one starts there.
    GameObject* line = currentLineRender.Get();
    Vec2 world = at.WorldPosition();
    AppendPointTo(line, world);
    Keep(*done, line);
    // No new line is opened once the letter is done; it would stay on the page as a stray circle.
    if (letterDone) {
      clickStarted = false;
      return true;
    }
    std::vector<TracingPart*> parts = CurrentParts();
    auto it = std::find(parts.begin(), parts.end(), done);
    TracingPart* next = it + 1 < parts.end() ? *(it + 1) : nullptr;
    // Only the stroke that follows in the letter's own order can be written on into, and only if
    // it is unwritten, no dot, and starts within startTolerance of this one's end.
    expected_ = next && !next->succeded && !IsDot(*next) && Joins(*done, *next) ? next : nullptr;
    // Without such a stroke the rest of this press can match nothing.
    closed_ = !expected_;
    // previousTracingPointIndex is left alone, so the point the finger is still on is not recorded
    // a second time.
    currentTracingPoints.clear();
    BeginSegment();
    segmentStart_ = world;
    segmentPoint_ = index;
    NewLine();
    previousPosition = world;
    PlaceDot(world);
    AppendPoint(world);
  }
  return kept;
}

void WritingHandler::BeginSegment() { strayed_ = 0; }

// Distance from `p` to the nearest piece of the letter's way, in world units: 0 without a letter,
// 1e9 when none of its points can be found. The pieces are cached and built again when the current
// letter changes or its position moves.
float WritingHandler::FromWay(Vec2 p) {
  GameObject* letter = CurrentLetter();
  if (!letter) return 0;
  if (letter != wayOf_ || letter->WorldPosition() != wayAt_) {
    way_.clear();
    wayOf_ = letter;
    wayAt_ = letter->WorldPosition();
    std::vector<TracingPart*> parts = CurrentParts();
    for (size_t k = 0; k < parts.size(); ++k) {
      std::vector<Vec2> at;
      for (int i : parts[k]->order)
        if (Vec2 w; PointWorld(i, w)) at.push_back(w);
      if (at.empty()) continue;
      if (parts[k]->ends.size() == 2) {
        // The ink may reach beyond the outer points, so the stretches from its start and to its
        // end belong to the way too.
        way_.push_back({StartOf(*parts[k]), at.front()});
        way_.push_back({at.back(), EndOf(*parts[k])});
      }
      // The last piece runs from the last point to itself. It gives a one-point stroke a way of
      // its own.
      for (size_t i = 0; i < at.size(); ++i)
        way_.push_back({at[i], at[std::min(i + 1, at.size() - 1)]});
      // The gap between two joined strokes counts as way, so crossing it in one motion is not
      // straying.
      if (k + 1 < parts.size() && Joins(*parts[k], *parts[k + 1]))
        if (Vec2 w; !parts[k + 1]->order.empty() && PointWorld(parts[k + 1]->order.front(), w))
          way_.push_back({at.back(), w});
    }
  }
  float best = 1e9f;
  for (auto& [a, b] : way_) {
    Vec2 d = b - a, r = p - a;
    float len2 = d.x * d.x + d.y * d.y;
    // `t` is the nearest place on the piece, held between its ends. For a piece from (0, 0) to (4,
    // 0), the point (2, 1) gives t = 0.5 and distance 1; (5, 3) gives 1.25, held to 1, and about
    // 3.16. A piece without length uses t = 0, which avoids dividing by zero.
    float t = len2 > 1e-9f ? std::clamp((r.x * d.x + r.y * d.y) / len2, 0.f, 1.f) : 0.f;
    best = std::min(best, (r - d * t).Length());
  }
  return best;
}

// Callers skip the point recorded last, so resting on a point adds one entry. Coming back to it
// after another adds it again: 1, 2, 1 is three entries.
void WritingHandler::Record(int index) {
  currentTracingPoints.push_back(index);
  previousTracingPointIndex = index;
}

void WritingHandler::Move(Collider& hit, Vec2 world) {
  if (!currentLineRender) return;
  GameObject* obj = hit.gameObject();
  // Touching the background ends the stroke at once, and with clickStarted off the rest of the
  // motion is ignored until the next press.
  if (obj->tag == "Background") {
    clickBeganOrMovedOutOfLetterArea = true;
    EndStroke();
    clickStarted = false;
    return;
  }
  if (obj->tag == "TracingPoint") {
    auto* point = obj->Get<TracingPoint>();
    // A dot crossed on the way is neither recorded nor drawn over, so it cannot spoil the order of
    // a longer stroke.
    if (!point || point->single_touch) return;
    // Measured before KeepDone, so this sample still counts for the stroke it may complete.
    strayed_ = std::max(strayed_, FromWay(world));
    if (point->index != previousTracingPointIndex) {
      Record(point->index);
      // KeepDone has already put the line's end and the next line's start on the point, or
      // finished the letter, so this sample is not drawn.
      if (KeepDone(*obj, point->index)) return;
    }
  } else if (obj->tag != "Letter") {
    return;
  } else {
    strayed_ = std::max(strayed_, FromWay(world));
  }
  currentPosition = world;
  // previousPosition stays put on a short step, so slow movement adds up until it is long enough
  // for a new sample.
  if ((currentPosition - previousPosition).Length() <= kMinStep) return;
  previousPosition = currentPosition;
  PlaceDot(currentPosition);
  AppendPoint(currentPosition);
}

// True for a one-point stroke whose point is `single_touch`. A one-point stroke on an ordinary
// point is no dot and can be kept on arrival; one whose point is not found is no dot either.
bool WritingHandler::IsDot(const TracingPart& part) const {
  if (part.order.size() != 1) return false;
  std::function<bool(GameObject*)> single = [&](GameObject* o) {
    if (o->tag == "TracingPoint")
      if (auto* p = o->Get<TracingPoint>(); p && p->index == part.order[0]) return p->single_touch;
    for (auto& c : o->Children())
      if (single(c.get())) return true;
    return false;
  };
  GameObject* letter = CurrentLetter();
  return letter && single(letter);
}

// Finds the first tagged point with this index, parents before children. `out` is written only
// when the result is true.
bool WritingHandler::PointWorld(int index, Vec2& out) const {
  std::function<bool(GameObject*)> find = [&](GameObject* o) {
    if (o->tag == "TracingPoint")
      if (auto* p = o->Get<TracingPoint>(); p && p->index == index) {
        out = o->WorldPosition();
        return true;
      }
    for (auto& c : o->Children())
      if (find(c.get())) return true;
    return false;
  };
  GameObject* letter = CurrentLetter();
  return letter && find(letter);
}

// `ends` is in the stroke object's own frame and goes through its world matrix; without it the
// first point stands in.
Vec2 WritingHandler::StartOf(const TracingPart& part) const {
  if (part.ends.size() == 2) return part.gameObject()->WorldMatrix().Apply(part.ends[0]);
  Vec2 p;
  return !part.order.empty() && PointWorld(part.order.front(), p) ? p : Vec2{1e9f, 1e9f};
}

Vec2 WritingHandler::EndOf(const TracingPart& part) const {
  if (part.ends.size() == 2) return part.gameObject()->WorldMatrix().Apply(part.ends[1]);
  Vec2 p;
  // The far-off value has the opposite sign to StartOf's. With the same one, a stroke without an
  // end and a stroke without a start would lie at distance 0 and seem to join.
  return !part.order.empty() && PointWorld(part.order.back(), p) ? p : Vec2{-1e9f, -1e9f};
}

bool WritingHandler::Joins(const TracingPart& part, const TracingPart& next) const {
  return !IsDot(part) && !IsDot(next) && (EndOf(part) - StartOf(next)).Length() <= startTolerance;
}

bool WritingHandler::StartsNear(const TracingPart& part, Vec2 at) const {
  // Nearer its start than its end, so a short stroke begun at its end is not taken the right
  // way round.
  float toStart = (at - StartOf(part)).Length(), toEnd = (at - EndOf(part)).Length();
  Vec2 first;
  // Either the ink's start or the first point will do, whichever is nearer. With a tolerance of 1
  // and ink from (0, 0) to (0.8, 0), a press at (0.7, 0) is within reach of the start but only 0.1
  // from the end, and is refused.
  if (PointWorld(part.order.front(), first)) toStart = std::min(toStart, (at - first).Length());
  return toStart <= startTolerance && toStart < toEnd;
}

TracingPart* WritingHandler::MatchSegment() const {
  // strayed_ holds the largest distance of the segment, so returning to the way does not undo one
  // stray too far.
  if (strayed_ > strayTolerance) return nullptr;
  // The points passed in order. The first may be left out when the segment began on it (the
  // end of the stroke before), or near it with more of the stroke still to pass than its end:
  // a two-point stroke is not written by its end alone.
  const std::vector<int>& passed = currentTracingPoints;
  auto fits = [&](const TracingPart& p) {
    if (p.order == passed) return true;
    // Begun on its first point, which the finger had already passed (a shared end).
    if (segmentPoint_ && segmentPoint_ == p.order.front() &&
        (passed.empty() || passed.front() != segmentPoint_) &&
        p.order.size() == passed.size() + 1 &&
        std::equal(passed.begin(), passed.end(), p.order.begin() + 1))
      return true;
    // For [1, 2, 3], passing 2 and 3 is enough if the segment began near the start; for [1, 2],
    // passing 2 alone is not.
    return p.order.size() >= 3 && passed.size() + 1 == p.order.size() &&
           std::equal(passed.begin(), passed.end(), p.order.begin() + 1) &&
           StartsNear(p, segmentStart_);
  };
  // While a joined stroke is being written on into, no other stroke can match.
  if (expected_) return fits(*expected_) ? expected_ : nullptr;
  std::vector<TracingPart*> parts = CurrentParts();
  for (TracingPart* part : parts)
    if (!part->succeded && EarlierWritten(*part, parts) && fits(*part)) return part;
  return nullptr;
}

// A stroke waits for those of lower priority, except one-point strokes, which hold nothing back.
// With [1, 2, 3] at priority 1, [4] at 2 and [5, 6] at 3, the last waits for the first only.
// Strokes of equal priority may be written in either order.
bool WritingHandler::EarlierWritten(const TracingPart& part,
                                    const std::vector<TracingPart*>& parts) const {
  if (part.priority == 1) return true;
  for (const TracingPart* other : parts)
    if (other->priority < part.priority && other->order.size() > 1 && !other->succeded)
      return false;
  return true;
}

void WritingHandler::EndStroke() {
  GameObject* line = currentLineRender.Get();
  if (!line || currentTracingPoints.empty()) {
    // Nothing to judge (a press near a start that went nowhere, or the rest of a motion
    // after its last stroke was kept): the line goes, and nothing is lost.
    if (line) line->Destroy();
    currentLineRender = nullptr;
    ResetStroke();
    return;
  }
  // After a closed segment nothing matches, so a motion that went on over further points is judged
  // wrong here. This must come before ResetStroke, which clears what MatchSegment reads.
  TracingPart* match = clickBeganOrMovedOutOfLetterArea || closed_ ? nullptr : MatchSegment();
  if (match) {
    Keep(*match, line);
  } else {
    // One heart, never below 0 (below it the word game would show "-1" and no loss display).
    if (GM) GM->LoseHeart();
    if (wrongSound) wrongSound->volume = kVolume, wrongSound->Play();
    line->Destroy();
    currentLineRender = nullptr;
  }
  ResetStroke();
}

void WritingHandler::ResetStroke() {
  previousPosition = {};
  currentTracingPoints.clear();
  // Lets the next press begin on the very point where this stroke ended.
  previousTracingPointIndex = 0;
  expected_ = nullptr;
  closed_ = false;
  BeginSegment();
}

void WritingHandler::Keep(TracingPart& part, GameObject* line) {
  part.succeded = true;
  auto* attrs = line ? line->Get<LineRendererAttributes>() : nullptr;
  // Smoothing removes the line's circles and redraws from its points, so a line with fewer than
  // two points is left as it is.
  if (attrs && attrs->points.size() > 1) smoothing_ = StartRoutine(Smooth(ObjectRef(line)));
  if (positiveSound) positiveSound->volume = kVolume, positiveSound->Play();
  // A kept line is finished: the next stroke draws a line of its own (a written dot's line
  // would otherwise take the next stroke, and lose the dot with it when that fails).
  currentLineRender = nullptr;
  // Needs `succeded` set above, or the last stroke would never complete the letter.
  TestCompletion();
  if (letterDone) {
    if (cheeringSound) cheeringSound->volume = kVolume, cheeringSound->Play();
    SetHandSprite(false);
  }
}

void WritingHandler::NewLine() {
  GameObject* line = engine().Instantiate(strokeLineTemplate.name);
  if (!line) return;
  // Points are given in world units, so the line stands at the origin without rotation and draws
  // in world space. Clear drops points that came with the template.
  line->SetWorldPosition({0, 0});
  line->transform.rotation = 0;
  line->transform.z = kDepth;
  if (auto* lr = line->Get<LineRenderer>()) {
    lr->worldSpace = true;
    lr->Clear();
  }
  if (auto* attrs = line->Get<LineRendererAttributes>()) {
    attrs->points.clear();
    attrs->numberOfPoints = 0;
    // LoadCurrentLetter sets this flag and the letter's first line uses it up. RefreshProcess
    // leaves the stored colour alone, so a letter erased and written again keeps it.
    if (setRandomColor) {
      attrs->SetRandomColor();
      setRandomColor = false;
      lineColor_ = attrs->material;
      haveLineColor_ = true;
    } else if (haveLineColor_) {
      // The letter's later lines keep the colour its first line drew.
      attrs->material = lineColor_;
      attrs->ApplyMaterial();
    }
  }
  currentLineRender = line;
}

void WritingHandler::PlaceDot(Vec2 p) { PlaceDotOn(currentLineRender.Get(), p); }

void WritingHandler::PlaceDotOn(GameObject* line, Vec2 p) {
  if (!line || line->PendingDestroy()) return;
  // The circle is made a child of its line and goes when the line is destroyed.
  GameObject* dot = engine().Instantiate(circlePointTemplate.name, line);
  if (!dot) return;
  dot->SetWorldPosition(p);
  dot->transform.z = 0;
  auto* attrs = line->Get<LineRendererAttributes>();
  if (auto* sprite = dot->Get<Sprite>(); sprite && attrs) sprite->SetColor(attrs->material);
}

void WritingHandler::AppendPoint(Vec2 p) { AppendPointTo(currentLineRender.Get(), p); }

// Keeps the attribute's points, which Smooth reads later, and the renderer's points in step. The
// renderer's count grows first because the new point is written at its last index.
void WritingHandler::AppendPointTo(GameObject* line, Vec2 p) {
  if (!line || line->PendingDestroy()) return;
  auto* attrs = line->Get<LineRendererAttributes>();
  auto* lr = line->Get<LineRenderer>();
  if (!attrs || !lr) return;
  attrs->points.push_back(p);
  attrs->numberOfPoints = int(attrs->points.size());
  lr->SetPointCount(size_t(attrs->numberOfPoints));
  lr->SetPosition(size_t(attrs->numberOfPoints - 1), p);
}

// Takes a reference instead of a pointer, so a line that is gone by the time this runs ends it
// quietly.
Routine WritingHandler::Smooth(ObjectRef line) {
  GameObject* l = line.Get();
  auto* attrs = l ? l->Get<LineRendererAttributes>() : nullptr;
  if (!attrs) co_return;
  // Computed before the points are cleared below, since they are its input.
  std::vector<Vec2> smooth = SmoothCurve::MakeSmoothCurve(attrs->points, kSmoothness);
  for (auto& child : l->Children())
    if (child->tag == "CirclePoint") child->Destroy();
  attrs->points.clear();
  attrs->numberOfPoints = 0;
  if (auto* lr = l->Get<LineRenderer>()) lr->SetPointCount(0);
  for (Vec2 p : smooth) AppendPointTo(l, p);
  if (!smooth.empty()) {
    // Two circles replace all the sampled ones and cap the smoothed line at its ends.
    PlaceDotOn(l, smooth.front());
    PlaceDotOn(l, smooth.back());
  }
  co_return;
}

// Lists strokes depth first, a parent's before its children's. KeepDone and FromWay take the
// neighbour in this list as the next stroke, so the order of objects in the scene decides which
// strokes can join.
std::vector<TracingPart*> WritingHandler::CurrentParts() const {
  std::vector<TracingPart*> out;
  GameObject* letter = CurrentLetter();
  if (!letter) return out;
  std::function<void(GameObject*)> walk = [&](GameObject* o) {
    for (auto& c : o->Components())
      if (auto* part = dynamic_cast<TracingPart*>(c.get())) out.push_back(part);
    for (auto& child : o->Children()) walk(child.get());
  };
  walk(letter);
  return out;
}

GameObject* WritingHandler::CurrentLetter() const {
  return ValidIndex(currentLetterIndex) ? letters[size_t(currentLetterIndex)].Get() : nullptr;
}

void WritingHandler::TestCompletion() {
  std::vector<TracingPart*> parts = CurrentParts();
  // A letter without strokes is never done; otherwise it would count as written at once.
  if (parts.empty()) return;
  for (TracingPart* part : parts)
    if (!part->succeded) return;
  // Set before the reactions run; Keep and KeepDone read it when this returns.
  letterDone = true;
  for (GameObject* o : engine().FindAllWithTag("LineRenderer"))
    if (auto* lr = o->Get<LineRenderer>()) lr->SetEnabled(true);
  for (GameObject* o : engine().FindAllWithTag("CirclePoint"))
    if (auto* sprite = o->Get<Sprite>()) sprite->SetEnabled(true);
  if (GameObject* letter = CurrentLetter()) letter->SetActive(true);
  if (solvesPiece && GM) GM->CurPuzzleCount += 1;
  onLetterDone.Run(engine());
  Invoke("donextpart", kHideDelay);
}

void WritingHandler::donextpart() {
  if (lastpart) lastpart->SetActive(false);
}

void WritingHandler::SetHandSprite(bool on) {
  if (GameObject* h = hand.Get())
    if (auto* sprite = h->GetInChildren<Sprite>()) sprite->SetEnabled(on);
}

void WritingHandler::ClampIndex() {
  // The index is shared by every writing page: one with a shorter list than the last page
  // seen would read past its end.
  if (letters.empty()) return;
  // An index of 31 on a page of 4 letters becomes 3. An empty list must return above, since clamp
  // needs its upper bound not below its lower.
  currentLetterIndex = std::clamp(currentLetterIndex, 0, int(letters.size()) - 1);
}

void WritingHandler::LoadCurrentLetter() {
  if (letters.empty()) return;
  ClampIndex();
  if (!ValidIndex(currentLetterIndex)) return;
  letterDone = false;
  // Works on the letter the index now names, so a letter written earlier comes back with its
  // strokes unwritten.
  RefreshProcess();
  for (auto& l : letters)
    if (l) l->SetActive(false);
  CurrentLetter()->SetActive(true);
  setRandomColor = true;
  haveLineColor_ = false;
}

void WritingHandler::LoadNextLetter() {
  if (letters.empty()) return;
  ClampIndex();
  if (currentLetterIndex == int(letters.size()) - 1) {
    // Wrapping round shows the first letter too, not the last one with a first-letter index.
    currentLetterIndex = 0;
    LoadCurrentLetter();
    return;
  }
  if (GameObject* l = CurrentLetter()) l->SetActive(true);
  ++currentLetterIndex;
  LoadCurrentLetter();
}

void WritingHandler::LoadPreviousLetter() {
  if (letters.empty()) return;
  ClampIndex();
  // Unlike the next letter, the previous one does not wrap round: at the first letter this does
  // nothing.
  if (currentLetterIndex <= 0 || !ValidIndex(currentLetterIndex)) return;
  CurrentLetter()->SetActive(true);
  --currentLetterIndex;
  LoadCurrentLetter();
}

void WritingHandler::RefreshProcess() {
  // Stopped before the lines go, so the routine does not work on a line being destroyed.
  if (smoothing_) engine().StopRoutine(smoothing_);
  smoothing_ = 0;
  for (GameObject* o : engine().FindAllWithTag("LineRenderer"))
    if (o->ActiveInHierarchy()) o->Destroy();
  currentLineRender = nullptr;
  ResetStroke();
  // Only the current letter's strokes are unmarked; the others are when they are loaded.
  for (TracingPart* part : CurrentParts()) part->succeded = false;
  SetHandSprite(true);
  letterDone = false;
}

}  // namespace alefba
