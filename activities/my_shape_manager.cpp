/*
 * Turns pointer input into stroke fills for one shape and runs the events for a finished part and
 * a finished shape. Each frame Update may take a stroke into path and pathFillImage, then moves
 * its fill on: strokes with ink go through judge_, the others through the radial, linear or point
 * fill. These routes meet in CompleteStroke, which may hand a resting finger straight to the next
 * stroke. A lift, or a trace that leaves the ink, goes through Release instead. path,
 * pathFillImage and judge_ describe the same held stroke, so they must be set and cleared
 * together.
 */
#include "activities/my_shape_manager.h"

#include <algorithm>
#include <cmath>

#include "activities/find_by_tag.h"
#include "activities/path.h"
#include "activities/shape.h"
#include "engine/anim/animator.h"
#include "engine/physics/physics.h"
#include "engine/render/camera.h"
#include "engine/render/sprite.h"
#include "outreach/parents_settings.h"

namespace alefba {

void MyShapeManager::Declare(Declarer<MyShapeManager>& d) {
  d.Field("shape", &MyShapeManager::shape)
      .Field("myLetter", &MyShapeManager::myLetter)
      .Field("hand", &MyShapeManager::hand)
      .Field("firstletter", &MyShapeManager::firstletter)
      .Field("OnCompletedPartCallback", &MyShapeManager::OnCompletedPartCallback)
      .Field("OnCompletedCallback", &MyShapeManager::OnCompletedCallback)
      .Field("OnCompletedWithDelay", &MyShapeManager::OnCompletedWithDelay)
      .Field("m_fillColor", &MyShapeManager::m_fillColor)
      .Op("Again", &MyShapeManager::Again)
      .Op("ResetShape", &MyShapeManager::ResetShape)
      .Op("AfterSecends", &MyShapeManager::AfterSecends)
      .Op("oncompleted", &MyShapeManager::oncompleted);
}
ALEFBA_COMPONENT(MyShapeManager, "MyShapeManager")

void MyShapeManager::Start() {
  targetQuarter = 90;
  m_haveCompleteEventBeenInvoked = false;
  Invoke("AfterSecends", 0.1);
}

void MyShapeManager::AfterSecends() {
  if (myLetter) myLetter->SetActive(true);
}

Vec2 MyShapeManager::PointerWorld() const {
  Camera* cam = engine().MainCamera();
  Vec2 screen = engine().GetInput().PointerPosition();
  return cam ? cam->ScreenToWorldPoint(screen) : screen;
}

void MyShapeManager::Update() {
  if (!shape) return;
  if (shape->completed) {
    // A completed shape comes through here every frame; the flag lets the callback, the delayed
    // event and the win panel run once, until ResetShape clears it.
    if (!m_haveCompleteEventBeenInvoked) {
      m_haveCompleteEventBeenInvoked = true;
      OnCompletedCallback.Run(engine());
      Invoke("oncompleted", 1.5);
      m_winPanel = Find("WinPanel");
      if (m_winPanel && m_winPanel->Child(0)) m_winPanel->Child(0)->SetActive(true);
    }
    return;
  }
  Input& in = engine().GetInput();
  // A press or a lift ends the carry, so a stroke can be taken without a new press only while the
  // finger has stayed down since CompleteStroke set carrying_.
  if (in.PointerPressed() || in.PointerReleased()) carrying_ = false;
  if (in.PointerPressed()) {
    Vec2 at = PointerWorld();
    hit2d = engine().Physics().OverlapPoint(at);
    if (hit2d && hit2d->gameObject()->tag == "Start") {
      TakeStroke(hit2d);
      shape->CancelInvoke();
      shape->DisableTracingHand();
    } else if (TakeNearStart(at)) {
      // A pen starts where the ink starts, not only on the ring.
      shape->CancelInvoke();
      shape->DisableTracingHand();
    } else if (hit2d && hit2d->gameObject()->tag == "Collider") {
      shape->DisableTracingHand();
    }
  } else if (in.PointerReleased()) {
    // The hand comes back after a second; taking a stroke before then calls CancelInvoke, which
    // keeps it from appearing over the trace.
    shape->Invoke("EnableTracingHand", 1.0);
    Release();
  } else if (!path && carrying_ && in.PointerHeld() && TakeNearStart(PointerWorld())) {
    // A finger that slides on to the next stroke's start carries on, as a pen does.
    shape->CancelInvoke();
    shape->DisableTracingHand();
  }
  if (path && pathFillImage && !path->completed) {
    if (path->HasInk() && path->fillMethod != FillMethod::Point) return InkFill();
    switch (path->fillMethod) {
      case FillMethod::Radial:
        RadialFill();
        break;
      case FillMethod::Linear:
        LinearFill();
        break;
      case FillMethod::Point:
        PointFill();
        break;
    }
  }
}

void MyShapeManager::TakeStroke(Collider* hit) {
  Path* p = nullptr;
  // The collider may sit on a child of the stroke's object, so the search climbs the parents to
  // the nearest Path.
  for (GameObject* o = hit ? hit->gameObject() : nullptr; o && !p; o = o->Parent())
    p = o->Get<Path>();
  if (!p || p->completed || !shape || !shape->IsCurrentPath(p)) return;
  path = p;
  pathFillImage = p->FillImage();
  // BeginInk reads path, so path is set first and taken back if the press is too far from the
  // ink's start.
  if (p->HasInk() && p->fillMethod != FillMethod::Point && !BeginInk(PointerWorld())) {
    path = nullptr;
    pathFillImage = nullptr;
    return;
  }
  p->StopRoutines();
  if (pathFillImage) pathFillImage->SetColor(m_fillColor);
  if (path->shape && !path->shape->enablePriorityOrder) shape = path->shape;
}

// judge_ keeps a pointer to heldInk_, not a copy, so the line must be a member that stays
// unchanged while the stroke is held. At strictness 0.85, ink 10 units wide gives a start
// tolerance of 12: half width 10 * (0.5 + 0.3) = 8, times 1.5.
bool MyShapeManager::BeginInk(Vec2 world) {
  heldInk_ = InkLine(path->WorldInk());
  float strictness = TracingCompleteOffset(Prefs(), kTracingOffsetDefault);
  return judge_.Begin(&heldInk_, InkBand::For(path->WorldInkWidth(), strictness), world);
}

bool MyShapeManager::TakeNearStart(Vec2 world) {
  if (!shape) return false;
  for (const Ref<Path>& ref : shape->paths) {
    Path* p = ref.Get();
    if (!p || p->completed || !p->HasInk() || !shape->IsCurrentPath(p)) continue;
    InkLine line(p->WorldInk());
    float strictness = TracingCompleteOffset(Prefs(), kTracingOffsetDefault);
    if (!InkJudge::NearStart(line, InkBand::For(p->WorldInkWidth(), strictness), world)) continue;
    Collider* start = p->StartCollider();
    if (start && !start->enabled()) continue;
    TakeStroke(start);
    // TakeStroke can still refuse, for instance when there is no start collider, so success is
    // read from path itself.
    return path == p;
  }
  return false;
}

// Reset needs the path, so it comes before the pointer is cleared. targetQuarter goes back to 90
// so the next radial stroke starts in its first quarter.
void MyShapeManager::Release() {
  if (path) path->Reset();
  judge_.End();
  path = nullptr;
  pathFillImage = nullptr;
  targetQuarter = 90;
}

// Gives the degrees from the fill's origin in the fill's direction. With a clockwise fill from the
// top, a pointer straight to the right gives atan2 = -90, less 180 is -270, plus 360 is 90.
// radialAngleOffset comes off after the clamp, so the result can be negative.
float MyShapeManager::RadialAngle(Vec2 world) {
  direction = world - path->gameObject()->WorldPosition();
  clockWiseSign = pathFillImage->fillClockwise ? 1.f : -1.f;
  switch (pathFillImage->fillOrigin) {
    case FillSpec::Origin::Bottom:
      angleOffset = 0;
      break;
    case FillSpec::Origin::Right:
      angleOffset = 90 * clockWiseSign;
      break;
    case FillSpec::Origin::Top:
      angleOffset = -180;
      break;
    case FillSpec::Origin::Left:
      angleOffset = -90 * clockWiseSign;
      break;
  }
  float a = std::atan2(-clockWiseSign * direction.x, -direction.y) * 57.29578f + angleOffset;
  if (a < 0) a += 360;
  return std::clamp(a, 0.f, 360.f) - path->radialAngleOffset;
}

// Clamps the caller's point into the box spanned by the two ends, then measures its straight
// distance from the start; it does not project onto the line. For ends (0,0) and (3,4), a point at
// (3,0) gives 3/5 = 0.6. Ends that coincide count as fully filled.
float MyShapeManager::LinearShare(Vec2& world) {
  auto [a, b] = path->LinearEnds();
  Vec2 s = path->flip ? b : a, e = path->flip ? a : b;
  world.x = std::clamp(world.x, std::min(s.x, e.x), std::max(s.x, e.x));
  world.y = std::clamp(world.y, std::min(s.y, e.y), std::max(s.y, e.y));
  float whole = (e - s).Length();
  return whole > 0 ? (world - s).Length() / whole : 1;
}

void MyShapeManager::InkFill() {
  InkJudge::Verdict v = judge_.Move(PointerWorld());
  if (v == InkJudge::Verdict::Lost) {
    // Off the ink for more than a slip: the stroke drains as after a lift.
    shape->Invoke("EnableTracingHand", 1.0);
    Release();
    carrying_ = false;
    return;
  }
  // The fill follows the point reached on the centre line, not the finger, so wobble inside the
  // band does not show.
  clickPostion = judge_.Reached();
  float share = path->fillMethod == FillMethod::Radial ? std::fabs(RadialAngle(clickPostion) / 360)
                                                       : LinearShare(clickPostion);
  // What the fill shows never runs back while the finger goes on.
  fillAmount = std::max(pathFillImage->fillAmount, share);
  pathFillImage->SetFill(fillAmount);
  if (v == InkJudge::Verdict::Done) CompleteStroke();
}

void MyShapeManager::RadialFill() {
  clickPostion = PointerWorld();
  angle = RadialAngle(clickPostion);
  if (path->quarterRestriction) {
    // Jumping past the allowed quarter, or behind the start, empties the fill but keeps the stroke
    // held, and targetQuarter stays as it was.
    if (angle < 0 || angle > targetQuarter) {
      pathFillImage->SetFill(0);
      return;
    }
    // The limit opens a quarter ahead once half of it is reached: at 90, an angle of 50 raises it
    // to 180, and then 90 raises it to 270. Falling back under 45 closes it to 90 again.
    if (angle >= targetQuarter / 2)
      targetQuarter += 90;
    else if (angle < 45)
      targetQuarter = 90;
    targetQuarter = std::clamp(targetQuarter, 90.f, 360.f);
  }
  fillAmount = std::fabs(angle / 360);
  pathFillImage->SetFill(fillAmount);
  CheckStrokeComplete();
}

void MyShapeManager::LinearFill() {
  clickPostion = PointerWorld();
  fillAmount = LinearShare(clickPostion);
  pathFillImage->SetFill(fillAmount);
  CheckStrokeComplete();
}

void MyShapeManager::PointFill() {
  fillAmount = 1;
  pathFillImage->SetFill(1);
  CheckStrokeComplete();
}

// Not a plain query: it runs the part callback at the first unfinished path, so call it once per
// finished stroke. The last stroke gets no part callback.
bool MyShapeManager::ShapeDone() {
  for (Path* p : shape->DescendantPaths())
    if (!p->completed) {
      OnCompletedPartCallback.Run(engine());
      return false;
    }
  return true;
}

void MyShapeManager::CheckStrokeComplete() {
  // The parents may make tracing stricter or easier, within a safe range.
  if (fillAmount < TracingCompleteOffset(Prefs(), path->completeOffset)) return;
  CompleteStroke();
}

void MyShapeManager::CompleteStroke() {
  // The held stroke is cleared before the next is looked for, since TakeStroke sets the same
  // members and the test on path below relies on it.
  Path* done = path;
  judge_.End();
  done->completed = true;
  done->AutoFill();
  done->SetNumbersVisibility(false);
  path = nullptr;
  pathFillImage = nullptr;
  if (ShapeDone()) shape->completed = true;
  shape->ShowPathNumbers(shape->GetCurrentPathIndex());
  // Probed in the colliders' own (world) space, so a finger resting on the next stroke's
  // start point carries straight on.
  Vec2 at = PointerWorld();
  hit2d = engine().Physics().OverlapPoint(at);
  if (hit2d && hit2d->gameObject()->tag == "Start") {
    Path* next = nullptr;
    for (GameObject* o = hit2d->gameObject(); o && !next; o = o->Parent()) next = o->Get<Path>();
    if (next && shape->IsCurrentPath(next)) TakeStroke(hit2d);
  }
  // One pen motion runs on into the next segment when that starts where this one ended.
  carrying_ = engine().GetInput().PointerHeld() && !shape->completed;
  if (!path && carrying_) TakeNearStart(at);
}

void MyShapeManager::Again() { Invoke("ResetShape", 0.5); }

void MyShapeManager::ResetShape() {
  m_haveCompleteEventBeenInvoked = false;
  if (!shape) return;
  shape->completed = false;
  if (auto* anim = shape->gameObject()->Get<Animator>(); anim && anim->HasParameter("Completed"))
    anim->SetBool("Completed", false);
  // Drops a pending EnableTracingHand from an earlier lift, so that only the one scheduled below,
  // after the paths are emptied, brings the hand back.
  shape->CancelInvoke();
  shape->DisableTracingHand();
  for (Path* p : shape->DescendantPaths()) p->Reset();
  shape->Invoke("EnableTracingHand", 2.0);
  shape->ShowPathNumbers(shape->GetCurrentPathIndex());
}

void MyShapeManager::oncompleted() {
  OnCompletedWithDelay.Run(engine());
  // The hand shows only while the preference key is absent; its value does not matter.
  if (firstletter && hand) hand->SetActive(!Prefs().HasKey("guidedakheli"));
}

}  // namespace alefba
