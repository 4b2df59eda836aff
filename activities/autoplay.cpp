#include "activities/autoplay.h"

#include <algorithm>
#include <cmath>
#include <functional>

#include "activities/draw_manager.h"
#include "activities/my_shape_manager.h"
#include "activities/path.h"
#include "activities/point_to_point.h"
#include "activities/shape.h"
#include "engine/core/scene.h"
#include "engine/physics/physics.h"
#include "engine/render/camera.h"
#include "engine/render/sprite.h"

namespace alefba {

namespace {
template <class T>
void Collect(GameObject& o, std::vector<T*>& out) {
  for (auto& c : o.Children()) {
    if (!c->ActiveSelf()) continue;
    for (auto& comp : c->Components())
      if (auto* t = dynamic_cast<T*>(comp.get()); t && t->enabled()) out.push_back(t);
    Collect(*c, out);
  }
}
constexpr float kPi = 3.14159265358979f;
}  // namespace

void Autoplayer::Add(Step::Kind kind, Vec2 world, double dt) {
  cursor_ += dt;
  plan_.push_back({cursor_, kind, world});
}

bool Autoplayer::PlanTracing(MyShapeManager& m) {
  Shape* shape = m.shape.Get();
  if (!shape || !shape->gameObject()->ActiveInHierarchy()) return false;
  const double frame = engine_.DeltaTime();
  for (const Ref<Path>& ref : shape->paths) {
    Path* p = ref.Get();
    if (!p) continue;
    Collider* start = p->StartCollider();
    Vec2 s = start ? start->gameObject()->WorldPosition() : p->gameObject()->WorldPosition();
    Add(Step::Kind::Down, s, 0.35);
    if (p->fillMethod == FillMethod::Radial) {
      Sprite* fill = p->FillImage();
      float sign = fill && !fill->fillClockwise ? -1.f : 1.f;
      FillSpec::Origin origin = fill ? fill->fillOrigin : FillSpec::Origin::Bottom;
      float offset = origin == FillSpec::Origin::Right  ? 90 * sign
                     : origin == FillSpec::Origin::Top  ? -180
                     : origin == FillSpec::Origin::Left ? -90 * sign
                                                        : 0;
      Vec2 c = p->gameObject()->WorldPosition(), d = s - c;
      float r = std::max(0.05f, d.Length());
      float a0 = std::atan2(-sign * d.x, -d.y) * 180 / kPi + offset;
      if (a0 < 0) a0 += 360;
      float a1 = std::min(359.f, p->completeOffset * 360 + p->radialAngleOffset + 6);
      float step = kDegreesPerSecond * float(frame) * 2;
      for (float a = a0; a < a1 + step; a += step) {
        float b = (std::min(a, a1) - offset) * kPi / 180;
        Add(Step::Kind::Move, c + Vec2{-sign * std::sin(b), -std::cos(b)} * r, frame * 2);
      }
    } else if (p->fillMethod == FillMethod::Linear) {
      auto [a, b] = p->LinearEnds();
      Vec2 from = p->flip ? b : a, to = p->flip ? a : b;
      Vec2 end = to + (to - from) * 0.04f;
      float length = (end - s).Length();
      int n = std::max(2, int(std::ceil(length / kUnitsPerSecond / (frame * 2))));
      for (int i = 1; i <= n; ++i) Add(Step::Kind::Move, s + (end - s) * (float(i) / n), frame * 2);
    }
    Add(Step::Kind::Up, plan_.back().world, frame * 2);
  }
  return true;
}

bool Autoplayer::PlanDots(DrawManager& m) {
  std::vector<PointTopoint*> dots;
  std::function<void(GameObject&)> all = [&](GameObject& o) {
    for (auto& c : o.Children()) {
      if (auto* d = c->Get<PointTopoint>(); d && d->DM == &m) dots.push_back(d);
      all(*c);
    }
  };
  all(engine_.ActiveScene()->Root());
  std::sort(dots.begin(), dots.end(), [](auto* a, auto* b) { return a->button < b->button; });
  if (dots.empty()) return false;
  const double frame = engine_.DeltaTime();
  for (size_t i = 0; i < dots.size(); ++i) {
    Vec2 at = dots[i]->gameObject()->WorldPosition();
    Add(Step::Kind::Down, at, 0.4);
    if (i + 1 < dots.size()) {
      Vec2 to = dots[i + 1]->gameObject()->WorldPosition();
      int n = std::max(2, int(std::ceil((to - at).Length() / kUnitsPerSecond / (frame * 2))));
      // Stop short of the next dot: the press on it is what counts.
      for (int k = 1; k <= n; ++k) Add(Step::Kind::Move, at + (to - at) * (0.9f * k / n), frame * 2);
    }
    Add(Step::Kind::Up, plan_.empty() ? at : plan_.back().world, frame * 2);
  }
  return true;
}

void Autoplayer::BeforeFrame() {
  Scene* scene = engine_.ActiveScene();
  if (!scene) return;
  if (engine_.ActiveSceneName() != scene_) {
    scene_ = engine_.ActiveSceneName();
    plan_.clear();
    played_.clear();
  }
  if (plan_.empty()) {
    cursor_ = engine_.Time();
    std::vector<MyShapeManager*> managers;
    Collect(scene->Root(), managers);
    for (auto* m : managers)
      if (!played_.count(m->id()) && PlanTracing(*m)) {
        played_.insert(m->id());
        break;
      }
    if (plan_.empty()) {
      std::vector<DrawManager*> pages;
      Collect(scene->Root(), pages);
      for (auto* m : pages)
        if (!played_.count(m->id()) && PlanDots(*m)) {
          played_.insert(m->id());
          break;
        }
    }
  }
  Camera* cam = engine_.MainCamera();
  Input& in = engine_.GetInput();
  while (cam && !plan_.empty() && plan_.front().at <= engine_.Time() + 1e-9) {
    const Step& s = plan_.front();
    Vec2 screen = cam->WorldToScreenPoint(s.world);
    if (s.kind == Step::Kind::Down) in.PointerDown(screen);
    else if (s.kind == Step::Kind::Move) in.PointerMove(screen);
    else in.PointerUp(screen);
    plan_.pop_front();
    // One event of a kind per frame keeps a press and its release in separate frames.
    if (s.kind != Step::Kind::Move) break;
  }
}

}  // namespace alefba
