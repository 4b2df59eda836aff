// 2D physics on Box2D: colliders, bodies, trigger overlaps and point and ray probes.
//
// NOTE: Box2D never makes contacts between two bodies that are both non-dynamic, yet a piece
// dragged by code (kinematic) must still report overlapping a place (no body, static). So
// trigger overlaps are found by testing every enabled trigger's shapes against the world after
// each step, whatever the body types; Box2D's contacts only do the physical collisions.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/subsystem.h"
#include "engine/scenes/declare.h"

class b2World;
class b2Body;
class b2Fixture;

namespace alefba {

class Engine;
class Body;

struct RaycastHit {
  Collider* collider = nullptr;
  Vec2 point;
  Vec2 normal;
  float distance = 0;
};

class PhysicsWorld : public Subsystem {
 public:
  explicit PhysicsWorld(Engine& engine);
  ~PhysicsWorld() override;
  PhysicsWorld(const PhysicsWorld&) = delete;

  // One fixed step: objects moved by code go into Box2D, Box2D steps, moving bodies come back
  // to their objects, then trigger overlaps are reported: Enter on the first step of an
  // overlap, Stay on every later step of it, Exit on the first step without it (also when a
  // collider was disabled; a destroyed one gets nothing more).
  void Step(double dt);
  void FixedStep(double dt) override { Step(dt); }

  Vec2 Gravity() const;
  void SetGravity(Vec2 g);

  // Enabled colliders (triggers too) containing `world`, nearest first: smaller world z, then
  // later in the scene.
  Collider* OverlapPoint(Vec2 world);
  std::vector<Collider*> OverlapPointAll(Vec2 world);
  // The nearest enabled collider (triggers too) along the ray; collider is null when nothing
  // is hit. A ray starting inside a shape does not hit that shape.
  RaycastHit Raycast(Vec2 origin, Vec2 direction, float maxDistance);

  // Brings Box2D up to date with objects moved, scaled or reshaped by code (every step and
  // before every probe, so probes see this frame's positions).
  void Sync();

  Engine& GetEngine() const { return engine_; }
  b2World* B2() const { return world_.get(); }

  // Bookkeeping for Collider and Body.
  void Add(Collider* c);
  void Remove(Collider* c);
  void Add(Body* b);
  void Remove(Body* b);

 private:
  void ReportTriggers();
  void SortNearestFirst(std::vector<Collider*>& hits) const;

  Engine& engine_;
  std::unique_ptr<b2World> world_;
  std::vector<Collider*> colliders_;
  std::vector<Body*> bodies_;
  uint64_t nextSerial_ = 1;
  std::map<uint64_t, Collider*> bySerial_;
  // Overlapping pairs (lower serial first) as of the last step.
  std::set<std::pair<uint64_t, uint64_t>> overlaps_;
};

enum class BodyType { Dynamic, Kinematic, Static };

// A collision shape on its object. Without a Body on the same object it is static and follows
// its object wherever code moves it. It follows the object's world scale and rotation.
class Collider : public Component {
 public:
  enum class Shape { Box, Circle, Edge, Polygon };
  static void Declare(Declarer<Collider>& d);
  ~Collider() override;

  Shape shape = Shape::Box;
  Vec2 size{1, 1};           // box
  float radius = 0.5f;       // circle
  Vec2 offset;               // centre, in the object's local units
  std::vector<Vec2> points;  // edge: a chain; polygon: convex, 3..8 points
  bool isTrigger = false;
  float density = 1, friction = 0.4f, bounciness = 0;

  void Enable() { SetEnabled(true); }
  void Disable() { SetEnabled(false); }
  // Reshaping at run time (a drawn line's edge grows every frame).
  void SetPoints(std::vector<Vec2> pts);
  void SetSize(Vec2 s);
  void SetRadius(float r);
  void SetOffset(Vec2 o);
  // Whether the enabled collider contains `world` (edges contain nothing).
  bool ContainsPoint(Vec2 world);
  // The Body this collider is part of, if any.
  Body* AttachedBody() const;

  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;
  void OnDestroy() override;
  std::string CheckFields() const override;

 private:
  friend class PhysicsWorld;
  friend class Body;
  void Build();    // creates the fixtures (and an own static body when there is no Body)
  void Release();  // removes them
  void Reshape();  // rebuilds after a change, when it is live
  bool Live() const { return world_ && IsActiveAndEnabled(); }

  PhysicsWorld* world_ = nullptr;
  uint64_t serial_ = 0;
  bool built_ = false;
  b2Body* ownBody_ = nullptr;         // when there is no Body on the object
  b2Body* hostBody_ = nullptr;        // the body the fixtures are on
  std::vector<b2Fixture*> fixtures_;  // none while the shape is degenerate (scaled to 0)
  // The object's world linear map, relative to its body, that the fixtures were built with.
  float shapeMap_[4] = {1, 0, 0, 1};
  // Where this collider's own body was last put, to skip moving it when nothing moved.
  Vec2 syncedPos_;
  float syncedAngle_ = 0;
};

// Makes its object move under physics (dynamic), move only by code or velocity (kinematic), or
// stay (static). The colliders on the same object are its shape; without one it still moves.
class Body : public Component {
 public:
  static void Declare(Declarer<Body>& d);
  ~Body() override;

  BodyType type = BodyType::Dynamic;
  float gravityScale = 1;
  bool fixedRotation = false;
  Vec2 velocity;  // initial velocity, world units a second

  // Switching away from dynamic stops the body where it is.
  void SetType(BodyType t);
  BodyType Type() const { return type; }
  // "dynamic", "kinematic" or "static"; anything else logs an error and changes nothing.
  void SetTypeByName(const std::string& name);
  void SetVelocity(Vec2 v);
  Vec2 Velocity() const;
  void SetGravityScale(float s);

  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;
  void OnDestroy() override;

 private:
  friend class PhysicsWorld;
  friend class Collider;
  b2Body* Ensure();  // the Box2D body, made on first need
  void Release();

  PhysicsWorld* world_ = nullptr;
  bool dying_ = false;
  b2Body* body_ = nullptr;
  Vec2 syncedPos_;
  float syncedAngle_ = 0;
};

}  // namespace alefba
