/*
 * Keeps scene objects and a Box2D world in agreement and reports trigger overlaps. A step pushes
 * transforms changed by code into Box2D, advances it, writes moving bodies back to their objects,
 * then compares the overlapping pairs with those of the step before. Colliders and bodies register
 * plain pointers with the world and take them out on destruction. Fixtures carry their collider's
 * address, which is how queries get from Box2D back to components. A collider's fixtures sit on
 * the Box2D body of a Body on the same object, or else on a static body of its own, and they are
 * rebuilt when that Body comes or goes.
 */
#include "engine/physics/physics.h"

#include <box2d/box2d.h>

#include <algorithm>
#include <cmath>

#include "engine/core/engine.h"
#include "engine/core/scene.h"

namespace alefba {

namespace {

constexpr float kPi = 3.14159265358979f;
// Smaller differences count as no change, so float noise in a recomputed matrix neither re-sends a
// transform nor rebuilds fixtures.
constexpr float kPosEps = 1e-5f;
constexpr float kAngleEps = 1e-5f;
constexpr float kMapEps = 1e-5f;

b2Vec2 ToVec(Vec2 v) { return {v.x, v.y}; }
Vec2 FromB2(b2Vec2 v) { return {v.x, v.y}; }

bool Finite(Vec2 v) { return std::isfinite(v.x) && std::isfinite(v.y); }

// An object's world placement as a Box2D body sees it: origin and angle in radians.
struct Pose {
  Vec2 pos;
  float angle = 0;
};

// The angle is that of the local x axis in the world: a = 0, b = 1 gives pi/2. An object mirrored
// in x therefore reads as half a turn, and ShapeMap returns the flip in y that completes it.
Pose PoseOf(const GameObject& o) {
  Affine m = o.WorldMatrix();
  return {{m.tx, m.ty}, std::atan2(m.b, m.a)};
}

// A NaN compares as different, so callers test the position with Finite as well. Angles are not
// wrapped: pi and -pi count as a change.
bool SamePose(const Pose& p, Vec2 pos, float angle) {
  return std::fabs(p.pos.x - pos.x) < kPosEps && std::fabs(p.pos.y - pos.y) < kPosEps &&
         std::fabs(p.angle - angle) < kAngleEps;
}

// The object's world linear map with its rotation taken out: what turns local shape points into
// points of a body placed at the object's origin and angle (scale, flips, a parent's skew).
void ShapeMap(const GameObject& o, float out[4]) {
  // Multiplies by the inverse of the rotation PoseOf finds. Scale (2, 3) turned by 90 degrees has
  // a = 0, b = 2, c = -3, d = 0 and comes out as 2, 0, 0, 3. Both functions must take the angle
  // the same way, or fixtures would be turned against their body.
  Affine m = o.WorldMatrix();
  float th = std::atan2(m.b, m.a), cs = std::cos(th), sn = std::sin(th);
  out[0] = cs * m.a + sn * m.b;
  out[1] = -sn * m.a + cs * m.b;
  out[2] = cs * m.c + sn * m.d;
  out[3] = -sn * m.c + cs * m.d;
}

b2Vec2 MapPoint(const float m[4], Vec2 p) {
  return {m[0] * p.x + m[2] * p.y, m[1] * p.x + m[3] * p.y};
}

// Depth adds up through the parents: z 1 under a parent at z 2 is 3. Scale plays no part, and null
// gives 0.
float WorldZ(const GameObject* o) {
  float z = 0;
  for (; o; o = o->Parent()) z += o->transform.z;
  return z;
}

float Cross(b2Vec2 a, b2Vec2 b) { return a.x * b.y - a.y * b.x; }

// Box2D aborts on polygons it cannot hull or whose area is ~0; those get no fixture instead
// (an object scaled to nothing has no shape).
bool MakePolygon(const std::vector<b2Vec2>& in, b2PolygonShape& out) {
  // Corners closer than b2_linearSlop are merged first, so a box squeezed to zero width is left
  // with two points and fails the count below.
  std::vector<b2Vec2> pts;
  for (const b2Vec2& p : in) {
    if (!std::isfinite(p.x) || !std::isfinite(p.y)) return false;
    bool near = false;
    for (const b2Vec2& q : pts)
      if (b2DistanceSquared(p, q) < b2_linearSlop * b2_linearSlop) near = true;
    if (!near) pts.push_back(p);
  }
  if (pts.size() < 3 || pts.size() > size_t(b2_maxPolygonVertices)) return false;
  // The largest cross product is twice the area of the biggest triangle that has a corner at
  // pts[0]. Points in a line, such as (0,0), (1,0), (2,0), give 0 and are refused.
  float widest = 0;
  for (size_t i = 1; i < pts.size(); ++i)
    for (size_t j = i + 1; j < pts.size(); ++j)
      widest = std::max(widest, std::fabs(Cross(pts[i] - pts[0], pts[j] - pts[0])));
  if (widest < 1e-5f) return false;
  // Set takes the convex hull, so the winding of the input does not matter and a dent in the
  // outline is filled.
  out.Set(pts.data(), int32(pts.size()));
  return true;
}

// Reads back the address Build stored; a fixture without user data gives null, which the callers
// check.
Collider* ColliderOf(b2Fixture* f) { return reinterpret_cast<Collider*>(f->GetUserData().pointer); }

// Box2D 2.4 leaves a dynamic body without (dense) fixtures massless, and a massless body does not
// fall; it gets a unit mass instead, as earlier Box2D versions did.
void KeepMass(b2Body* body) {
  // Box2D works out mass anew when fixtures go or the type changes, so this is called again after
  // each such change here. A mass that came from density is left alone.
  if (!body || body->GetType() != b2_dynamicBody || body->GetMass() > 0) return;
  b2MassData m;
  m.mass = 1;
  m.center = b2Vec2_zero;
  m.I = 1;
  body->SetMassData(&m);
}

b2BodyType ToB2(BodyType t) {
  switch (t) {
    case BodyType::Dynamic:
      return b2_dynamicBody;
    case BodyType::Kinematic:
      return b2_kinematicBody;
    case BodyType::Static:
      break;
  }
  return b2_staticBody;
}

}  // namespace

// ---------------------------------------------------------------- PhysicsWorld

PhysicsWorld::PhysicsWorld(Engine& engine)
    : engine_(engine), world_(std::make_unique<b2World>(b2Vec2(0.f, -9.81f))) {}

PhysicsWorld::~PhysicsWorld() {
  // Anything still registered outlives us only on teardown; it must not touch freed Box2D data.
  for (Collider* c : colliders_) {
    // With world_ null, the component's own destructor skips Release and Remove. The Box2D bodies
    // themselves are freed along with the b2World.
    c->world_ = nullptr;
    c->fixtures_.clear();
    c->ownBody_ = c->hostBody_ = nullptr;
    c->built_ = false;
  }
  for (Body* b : bodies_) {
    b->world_ = nullptr;
    b->body_ = nullptr;
  }
}

Vec2 PhysicsWorld::Gravity() const { return FromB2(world_->GetGravity()); }
void PhysicsWorld::SetGravity(Vec2 g) { world_->SetGravity(ToVec(g)); }

void PhysicsWorld::Add(Collider* c) {
  // Serials only count up and are not reused, so a pair kept in overlaps_ cannot be mistaken for a
  // new collider that happens to get a freed one's address.
  c->serial_ = nextSerial_++;
  colliders_.push_back(c);
  bySerial_[c->serial_] = c;
}

void PhysicsWorld::Remove(Collider* c) {
  std::erase(colliders_, c);
  bySerial_.erase(c->serial_);
  // Dropping the pairs here is why a destroyed collider causes no Exit. This may run inside a
  // trigger callback, because ReportTriggers works from its own event list by then.
  std::erase_if(overlaps_,
                [&](const auto& p) { return p.first == c->serial_ || p.second == c->serial_; });
}

void PhysicsWorld::Add(Body* b) { bodies_.push_back(b); }
void PhysicsWorld::Remove(Body* b) { std::erase(bodies_, b); }

void PhysicsWorld::Sync() {
  // Box2D forbids moving bodies or changing fixtures while it is stepping.
  if (world_->IsLocked()) return;
  for (Body* b : bodies_) {
    // A disabled body is passed over; OnEnable places it afresh.
    if (!b->body_ || !b->body_->IsEnabled()) continue;
    Pose p = PoseOf(*b->gameObject());
    // A position that is not finite leaves the body at its last good place.
    if (!Finite(p.pos) || SamePose(p, b->syncedPos_, b->syncedAngle_)) continue;
    b->body_->SetTransform(ToVec(p.pos), p.angle);
    // A sleeping body would otherwise hang where it was put, even with nothing under it.
    b->body_->SetAwake(true);
    b->syncedPos_ = p.pos;
    b->syncedAngle_ = p.angle;
  }
  for (Collider* c : colliders_) {
    if (!c->built_) continue;
    // Colliders on a Body were already moved by the loop above; this handles the ones with a
    // static body of their own.
    if (c->ownBody_) {
      Pose p = PoseOf(*c->gameObject());
      if (Finite(p.pos) && !SamePose(p, c->syncedPos_, c->syncedAngle_)) {
        c->ownBody_->SetTransform(ToVec(p.pos), p.angle);
        c->syncedPos_ = p.pos;
        c->syncedAngle_ = p.angle;
      }
    }
    float map[4];
    // SetTransform cannot express scale or skew, so a changed map means new fixtures. Reshape
    // records the new map, hence one difference is enough to stop looking.
    ShapeMap(*c->gameObject(), map);
    for (int i = 0; i < 4; ++i)
      if (std::fabs(map[i] - c->shapeMap_[i]) > kMapEps) {
        c->Reshape();
        break;
      }
  }
}

void PhysicsWorld::Step(double dt) {
  Sync();
  // 8 velocity and 3 position iterations.
  world_->Step(float(dt), 8, 3);
  for (Body* b : bodies_) {
    b2Body* body = b->body_;
    if (!body || !body->IsEnabled() || !body->IsAwake()) continue;
    // A kinematic body at rest is left out, as are static and sleeping ones, so their objects keep
    // exactly the transform that code gave them.
    bool moving =
        body->GetType() == b2_dynamicBody ||
        (body->GetType() == b2_kinematicBody &&
         (body->GetLinearVelocity().LengthSquared() > 0 || body->GetAngularVelocity() != 0));
    if (!moving) continue;
    GameObject* o = b->gameObject();
    o->SetWorldPosition(FromB2(body->GetPosition()));
    // The transform holds degrees relative to the parent: a body at pi/2 under a parent turned by
    // 30 gets 90 - 30 = 60.
    float parentRotation = o->Parent() ? o->Parent()->WorldRotation() : 0.f;
    if (!body->IsFixedRotation() || body->GetAngularVelocity() != 0)
      o->transform.rotation = body->GetAngle() * 180.f / kPi - parentRotation;
    // What the object now reads, so the next step does not take it for a move by code.
    Pose p = PoseOf(*o);
    b->syncedPos_ = p.pos;
    b->syncedAngle_ = p.angle;
  }
  // Runs after every object is written back, so callbacks see the positions of this step.
  ReportTriggers();
}

// Finds all overlapping pairs, compares them with the last step's, and only then calls components.
// Callbacks can thus change colliders without disturbing the search.
void PhysicsWorld::ReportTriggers() {
  struct Candidates : b2QueryCallback {
    std::vector<b2Fixture*> found;
    bool ReportFixture(b2Fixture* f) override {
      found.push_back(f);
      return true;
    }
  };
  std::set<std::pair<uint64_t, uint64_t>> now;
  for (Collider* c : colliders_) {
    // Two solid colliders are not paired, since the search starts from triggers. Having fixtures
    // implies a host body, so the order of these tests protects the dereference. A disabled body
    // has no boxes in the broad phase, which GetAABB below needs.
    if (!c->isTrigger || c->fixtures_.empty() || !c->hostBody_->IsEnabled()) continue;
    for (b2Fixture* f : c->fixtures_) {
      for (int32 child = 0; child < f->GetShape()->GetChildCount(); ++child) {
        Candidates q;
        // The broad-phase boxes are larger than the shapes, so this yields candidates;
        // b2TestOverlap decides.
        world_->QueryAABB(&q, f->GetAABB(child));
        for (b2Fixture* g : q.found) {
          Collider* other = ColliderOf(g);
          if (!other || other == c || other->gameObject() == c->gameObject() ||
              g->GetBody() == f->GetBody())
            continue;
          // Lower serial first: 7 meeting 3 is stored as (3, 7), so two triggers that find each
          // other make one pair. An edge with many fixtures counts once as well.
          std::pair<uint64_t, uint64_t> key = std::minmax(c->serial_, other->serial_);
          if (now.count(key)) continue;
          for (int32 gc = 0; gc < g->GetShape()->GetChildCount(); ++gc)
            if (b2TestOverlap(f->GetShape(), child, g->GetShape(), gc, f->GetBody()->GetTransform(),
                              g->GetBody()->GetTransform())) {
              now.insert(key);
              break;
            }
        }
      }
    }
  }

  enum class Kind { Enter, Stay, Exit };
  struct Event {
    Kind kind;
    uint64_t a, b;
  };
  // With (1,2) and (1,3) before and (1,3) and (2,3) now, the events are Exit 1-2, Stay 1-3, Enter
  // 2-3. Exits come before the rest.
  std::vector<Event> events;
  for (auto& p : overlaps_)
    if (!now.count(p)) events.push_back({Kind::Exit, p.first, p.second});
  for (auto& p : now)
    events.push_back({overlaps_.count(p) ? Kind::Stay : Kind::Enter, p.first, p.second});
  // Replaced before any callback runs, so a collider removed by a callback is erased from the new
  // set.
  overlaps_ = std::move(now);

  auto find = [&](uint64_t serial) -> Collider* {
    auto it = bySerial_.find(serial);
    return it == bySerial_.end() ? nullptr : it->second;
  };
  // A callback may disable or destroy anything, so every call re-checks both sides.
  auto pairAlive = [&](const Event& e, Collider*& a, Collider*& b) {
    a = find(e.a);
    b = find(e.b);
    if (!a || !b || a->gameObject()->PendingDestroy() || b->gameObject()->PendingDestroy())
      return false;
    // Exit asks only that both still exist, because a collider that was just disabled still owes
    // one. Enter and Stay need both to be live.
    return e.kind == Kind::Exit || (a->Live() && b->Live());
  };
  auto send = [&](Collider& self, Collider& other, Kind kind) {
    GameObject* o = self.gameObject();
    // Copied first, so a component added by a callback cannot upset the loop.
    std::vector<Component*> comps;
    for (auto& comp : o->Components()) comps.push_back(comp.get());
    for (Component* comp : comps) {
      // Checked before each call, since an earlier component may have switched this one off. An
      // object that was deactivated hears no Exit itself, though the other side does.
      if (!comp->enabled() || !comp->awoken_ || !o->ActiveInHierarchy()) continue;
      Guarded(*comp, "trigger", [&] {
        switch (kind) {
          case Kind::Enter:
            comp->OnTriggerEnter(other);
            break;
          case Kind::Stay:
            comp->OnTriggerStay(other);
            break;
          case Kind::Exit:
            comp->OnTriggerExit(other);
            break;
        }
      });
    }
  };
  for (const Event& e : events) {
    Collider *a, *b;
    if (!pairAlive(e, a, b)) continue;
    // Lower serial is told first. The pointers are looked up again before the second call, as the
    // first may have destroyed either side.
    send(*a, *b, e.kind);
    if (!pairAlive(e, a, b)) continue;
    send(*b, *a, e.kind);
  }
}

void PhysicsWorld::SortNearestFirst(std::vector<Collider*>& hits) const {
  // Scene order as the path of child indices from the root; the process-wide root comes last.
  auto order = [&](const GameObject* o) {
    // The third child of the active scene's first top-level object gets {0, 0, 2}.
    std::vector<size_t> path;
    for (; o && o->Parent(); o = o->Parent()) {
      const auto& siblings = o->Parent()->Children();
      for (size_t i = 0; i < siblings.size(); ++i)
        if (siblings[i].get() == o) {
          path.push_back(i);
          break;
        }
    }
    // The loop ends at a root, so this leading 0 or 1 ranks objects outside the active scene above
    // those in it at equal z.
    bool active = engine_.ActiveScene() && o == &engine_.ActiveScene()->Root();
    path.push_back(active ? 0 : 1);
    std::reverse(path.begin(), path.end());
    return path;
  };
  struct Keyed {
    Collider* c;
    float z;
    std::vector<size_t> order;
  };
  std::vector<Keyed> keyed;
  // Keys are built once per hit, as walking the parents in each comparison would cost far more.
  for (Collider* c : hits) keyed.push_back({c, WorldZ(c->gameObject()), order(c->gameObject())});
  // Paths compare element by element and a longer one wins a tie, so a child comes before its
  // parent. Colliders on one object have equal keys and keep the order of the query.
  std::stable_sort(keyed.begin(), keyed.end(), [](const Keyed& a, const Keyed& b) {
    if (a.z != b.z) return a.z < b.z;
    return a.order > b.order;  // later in the scene is on top
  });
  for (size_t i = 0; i < hits.size(); ++i) hits[i] = keyed[i].c;
}

std::vector<Collider*> PhysicsWorld::OverlapPointAll(Vec2 p) {
  std::vector<Collider*> hits;
  if (!Finite(p)) return hits;
  Sync();
  struct Probe : b2QueryCallback {
    b2Vec2 point;
    std::vector<Collider*>* hits;
    bool ReportFixture(b2Fixture* f) override {
      Collider* c = ColliderOf(f);
      // The box query is coarse; TestPoint is the real test. A collider is listed once however
      // many of its fixtures match.
      if (c && f->TestPoint(point) && std::find(hits->begin(), hits->end(), c) == hits->end())
        hits->push_back(c);
      return true;
    }
  } probe;
  probe.point = ToVec(p);
  probe.hits = &hits;
  b2AABB box;
  box.lowerBound = {p.x - 1e-4f, p.y - 1e-4f};
  box.upperBound = {p.x + 1e-4f, p.y + 1e-4f};
  world_->QueryAABB(&probe, box);
  SortNearestFirst(hits);
  return hits;
}

Collider* PhysicsWorld::OverlapPoint(Vec2 p) {
  auto hits = OverlapPointAll(p);
  return hits.empty() ? nullptr : hits.front();
}

RaycastHit PhysicsWorld::Raycast(Vec2 origin, Vec2 direction, float maxDistance) {
  RaycastHit hit;
  float len = direction.Length();
  // Written as negated comparisons so that NaN is turned away too.
  if (!Finite(origin) || !(len > 1e-9f) || !(maxDistance > 0) || !std::isfinite(maxDistance))
    return hit;
  Sync();
  struct Ray : b2RayCastCallback {
    RaycastHit* hit;
    // Box2D's fractions run from 0 to 1, so any first hit beats 2.
    float best = 2;
    float ReportFixture(b2Fixture* f, const b2Vec2& point, const b2Vec2& normal,
                        float fraction) override {
      Collider* c = ColliderOf(f);
      if (!c) return -1;  // not ours: ignore it and go on
      if (fraction < best) {
        best = fraction;
        hit->collider = c;
        hit->point = FromB2(point);
        hit->normal = FromB2(normal);
      }
      // Box2D reports hits in no set order. Returning the fraction cuts the ray off there, so
      // farther fixtures drop out.
      return fraction;
    }
  } ray;
  ray.hit = &hit;
  // The direction need not have unit length: (3, 4) with a distance of 10 ends at origin + (6, 8).
  // A hit at fraction 0.25 is then 2.5 away.
  Vec2 end = origin + direction * (maxDistance / len);
  world_->RayCast(&ray, ToVec(origin), ToVec(end));
  if (hit.collider) hit.distance = ray.best * maxDistance;
  return hit;
}

// ---------------------------------------------------------------- Collider

void Collider::Declare(Declarer<Collider>& d) {
  d.Enum("shape", &Collider::shape,
         {{"box", Shape::Box},
          {"circle", Shape::Circle},
          {"edge", Shape::Edge},
          {"polygon", Shape::Polygon}})
      .Field("size", &Collider::size)
      .Field("radius", &Collider::radius)
      .Field("offset", &Collider::offset)
      .Field("points", &Collider::points)
      .Field("isTrigger", &Collider::isTrigger)
      .Field("density", &Collider::density)
      .Field("friction", &Collider::friction)
      .Field("bounciness", &Collider::bounciness)
      .Op("Enable", &Collider::Enable)
      .Op("Disable", &Collider::Disable)
      .Op<bool>("SetEnabled", &Collider::SetEnabled);
}
ALEFBA_COMPONENT(Collider, "Collider")

Collider::~Collider() {
  // OnDestroy or the world's own destructor may already have cleared world_, which leaves nothing
  // to do.
  if (world_) {
    Release();
    world_->Remove(this);
  }
}

// Only the fields of the chosen shape are checked, so a circle with a zero size passes.
std::string Collider::CheckFields() const {
  switch (shape) {
    case Shape::Box:
      if (!(size.x > 0 && size.y > 0)) return "a box needs a positive \"size\" [width, height]";
      break;
    case Shape::Circle:
      if (!(radius > 0)) return "a circle needs a positive \"radius\"";
      break;
    case Shape::Edge:
      // No points at all is accepted, as SetPoints can supply them later; a single one cannot make
      // a segment.
      if (points.size() == 1) return "an edge needs at least two \"points\"";
      break;
    case Shape::Polygon: {
      if (points.size() < 3 || points.size() > 8)
        return "a polygon needs 3 to 8 \"points\" (it has " + std::to_string(points.size()) + ")";
      std::vector<b2Vec2> pts;
      for (Vec2 p : points) pts.push_back(ToVec(p));
      b2PolygonShape probe;
      // The same test Build applies, but on unscaled points: a polygon that passes here can still
      // get no fixture when its object is scaled to nothing.
      if (!MakePolygon(pts, probe)) return "the polygon's \"points\" enclose no area";
      break;
    }
  }
  return "";
}

Body* Collider::AttachedBody() const {
  Body* b = gameObject() ? gameObject()->Get<Body>() : nullptr;
  // A dying Body counts as absent, so colliders rebuilt during Body::Release stand alone instead
  // of asking it for a body again.
  return b && !b->dying_ ? b : nullptr;
}

void Collider::Awake() {
  if (world_) return;
  world_ = &engine().Physics();
  world_->Add(this);
}

void Collider::OnEnable() {
  // Build needs world_, so registration comes first if Awake has not run yet.
  if (!world_) Awake();
  Build();
}

// The collider stays registered and keeps its serial, which lets the next step still deliver Exit.
void Collider::OnDisable() { Release(); }

void Collider::OnDestroy() {
  if (!world_) return;
  Release();
  world_->Remove(this);
  world_ = nullptr;
}

void Collider::Build() {
  if (built_ || !Live()) return;
  b2World* w = world_->B2();
  if (w->IsLocked()) return;
  GameObject& o = *gameObject();
  Pose pose = PoseOf(o);
  // Box2D needs finite placements, so the origin stands in until Sync sees a usable position.
  if (!Finite(pose.pos)) pose = {};
  if (Body* body = AttachedBody()) {
    // Ensure may reshape the other colliders on this object. built_ is still false here, which
    // keeps this one out of that; otherwise its fixtures would be made twice.
    hostBody_ = body->Ensure();
  } else {
    b2BodyDef def;
    def.type = b2_staticBody;
    def.position = ToVec(pose.pos);
    def.angle = pose.angle;
    ownBody_ = hostBody_ = w->CreateBody(&def);
    syncedPos_ = pose.pos;
    syncedAngle_ = pose.angle;
  }
  // Set even when Ensure gave no body: once one is made, Ensure finds this collider by built_ and
  // its differing hostBody_ and reshapes it.
  built_ = true;
  ShapeMap(o, shapeMap_);
  if (!hostBody_) return;

  b2FixtureDef def;
  def.isSensor = isTrigger;
  def.density = density;
  def.friction = friction;
  def.restitution = bounciness;
  def.userData.pointer = reinterpret_cast<uintptr_t>(this);
  auto add = [&](const b2Shape& s) {
    // CreateFixture clones the shape, so a local one will do.
    def.shape = &s;
    fixtures_.push_back(hostBody_->CreateFixture(&def));
  };
  const float* m = shapeMap_;
  switch (shape) {
    case Shape::Box: {
      Vec2 h = size * 0.5f;
      // Corners are mapped one by one, so skew gives a parallelogram. Size (2, 1) at offset (1, 0)
      // under scale 2 spans x 0 to 4 and y -1 to 1.
      std::vector<b2Vec2> corners = {
          MapPoint(m, offset + Vec2{-h.x, -h.y}), MapPoint(m, offset + Vec2{h.x, -h.y}),
          MapPoint(m, offset + Vec2{h.x, h.y}), MapPoint(m, offset + Vec2{-h.x, h.y})};
      b2PolygonShape poly;
      if (MakePolygon(corners, poly)) add(poly);
      break;
    }
    case Shape::Polygon: {
      std::vector<b2Vec2> pts;
      for (Vec2 p : points) pts.push_back(MapPoint(m, offset + p));
      b2PolygonShape poly;
      if (MakePolygon(pts, poly)) add(poly);
      break;
    }
    case Shape::Circle: {
      // A Box2D circle cannot become an ellipse, so the larger axis scale wins: radius 0.5 under
      // scale (2, 3) becomes 1.5.
      float sx = std::hypot(m[0], m[1]), sy = std::hypot(m[2], m[3]);
      b2CircleShape circle;
      circle.m_p = MapPoint(m, offset);
      circle.m_radius = radius * std::max(sx, sy);
      if (circle.m_radius > 1e-4f && std::isfinite(circle.m_radius)) add(circle);
      break;
    }
    case Shape::Edge: {
      // Two-sided segments: a chain in Box2D 2.4 collides from one side only.
      b2Vec2 last{};
      bool have = false;
      for (Vec2 p : points) {
        b2Vec2 q = MapPoint(m, offset + p);
        if (!std::isfinite(q.x) || !std::isfinite(q.y)) continue;
        // Distance is measured from the last point kept, so many tiny moves still add up to a
        // segment. A point that is not finite is dropped and its neighbours are joined.
        if (have && b2DistanceSquared(q, last) < b2_linearSlop * b2_linearSlop) continue;
        if (have) {
          b2EdgeShape edge;
          edge.SetTwoSided(last, q);
          add(edge);
        }
        last = q;
        have = true;
      }
      break;
    }
  }
  // Done after the fixtures, when the mass from their densities is known. An own body is static
  // and needs none.
  if (!ownBody_) KeepMass(hostBody_);
}

void Collider::Release() {
  if (!built_) return;
  b2World* w = world_ ? world_->B2() : nullptr;
  if (w && !w->IsLocked()) {
    // A shared body loses just this collider's fixtures and may end up massless; an own body goes
    // as a whole.
    if (hostBody_)
      for (b2Fixture* f : fixtures_) hostBody_->DestroyFixture(f);
    if (ownBody_)
      w->DestroyBody(ownBody_);
    else
      KeepMass(hostBody_);
  }
  fixtures_.clear();
  ownBody_ = hostBody_ = nullptr;
  built_ = false;
}

// Does nothing while unbuilt, as the next Build reads the fields anyway. The serial survives, so
// an overlap that outlasts the rebuild goes on as Stay and not as a new Enter.
void Collider::Reshape() {
  if (!built_) return;
  Release();
  Build();
}

// The setters rebuild at once, while a plain write to a public field waits for the next rebuild.
void Collider::SetPoints(std::vector<Vec2> pts) {
  points = std::move(pts);
  Reshape();
}
void Collider::SetSize(Vec2 s) {
  size = s;
  Reshape();
}
void Collider::SetRadius(float r) {
  radius = r;
  Reshape();
}
void Collider::SetOffset(Vec2 o) {
  offset = o;
  Reshape();
}

bool Collider::ContainsPoint(Vec2 p) {
  if (!Live() || !Finite(p)) return false;
  // Sync may rebuild this collider, so hostBody_ and fixtures_ must be read after it.
  world_->Sync();
  if (!hostBody_ || !hostBody_->IsEnabled()) return false;
  for (b2Fixture* f : fixtures_)
    if (f->TestPoint(ToVec(p))) return true;
  return false;
}

// ---------------------------------------------------------------- Body

void Body::Declare(Declarer<Body>& d) {
  // "type" names the component kind in scene files, so the field has its own name.
  d.Enum("bodyType", &Body::type,
         {{"dynamic", BodyType::Dynamic},
          {"kinematic", BodyType::Kinematic},
          {"static", BodyType::Static}})
      .Field("gravityScale", &Body::gravityScale)
      .Field("fixedRotation", &Body::fixedRotation)
      .Field("velocity", &Body::velocity)
      .Op("SetType", &Body::SetTypeByName);
}
ALEFBA_COMPONENT(Body, "Body")

Body::~Body() {
  if (world_) {
    Release();
    world_->Remove(this);
  }
}

b2Body* Body::Ensure() {
  if (body_) return body_;
  // A collider's Build can get here before this component's Awake; Awake then sees world_ set and
  // does not register twice.
  if (!world_) {
    if (!scene()) return nullptr;
    world_ = &engine().Physics();
    world_->Add(this);
  }
  b2World* w = world_->B2();
  if (w->IsLocked()) return nullptr;
  Pose pose = PoseOf(*gameObject());
  if (!Finite(pose.pos)) pose = {};
  b2BodyDef def;
  def.type = ToB2(type);
  def.position = ToVec(pose.pos);
  def.angle = pose.angle;
  def.gravityScale = gravityScale;
  def.fixedRotation = fixedRotation;
  def.linearVelocity = type == BodyType::Static ? b2Vec2_zero : ToVec(velocity);
  // Made disabled when the component is off, so colliders can attach without starting the
  // simulation.
  def.enabled = IsActiveAndEnabled();
  def.userData.pointer = reinterpret_cast<uintptr_t>(this);
  body_ = w->CreateBody(&def);
  KeepMass(body_);
  syncedPos_ = pose.pos;
  syncedAngle_ = pose.angle;
  // Colliders built before this body existed stood on their own; they join it now.
  for (auto& comp : gameObject()->Components())
    if (auto* c = dynamic_cast<Collider*>(comp.get()); c && c->built_ && c->hostBody_ != body_)
      c->Reshape();
  return body_;
}

void Body::Release() {
  if (!body_) return;
  // Colliders on this body let go of their fixtures first; the ones that stay live stand alone.
  dying_ = true;
  // Gathered before releasing, because Release clears the hostBody_ this test relies on.
  // DestroyBody frees any fixtures left on the body, so the riders must let go of theirs first.
  std::vector<Collider*> riders;
  for (auto& comp : gameObject()->Components())
    if (auto* c = dynamic_cast<Collider*>(comp.get()); c && c->hostBody_ == body_)
      riders.push_back(c);
  for (Collider* c : riders) c->Release();
  if (world_ && !world_->B2()->IsLocked()) world_->B2()->DestroyBody(body_);
  body_ = nullptr;
  // dying_ is set and body_ is null by now, so live riders get static bodies of their own; Build
  // turns the others away.
  for (Collider* c : riders) c->Build();
}

void Body::Awake() {
  if (world_) return;
  world_ = &engine().Physics();
  world_->Add(this);
}

void Body::OnEnable() {
  if (!Ensure()) return;
  // The object may have moved while Sync was passing over this body, so it is placed before it is
  // enabled and does not appear at its old spot.
  Pose p = PoseOf(*gameObject());
  if (Finite(p.pos)) {
    body_->SetTransform(ToVec(p.pos), p.angle);
    syncedPos_ = p.pos;
    syncedAngle_ = p.angle;
  }
  body_->SetEnabled(true);
}

void Body::OnDisable() {
  // The body is kept with its fixtures and velocity, but the colliders on it drop out of steps and
  // probes until it is enabled again.
  if (body_ && !world_->B2()->IsLocked()) body_->SetEnabled(false);
}

void Body::OnDestroy() {
  if (!world_) return;
  Release();
  world_->Remove(this);
  world_ = nullptr;
}

void Body::SetType(BodyType t) {
  type = t;
  // Without a Box2D body the stored type is enough: Ensure reads it later.
  if (!body_) return;
  body_->SetType(ToB2(t));
  KeepMass(body_);
  if (t != BodyType::Dynamic) {
    body_->SetLinearVelocity(b2Vec2_zero);
    body_->SetAngularVelocity(0);
  }
}

// Names must match exactly, capitals included.
void Body::SetTypeByName(const std::string& name) {
  static const std::vector<std::pair<std::string, BodyType>> kNames = {
      {"dynamic", BodyType::Dynamic},
      {"kinematic", BodyType::Kinematic},
      {"static", BodyType::Static}};
  for (auto& [n, t] : kNames)
    if (n == name) return SetType(t);
  if (scene()) {
    std::string near = NearestName(name, {"dynamic", "kinematic", "static"});
    engine().Error("Body of \"" + gameObject()->Path() + "\": no body type \"" + name + "\"" +
                   (near.empty() ? "" : " (did you mean \"" + near + "\"?)"));
  }
}

void Body::SetVelocity(Vec2 v) {
  // Kept as the starting velocity for a body not made yet; Velocity() reads Box2D once there is
  // one.
  velocity = v;
  if (body_ && type != BodyType::Static) {
    body_->SetLinearVelocity(ToVec(v));
    body_->SetAwake(true);
  }
}

Vec2 Body::Velocity() const { return body_ ? FromB2(body_->GetLinearVelocity()) : velocity; }

void Body::SetGravityScale(float s) {
  gravityScale = s;
  if (body_) body_->SetGravityScale(s);
}

// The engine's fixed steps run the world; it is made before the scenes and ended after them.
ALEFBA_SUBSYSTEM(PhysicsWorld, 10);

// The subsystem must exist by the time this is called, as the result is dereferenced directly.
PhysicsWorld& Engine::Physics() {
  static const std::type_index kind(typeid(PhysicsWorld));
  return *static_cast<PhysicsWorld*>(FindSubsystem(kind));
}

}  // namespace alefba
