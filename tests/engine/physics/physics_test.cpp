/*
 * Checks the physics world through the objects and components a scene uses: falling and moving
 * bodies, trigger calls, point and ray probes, and the collider fields of scene files. The fixture
 * builds objects in an empty engine, and a test then advances either the physics alone with
 * Steps() or whole engine frames. Results are read from transforms, from probes, from the counts
 * of a TriggerProbe or from the collected errors. Physics steps are enough for motion and
 * triggers, but destroyed objects are cleared out by a frame, so tests that destroy something run
 * one.
 */
#include "engine/physics/physics.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>

#include "engine/core/engine.h"
#include "engine/core/scene.h"
#include "platform/preference_store.h"
#include "tests/support/empty_engine_test.h"

namespace alefba {
namespace {

// Counts the trigger calls its object gets; a test may hook a reaction onto them.
class TriggerProbe : public Component {
 public:
  static void Declare(Declarer<TriggerProbe>&) {}
  int enter = 0, stay = 0, exit = 0;
  std::vector<std::string> log;
  // Optional reactions, run from inside the trigger call, so they can disable or destroy the other
  // object while the world is still reporting.
  std::function<void(Collider&)> onEnter, onStay;
  void OnTriggerEnter(Collider& other) override {
    // Counted and logged before the hook runs, so what the hook does to the other object cannot
    // lose the call.
    ++enter;
    log.push_back("enter " + other.gameObject()->name);
    if (onEnter) onEnter(other);
  }
  void OnTriggerStay(Collider& other) override {
    // Not logged, since it comes with each step of an overlap and would bury the enters and exits.
    ++stay;
    if (onStay) onStay(other);
  }
  void OnTriggerExit(Collider& other) override {
    ++exit;
    log.push_back("exit " + other.gameObject()->name);
  }
};
ALEFBA_COMPONENT(TriggerProbe, "PhysicsTestTriggerProbe")

class PhysicsTest : public test_support::EmptyEngineTest {
 protected:
  PhysicsWorld& World() { return engine->Physics(); }

  // Builds an object off-scene (so its components are set up before they wake), then adds it.
  GameObject* Make(const std::string& name, Vec2 pos,
                   const std::function<void(GameObject&)>& setup = {},
                   GameObject* parent = nullptr) {
    auto o = std::make_unique<GameObject>(name);
    o->transform.position = pos;
    if (setup) setup(*o);
    // Ownership passes to the parent, or to the scene's root when none is given. The returned
    // pointer is borrowed and lasts until the object is destroyed.
    return (parent ? parent : &engine->ActiveScene()->Root())->AddChild(std::move(o));
  }
  // The size is the full width and height around the object's position, so the default box reaches
  // 0.5 to each side. Many expected numbers below come from that.
  GameObject* Box(const std::string& name, Vec2 pos, Vec2 size = {1, 1}, bool trigger = false) {
    return Make(name, pos, [&](GameObject& o) {
      auto* c = o.Add<Collider>();
      c->size = size;
      c->isTrigger = trigger;
    });
  }
  GameObject* Ground(float y = 0) {
    return Make("Ground", {0, y}, [](GameObject& o) {
      auto* c = o.Add<Collider>();
      c->shape = Collider::Shape::Edge;
      // A floor without thickness, 40 units wide and centred on x = 0.
      c->points = {{-20, 0}, {20, 0}};
    });
  }
  void Steps(int n) {
    // Steps the world directly with no engine frame around it, so a test knows the exact number of
    // steps. 50 of them make one second.
    for (int i = 0; i < n; ++i) World().Step(Engine::kFixedStep);
  }
};

// ---------------------------------------------------------------- simulation

TEST_F(PhysicsTest, DynamicBoxFallsAndRestsOnEdge) {
  Ground();
  GameObject* box = Box("Crate", {0, 4});
  box->Add<Body>();
  for (int i = 0; i < 360; ++i) engine->Frame(nullptr);  // 6 s of frames, 300 physics steps
  // The box rests with its centre half its height above the edge. The tolerance allows for the
  // small gap or overlap Box2D leaves at a contact.
  EXPECT_NEAR(box->transform.position.y, 0.5f, 0.03f);
  EXPECT_NEAR(box->transform.position.x, 0.f, 1e-3f);
  EXPECT_NEAR(box->Get<Body>()->Velocity().y, 0.f, 0.01f);
  EXPECT_TRUE(errors.empty());
}

TEST_F(PhysicsTest, BodyUnderTransformedParentLandsInWorldSpace) {
  struct Case {
    Vec2 parentPos;
    float parentScale;
    // Half of the unit box times the parent's scale: 0.5, 1.0 and 0.25.
    float expectedWorldY;  // the box's half height in world units, resting on y = 0
  };
  for (Case c : {Case{{0, 0}, 1, 0.5f}, Case{{3, 1}, 2, 1.0f}, Case{{-2, 5}, 0.5f, 0.25f}}) {
    SCOPED_TRACE(c.parentScale);
    for (auto& child : engine->ActiveScene()->Root().Children()) child->Destroy();
    // The frame clears out the objects destroyed above, so a case does not meet the ground or box
    // of the one before.
    engine->Frame(nullptr);
    Ground();
    GameObject* parent = Make("Parent", c.parentPos, [&](GameObject& o) {
      o.transform.scale = {c.parentScale, c.parentScale};
    });
    // The position is local: under the parent at (3, 1) with scale 2 the box starts at (3, 5) in
    // the world. The solver works in world units, so its result has to be turned back into the
    // parent's space on the way to the transform.
    GameObject* box = Make(
        "Crate", {0, 2},
        [](GameObject& o) {
          o.Add<Collider>();
          // Keeps the box upright, so that its half height is what it rests on.
          o.Add<Body>()->fixedRotation = true;
        },
        parent);
    Steps(300);
    EXPECT_NEAR(box->WorldPosition().y, c.expectedWorldY, 0.03f);
    EXPECT_NEAR(box->WorldPosition().x, c.parentPos.x, 1e-3f);
  }
}

TEST_F(PhysicsTest, BodyWithoutColliderStillFalls) {
  GameObject* o = Make("Ball", {0, 10}, [](GameObject& g) { g.Add<Body>(); });
  Steps(50);  // 1 s: y = 10 - g/2 (Box2D integrates a little ahead)
  // The exact fall is 4.905. Adding gravity to the speed before each move makes it about 0.1
  // longer over 50 steps, which the tolerance covers.
  EXPECT_NEAR(o->transform.position.y, 10 - 9.81f / 2, 0.15f);
}

TEST_F(PhysicsTest, GravityScaleAndInitialVelocity) {
  GameObject* floater = Make("Floater", {0, 0}, [](GameObject& g) {
    auto* b = g.Add<Body>();
    b->gravityScale = 0;
    // Set as a field before the object wakes, so this covers the starting velocity and not
    // SetVelocity(). At 2 units a second, one second moves it by 2.
    b->velocity = {2, 0};
  });
  Steps(50);
  EXPECT_NEAR(floater->transform.position.x, 2.f, 0.05f);
  EXPECT_NEAR(floater->transform.position.y, 0.f, 1e-4f);
}

TEST_F(PhysicsTest, SwitchingToKinematicStopsTheFall) {
  // Far enough below that the box never reaches it during the test; only the type change can stop
  // the fall.
  Ground(-100);
  GameObject* box = Box("Crate", {0, 0});
  auto* body = box->Add<Body>();
  Steps(10);
  float y = box->transform.position.y;
  // Makes sure the box was really falling, or standing still afterwards would prove nothing.
  ASSERT_LT(y, -0.05f);
  body->SetType(BodyType::Kinematic);
  Steps(20);
  EXPECT_FLOAT_EQ(box->transform.position.y, y);
  // The speed gained while falling must be dropped too, as a kinematic body would otherwise keep
  // moving with it.
  EXPECT_EQ(body->Velocity(), (Vec2{0, 0}));
  // And back: it falls again from where it stopped.
  body->SetType(BodyType::Dynamic);
  Steps(10);
  EXPECT_LT(box->transform.position.y, y - 0.05f);
}

TEST_F(PhysicsTest, SetTypeOperationTakesNamesAndRejectsOthers) {
  GameObject* box = Box("Crate", {0, 0});
  auto* body = box->Add<Body>();
  // Call() finds the operation by its name and passes a plain value, so the type arrives as text.
  EXPECT_TRUE(body->Call("SetType", std::string("static")));
  EXPECT_EQ(body->Type(), BodyType::Static);
  // An unknown name leaves the type as it was and logs one error with the nearest valid name.
  body->Call("SetType", std::string("kinematc"));
  EXPECT_EQ(body->Type(), BodyType::Static);
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_NE(errors[0].find("did you mean \"kinematic\""), std::string::npos) << errors[0];
}

TEST_F(PhysicsTest, KinematicBodyMovedByCodeCarriesItsCollider) {
  GameObject* piece = Box("Piece", {0, 0});
  piece->Add<Body>()->SetType(BodyType::Kinematic);
  piece->transform.position = {4, 1};
  // The step takes the new transform over into the body. Without this, the collider would stay at
  // the old place.
  Steps(1);
  EXPECT_EQ(World().OverlapPoint({4, 1}), piece->Get<Collider>());
  EXPECT_EQ(World().OverlapPoint({0, 0}), nullptr);
  // Compared exactly: the position set by code must come back from the physics unchanged, not
  // rounded on the way.
  EXPECT_EQ(piece->transform.position, (Vec2{4, 1}));
}

TEST_F(PhysicsTest, KinematicVelocityMovesItsObject) {
  GameObject* o = Box("Cloud", {0, 0});
  auto* body = o->Add<Body>();
  body->SetType(BodyType::Kinematic);
  body->SetVelocity({1, 0});
  Steps(50);
  EXPECT_NEAR(o->transform.position.x, 1.f, 1e-3f);
}

TEST_F(PhysicsTest, DynamicBodyTeleportedByCodeContinuesFromThere) {
  GameObject* box = Box("Crate", {0, 0});
  box->Add<Body>();
  Steps(5);
  // The body already has a falling speed and its own idea of where it is. A transform changed from
  // outside has to win over that.
  box->transform.position = {10, 10};
  Steps(1);
  EXPECT_NEAR(box->transform.position.x, 10.f, 1e-3f);
  EXPECT_GT(box->transform.position.y, 9.5f);
  // Below 10 again after one step, so the body still falls from its new place.
  EXPECT_LT(box->transform.position.y, 10.f);
}

TEST_F(PhysicsTest, BodyAddedLaterTakesOverTheCollider) {
  GameObject* box = Box("Crate", {0, 5});
  // A collider without a body can already be found, which means it has a place in the world that
  // the new body must take over.
  ASSERT_EQ(World().OverlapPoint({0, 5}), box->Get<Collider>());
  box->Add<Body>();
  // Half a second of falling is about 1.3 units, so the box ends near 3.7 with its top near 4.2.
  // Nothing may be left at y = 5, which a forgotten fixed shape would still cover.
  Steps(25);
  EXPECT_LT(box->transform.position.y, 4.f);
  EXPECT_EQ(World().OverlapPoint({0, 5}), nullptr);
  EXPECT_EQ(World().OverlapPoint(box->WorldPosition()), box->Get<Collider>());
}

TEST_F(PhysicsTest, DrawnEdgeWithRepeatedPointsStillCatchesABox) {
  GameObject* line =
      Make("Line", {0, 0}, [](GameObject& o) { o.Add<Collider>()->shape = Collider::Shape::Edge; });
  auto* edge = line->Get<Collider>();
  // A drawn line starts with its first point twice, then grows.
  edge->SetPoints({{-3, 0}, {-3, 0}});
  // Repeats at the start and in the middle leave the points -3, 0 and 3, on which the box has to
  // land.
  edge->SetPoints({{-3, 0}, {-3, 0}, {0, 0}, {0, 0}, {3, 0}});
  GameObject* box = Box("Crate", {0, 3});
  box->Add<Body>();
  Steps(200);
  EXPECT_NEAR(box->transform.position.y, 0.5f, 0.03f);
}

// ---------------------------------------------------------------- triggers

TEST_F(PhysicsTest, TriggerReportsEnterOnceStayEveryStepExitOnce) {
  // The mover's body kind matters to Box2D (two non-dynamic bodies never touch); it must not here.
  struct Case {
    const char* name;
    bool hasBody;
    BodyType type;
  };
  for (Case c :
       {Case{"no body", false, BodyType::Static}, Case{"kinematic", true, BodyType::Kinematic},
        Case{"static", true, BodyType::Static}, Case{"dynamic", true, BodyType::Dynamic}}) {
    SCOPED_TRACE(c.name);
    for (auto& child : engine->ActiveScene()->Root().Children()) child->Destroy();
    // Clears the previous case's pair, whose overlap would otherwise reach into this one.
    engine->Frame(nullptr);
    GameObject* place = Box("Place", {0, 0}, {1, 1}, true);
    auto* placeProbe = place->Add<TriggerProbe>();
    GameObject* piece = Make("Piece", {0.5f, 0}, [&](GameObject& o) {
      o.Add<Collider>();
      if (c.hasBody) {
        auto* b = o.Add<Body>();
        // The type is set as a field before the object wakes, so the body starts as this kind and
        // does not change into it.
        b->type = c.type;
        // Keeps the dynamic piece from falling out of the place while the steps are counted.
        b->gravityScale = 0;
      }
    });
    auto* pieceProbe = piece->Add<TriggerProbe>();

    // The first step reports the enter and no stay, so five steps give one enter and four stays.
    // Both objects of the pair are told.
    Steps(5);
    for (TriggerProbe* p : {placeProbe, pieceProbe}) {
      EXPECT_EQ(p->enter, 1);
      EXPECT_EQ(p->stay, 4);
      EXPECT_EQ(p->exit, 0);
    }
    EXPECT_EQ(placeProbe->log.front(), "enter Piece");
    EXPECT_EQ(pieceProbe->log.front(), "enter Place");

    // Far outside the place. The first of the three steps reports the exit, and the other two must
    // add nothing.
    piece->transform.position = {5, 0};
    Steps(3);
    for (TriggerProbe* p : {placeProbe, pieceProbe}) {
      EXPECT_EQ(p->enter, 1);
      EXPECT_EQ(p->stay, 4);
      EXPECT_EQ(p->exit, 1);
    }
  }
}

TEST_F(PhysicsTest, TriggersRunInsideEngineFrames) {
  GameObject* place = Box("Place", {0, 0}, {1, 1}, true);
  auto* probe = place->Add<TriggerProbe>();
  Box("Piece", {0.2f, 0});
  for (int i = 0; i < 6; ++i) engine->Frame(nullptr);  // 0.1 s: 5 physics steps
  // The first of the five steps reports the enter, the other four a stay each.
  EXPECT_EQ(probe->enter, 1);
  EXPECT_EQ(probe->stay, 4);
}

TEST_F(PhysicsTest, NonTriggerPairsReportNothing) {
  auto* a = Box("A", {0, 0})->Add<TriggerProbe>();
  Box("B", {0.5f, 0});
  Steps(3);
  // The boxes overlap by half, but neither is a trigger, so the probe hears of nothing.
  EXPECT_EQ(a->enter + a->stay + a->exit, 0);
}

TEST_F(PhysicsTest, DisablingACollider) {
  GameObject* place = Box("Place", {0, 0}, {1, 1}, true);
  auto* probe = place->Add<TriggerProbe>();
  GameObject* piece = Box("Piece", {0.5f, 0});
  // The piece snaps: on entering, its collider goes off.
  probe->onEnter = [&](Collider& other) { other.SetEnabled(false); };
  Steps(4);
  EXPECT_EQ(probe->enter, 1);
  EXPECT_EQ(probe->stay, 0);
  EXPECT_EQ(probe->exit, 1);  // a disabled collider still says goodbye
  // The piece covers x from 0 to 1 and the place only up to 0.5, so at 0.9 nothing but the piece
  // could be found.
  EXPECT_EQ(World().OverlapPoint({0.9f, 0}), nullptr);
  EXPECT_FALSE(piece->Get<Collider>()->ContainsPoint({0.5f, 0}));
  // Back on: a new overlap begins.
  piece->Get<Collider>()->Call("Enable");
  Steps(1);
  // Nothing has moved, but switching the collider off ended the old overlap, so this counts as a
  // new enter.
  EXPECT_EQ(probe->enter, 2);
}

TEST_F(PhysicsTest, DestroyingInACallbackEndsThePairQuietly) {
  GameObject* place = Box("Place", {0, 0}, {1, 1}, true);
  auto* probe = place->Add<TriggerProbe>();
  Box("Piece", {0.5f, 0});
  // Unlike a disabled collider, a destroyed object gets no exit reported: the pair is just
  // forgotten.
  probe->onEnter = [&](Collider& other) { other.gameObject()->Destroy(); };
  for (int i = 0; i < 10; ++i) engine->Frame(nullptr);
  EXPECT_EQ(probe->enter, 1);
  EXPECT_EQ(probe->stay, 0);
  EXPECT_EQ(probe->exit, 0);
  EXPECT_EQ(engine->ActiveScene()->Root().FindPath("Piece"), nullptr);
}

TEST_F(PhysicsTest, DeactivatedObjectLeavesItsOverlaps) {
  GameObject* place = Box("Place", {0, 0}, {1, 1}, true);
  auto* probe = place->Add<TriggerProbe>();
  GameObject* piece = Box("Piece", {0.5f, 0});
  Steps(2);
  piece->SetActive(false);
  // The first two steps gave an enter and one stay. Hiding the piece brings one exit and no more
  // stays, and showing it again brings a second enter and a second stay, while the exit count
  // holds.
  Steps(2);
  EXPECT_EQ(probe->stay, 1);
  EXPECT_EQ(probe->exit, 1);
  piece->SetActive(true);
  Steps(2);
  EXPECT_EQ(probe->enter, 2);
  EXPECT_EQ(probe->stay, 2);
  EXPECT_EQ(probe->exit, 1);
}

TEST_F(PhysicsTest, DisabledComponentsGetNoTriggerCalls) {
  GameObject* place = Box("Place", {0, 0}, {1, 1}, true);
  auto* probe = place->Add<TriggerProbe>();
  // Only the probe is disabled. The place's collider still overlaps the piece, so the silence
  // comes from the component being off.
  probe->SetEnabled(false);
  Box("Piece", {0.5f, 0});
  Steps(3);
  EXPECT_EQ(probe->enter + probe->stay, 0);
}

// ---------------------------------------------------------------- probes

TEST_F(PhysicsTest, DisabledOrInactiveColliderIsNotFound) {
  GameObject* button = Box("Button", {0, 0});
  auto* c = button->Get<Collider>();
  EXPECT_EQ(World().OverlapPoint({0.2f, 0.2f}), c);
  c->SetEnabled(false);
  // No step runs in this test, so switching on or off has to show in the next probe at once.
  EXPECT_EQ(World().OverlapPoint({0.2f, 0.2f}), nullptr);
  c->SetEnabled(true);
  EXPECT_EQ(World().OverlapPoint({0.2f, 0.2f}), c);
  button->SetActive(false);
  EXPECT_EQ(World().OverlapPoint({0.2f, 0.2f}), nullptr);
  EXPECT_FALSE(c->ContainsPoint({0.2f, 0.2f}));
}

TEST_F(PhysicsTest, PointProbesFindTriggersAndFollowCodeMoves) {
  GameObject* start = Box("Start", {0, 0}, {1, 1}, true);
  EXPECT_EQ(World().OverlapPoint({0, 0}), start->Get<Collider>());
  // The probe itself has to pick up the moved transform and cannot rely on the last step having
  // done so.
  start->transform.position = {3, 3};  // no step in between
  EXPECT_EQ(World().OverlapPoint({0, 0}), nullptr);
  EXPECT_EQ(World().OverlapPoint({3, 3}), start->Get<Collider>());
}

TEST_F(PhysicsTest, NearestFirstByZThenLaterInScene) {
  GameObject* back = Box("Back", {0, 0}, {4, 4});
  GameObject* front = Box("Front", {0, 0}, {2, 2});
  GameObject* near = Box("Near", {0, 0}, {1, 1});
  // A smaller z is nearer, so this box comes first.
  near->transform.z = -1;
  GameObject* holder = Make("Holder", {0, 0});
  holder->transform.z = -2;  // z adds up through parents
  GameObject* nested = Make(
      "Nested", {5, 0}, [](GameObject& o) { o.Add<Collider>(); }, holder);

  auto hits = World().OverlapPointAll({0, 0});
  ASSERT_EQ(hits.size(), 3u);
  EXPECT_EQ(hits[0]->gameObject(), near);
  EXPECT_EQ(hits[1]->gameObject(), front);  // same z as Back, later in the scene
  EXPECT_EQ(hits[2]->gameObject(), back);
  // At x = 0.8 the point is outside Near, which reaches 0.5, and inside Front, which reaches 1. At
  // 1.9 only Back, which reaches 2, is left.
  EXPECT_EQ(World().OverlapPoint({0.8f, 0}), front->Get<Collider>());
  EXPECT_EQ(World().OverlapPoint({1.9f, 1.9f}), back->Get<Collider>());
  EXPECT_EQ(World().OverlapPoint({5, 0}), nested->Get<Collider>());
  EXPECT_EQ(World().OverlapPoint({9, 9}), nullptr);
}

TEST_F(PhysicsTest, ShapesFollowTheirFieldsAndTheObjectsPlacement) {
  struct Case {
    const char* name;
    std::function<void(GameObject&, Collider&)> setup;
    // World positions that must find the collider, and ones that must find nothing. Most lie close
    // to the border, so a slightly wrong shape shows.
    std::vector<Vec2> inside, outside;
  };
  using S = Collider::Shape;
  // Each case starts from a default collider, a 1x1 box, on an object at the origin, and changes
  // only what it names.
  std::vector<Case> cases = {
      {"box", [](GameObject&, Collider&) {}, {{0.45f, 0.45f}}, {{0.55f, 0}, {0, -0.55f}}},
      {"box size and offset",
       [](GameObject&, Collider& c) {
         c.size = {2, 1};
         // Covers x from 2 to 4 and y from -0.5 to 0.5, so the object's own position is outside.
         c.offset = {3, 0};
       },
       {{3.9f, 0.4f}, {2.1f, -0.4f}},
       {{0, 0}, {3, 0.6f}}},
      {"box scaled",
       [](GameObject& o, Collider&) {
         // Half extents become 1 and 0.25, so (0.2, 0.3) is outside although an unscaled box would
         // hold it.
         o.transform.scale = {2, 0.5f};
       },
       {{0.9f, 0.2f}},
       {{0.2f, 0.3f}, {1.1f, 0}}},
      {"box rotated",
       [](GameObject& o, Collider&) { o.transform.rotation = 45; },
       {{0.65f, 0}, {0, 0.65f}},
       {{0.45f, 0.45f}}},
      {"box flipped keeps its offset mirrored",
       [](GameObject& o, Collider& c) {
         // The negative scale mirrors the offset as well, putting the box around (-2, 1).
         o.transform.scale = {-1, 1};
         c.offset = {2, 1};
       },
       {{-2, 1}},
       {{2, 1}, {-2, -1}}},
      {"circle",
       [](GameObject&, Collider& c) {
         c.shape = S::Circle;
         // (0.3, 0.3) is 0.42 from the centre and inside. (0.4, 0.4) is 0.57 away and outside,
         // though a box of the same width would contain it.
         c.radius = 0.5f;
       },
       {{0.45f, 0}, {0.3f, 0.3f}},
       {{0.4f, 0.4f}, {0.55f, 0}}},
      {"circle scaled",
       [](GameObject& o, Collider& c) {
         c.shape = S::Circle;
         // The radius grows with the object, from the default 0.5 to 1.5, between the two points
         // probed.
         o.transform.scale = {3, 3};
       },
       {{1.4f, 0}},
       {{1.6f, 0}}},
      {"polygon",
       [](GameObject&, Collider& c) {
         c.shape = S::Polygon;
         // The slanted side is x + y = 1: 0.45 + 0.45 stays below it and 0.6 + 0.6 lies beyond.
         c.points = {{0, 0}, {1, 0}, {0, 1}};
       },
       {{0.2f, 0.2f}, {0.45f, 0.45f}},
       {{0.6f, 0.6f}, {-0.1f, 0.2f}}},
      {"edge has no inside",
       [](GameObject&, Collider& c) {
         c.shape = S::Edge;
         c.points = {{-1, 0}, {1, 0}};
       },
       {},
       {{0, 0}, {0.5f, 0}}},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.name);
    for (auto& child : engine->ActiveScene()->Root().Children()) child->Destroy();
    engine->Frame(nullptr);
    // The collider is set up before the object wakes, so its first shape is already the one the
    // case describes.
    GameObject* o = Make("Shape", {0, 0}, [&](GameObject& g) { c.setup(g, *g.Add<Collider>()); });
    for (Vec2 p : c.inside)
      EXPECT_EQ(World().OverlapPoint(p), o->Get<Collider>()) << p.x << "," << p.y;
    for (Vec2 p : c.outside) EXPECT_EQ(World().OverlapPoint(p), nullptr) << p.x << "," << p.y;
  }
}

TEST_F(PhysicsTest, ScaleChangesReshapeAndZeroScaleIsHarmless) {
  GameObject* pop = Box("Pop", {0, 0});
  pop->Add<Body>()->gravityScale = 0;
  pop->transform.scale = {0, 0};  // a pop-in animation starts from nothing
  // A box without area cannot become a Box2D polygon. The steps must get by without a shape and
  // still notice when the scale grows later.
  Steps(2);
  EXPECT_EQ(World().OverlapPoint({0, 0}), nullptr);
  pop->transform.scale = {3, 3};
  Steps(1);
  // At scale 3 the box reaches 1.5, so 1.4 is inside only if the shape was rebuilt.
  EXPECT_EQ(World().OverlapPoint({1.4f, 0}), pop->Get<Collider>());
}

TEST_F(PhysicsTest, RaycastFindsTheNearest) {
  Box("Far", {6, 0});
  GameObject* near = Box("Near", {3, 0});
  Make("Wall", {0, 0}, [](GameObject& o) {
    auto* c = o.Add<Collider>();
    c->shape = Collider::Shape::Edge;
    // A vertical line at x = -1, behind the first ray and in the way of the one cast to the left.
    c->points = {{-1, -1}, {-1, 1}};
  });

  RaycastHit hit = World().Raycast({0, 0}, {2, 0}, 10);  // the direction's length does not matter
  ASSERT_EQ(hit.collider, near->Get<Collider>());
  // Near is centred on 3, so its left side is at 2.5. The normal points back towards the start of
  // the ray.
  EXPECT_NEAR(hit.distance, 2.5f, 1e-3f);
  EXPECT_NEAR(hit.point.x, 2.5f, 1e-3f);
  EXPECT_NEAR(hit.normal.x, -1.f, 1e-3f);

  // Near begins at 2.5, beyond the ray's end at 2.
  EXPECT_EQ(World().Raycast({0, 0}, {1, 0}, 2).collider, nullptr);  // too short
  // An edge has no inside for a point probe, but a ray must still hit it.
  RaycastHit back = World().Raycast({0, 0}, {-1, 0}, 10);
  ASSERT_NE(back.collider, nullptr);
  EXPECT_EQ(back.collider->gameObject()->name, "Wall");
  EXPECT_NEAR(back.distance, 1.f, 1e-3f);
  // A direction of zero cannot be brought to unit length, so it has to give no hit, and so does a
  // ray of no length.
  EXPECT_EQ(World().Raycast({0, 0}, {0, 0}, 10).collider, nullptr);
  EXPECT_EQ(World().Raycast({0, 0}, {1, 0}, 0).collider, nullptr);
}

TEST_F(PhysicsTest, PointerPressReachesTheColliderUnderIt) {
  // The engine's pointer events pick the nearest collider through OverlapPointAll; colliders of a
  // destroyed object must be gone from it once the frame ends.
  GameObject* a = Box("A", {0, 0});
  // Lets the object live through a frame first, so it is an established collider that is taken
  // away.
  engine->Frame(nullptr);
  a->Destroy();
  engine->Frame(nullptr);
  EXPECT_TRUE(World().OverlapPointAll({0, 0}).empty());
}

// ---------------------------------------------------------------- scene files

TEST_F(PhysicsTest, SceneFileFieldsAndMistakes) {
  ASSERT_TRUE(LoadScene(R"({"objects": [
      {"name": "Ball", "position": [0, 3], "components": [
         {"type": "Collider", "shape": "circle", "radius": 0.25, "isTrigger": true},
         {"type": "Body", "bodyType": "kinematic"}]},
      {"name": "Off", "components": [{"type": "Collider", "enabled": false}]}]})"))
      << (errors.empty() ? "" : errors.back());
  // 0.2 above the centre and within the radius of 0.25. It is found although it is a trigger and
  // no step has run since the load.
  EXPECT_EQ(World().OverlapPoint({0, 3.2f}), engine->Find("Ball")->Get<Collider>());
  EXPECT_EQ(World().OverlapPoint({0, 0}), nullptr);
  // The object has no position in the file and so sits at the origin. Enabling it by name makes
  // its default box appear there.
  engine->Find("Off")->Get<Collider>()->Call("SetEnabled", true);
  EXPECT_NE(World().OverlapPoint({0, 0}), nullptr);

  struct Bad {
    const char* component;
    // A part of the error message that tells the maker of the scene what is wrong.
    const char* expect;
  };
  // Covers misspelled names, a polygon with too few points, one whose three points lie on a line
  // and so enclose nothing, and a box without width. Eight is also Box2D's usual limit for the
  // corners of a polygon.
  for (Bad b :
       {Bad{R"({"type": "Collider", "shape": "circel"})", "did you mean \"circle\""},
        Bad{R"({"type": "Collider", "shape": "polygon", "points": [[0, 0], [1, 0]]})", "3 to 8"},
        Bad{R"({"type": "Collider", "shape": "polygon", "points": [[0, 0], [1, 1], [2, 2]]})",
            "no area"},
        Bad{R"({"type": "Collider", "size": [0, 1]})", "positive"},
        Bad{R"({"type": "Body", "bodyType": "dynamc"})", "did you mean \"dynamic\""}}) {
    // Without this an error left by the case before could satisfy the checks below.
    errors.clear();
    EXPECT_FALSE(LoadScene(std::string(R"({"objects": [{"name": "X", "components": [)") +
                           b.component + "]}]}"));
    // Fatal, as errors.back() must not be called on an empty list.
    ASSERT_FALSE(errors.empty()) << b.component;
    EXPECT_NE(errors.back().find(b.expect), std::string::npos) << errors.back();
  }
}

}  // namespace
}  // namespace alefba
