// The inside of PhysicsWorld, shared by its sources and included by no other file: what each collider, body
// and spring is on Bullet's side, and the world's own lists.
//   PhysicsWorld.cpp    making and unmaking the Bullet world; bodies, colliders and springs joining and leaving
//   ColliderSync.cpp    a collider's settings and placement into its Bullet shape and object
//   BodySync.cpp        bodies and springs into Bullet, before every step and query
//   PhysicsStep.cpp     one step in its order, fallen bodies leaving the world, the state fingerprint
//   ContactEvents.cpp   touching pairs and swept triggers into contact and trigger-enter events, and their delivery
//   PhysicsQueries.cpp  rays and sphere overlaps
#pragma once
#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

#include <btBulletDynamicsCommon.h>
#include <BulletCollision/BroadphaseCollision/btDbvtBroadphase.h>
#include <BulletDynamics/ConstraintSolver/btGeneric6DofSpring2Constraint.h>

#include "platform/physics/PhysicsWorld.h"
#include "platform/physics/RigidBody.h"
#include "platform/scene/SceneObject.h"

namespace eng {

namespace phys {

// Broadphase groups. The masks below decide which pairs Bullet ever looks at: static-static and
// kinematic-static solids never pair; triggers pair with anything that moves or is moved.
enum : int {
  kStaticSolid = 1 << 0,
  kStaticTrigger = 1 << 1,
  kKinematicSolid = 1 << 2,
  kDynamicSolid = 1 << 3,
  kMovingTrigger = 1 << 4,  // a trigger that belongs to a body
  kQuery = 1 << 5,
  kAllGroups = (1 << 6) - 1,
};

inline int maskOf(int group) {
  switch (group) {
    case kStaticSolid: return kDynamicSolid | kMovingTrigger | kQuery;
    case kStaticTrigger: return kKinematicSolid | kDynamicSolid | kMovingTrigger | kQuery;
    case kKinematicSolid: return kDynamicSolid | kStaticTrigger | kMovingTrigger | kQuery;
    default: return kAllGroups;
  }
}

enum : int { kTagBody = 1, kTagCollider = 2 };

inline btVector3 toBt(const Vec3& v) { return {v.x, v.y, v.z}; }
inline btQuaternion toBt(const Quat& q) { return {q.x, q.y, q.z, q.w}; }
inline Vec3 fromBt(const btVector3& v) { return {v.x(), v.y(), v.z()}; }
inline Quat fromBt(const btQuaternion& q) { return Quat(q.w(), q.x(), q.y(), q.z()); }

inline btTransform poseOf(const SceneObject& o) {
  const Placement& p = o.placement();
  return btTransform(toBt(p.rotation()), toBt(p.position()));
}

inline float finiteOr(float v, float fallback, bool& bad) {
  if (std::isfinite(v)) return v;
  bad = true;
  return fallback;
}

// What a collider's Bullet shape is made of, after scale: rebuilt only when this changes.
struct ShapeKey {
  int kind = -1;  // 0 box, 1 sphere, 2 capsule along X/Y/Z (2, 3, 4)
  Vec3 dims{0.f};
  bool operator==(const ShapeKey&) const = default;
};

struct BodyState;

// What a collider's Bullet side is worked out from: its settings and its object's world version. While
// none of it changes, neither does the Bullet side, and a step leaves the collider alone.
struct ColliderInputs {
  Vec3 center{0.f};
  Vec3 dims{0.f};  // box size; sphere radius; capsule radius, height, axis
  bool trigger = false;
  uint32_t world = 0;
  Vec3 scale{0.f};  // instead of the world version, for a solid part on its body's own object
  bool operator==(const ColliderInputs&) const = default;
};

struct ColliderState {
  Collider* collider = nullptr;
  uint32_t seq = 0;  // registration order: the stable id events are sorted by
  BodyState* owner = nullptr;
  bool trigger = false;
  bool placed = false;  // owner and trigger flag have been resolved once
  ShapeKey key;
  float innerRadius = 0.f;
  // How far the shape reaches from its origin at any rotation (its bounds and its angular motion disc).
  float reach = 0.f;
  std::unique_ptr<btConvexShape> shape;
  std::unique_ptr<btCollisionObject> object;  // static colliders and triggers
  bool inWorld = false;
  btTransform local = btTransform::getIdentity();  // in the owner's frame, for solid parts of a body
  bool warned = false;
  uint8_t shapeType = 3;  // 0 box, 1 sphere, 2 capsule, 3 none: the collider's own type, found once
  // The body found by walking up from the collider, kept until a body comes or goes or an object moves in
  // the hierarchy.
  BodyState* ownerFound = nullptr;
  uint64_t ownerBodies = ~uint64_t(0), ownerHierarchy = ~uint64_t(0);
  ColliderInputs synced;  // as of the last full sync
};

struct BodyState {
  RigidBody* rb = nullptr;
  std::unique_ptr<btRigidBody> body;
  std::unique_ptr<btCompoundShape> compound;
  std::vector<ColliderState*> children;  // index = child index in the compound
  std::vector<ColliderState*> nextChildren;
  bool inWorld = false;
  bool dirty = true;
  bool built = false;
  uint32_t gen = 0;  // counts rebuilds, so joints know to re-attach
  bool kinematic = false;
  float mass = 1.f;
  bool gravity = true;
  RigidBodyConstraints constraints;
  Vec3 writtenPos{0.f};
  Quat writtenRot{1.f, 0.f, 0.f, 0.f};
  bool written = false;
  btTransform sweepFrom = btTransform::getIdentity();
  btTransform sweepTo = btTransform::getIdentity();
  int sweepPoses = 0;
  float innerRadius = 0.f;
  bool warned = false;
  // Fallen below everything that is not a dynamic body: out of the Bullet world, its object left where it
  // was last placed, until game code moves it, pushes it or changes its speed.
  bool parked = false;
};

struct JointState {
  SpringJoint* joint = nullptr;
  std::unique_ptr<btGeneric6DofSpring2Constraint> constraint;
  Ref<RigidBody> connA, connB;  // the pair the frames below were taken for
  btTransform frameA = btTransform::getIdentity();
  btTransform frameB = btTransform::getIdentity();
  BodyState* a = nullptr;
  BodyState* b = nullptr;
  uint32_t genA = 0, genB = 0;
  float spring = -1.f, damper = -1.f;
  bool warned = false;
};

struct PairHit {
  uint64_t key;
  ColliderState* a;  // lower seq
  ColliderState* b;
};

struct Event {
  bool trigger;
  Ref<SceneObject> first, second;
};

}  // namespace phys

struct PhysicsWorld::Impl {
  explicit Impl(Engine& e);
  ~Impl();

  Engine& engine;
  Vec3 gravity{0.f, -9.81f, 0.f};
  std::unique_ptr<btDefaultCollisionConfiguration> config;
  std::unique_ptr<btCollisionDispatcher> dispatcher;
  std::unique_ptr<btDbvtBroadphase> broadphase;
  struct RoomySolver;  // the solver, with room in its work lists
  std::unique_ptr<RoomySolver> solver;
  // Bullet looks for predictive contacts of every moving body each step, for continuous collision; a body
  // without a motion threshold makes none, and no body here has one: the pass is left out while that holds
  // (and none are left from an earlier step), which changes no result.
  struct World : btDiscreteDynamicsWorld {
    using btDiscreteDynamicsWorld::btDiscreteDynamicsWorld;
    void createPredictiveContacts(btScalar timeStep) override;
  };
  std::unique_ptr<World> world;
  btEmptyShape emptyShape;

  std::vector<std::unique_ptr<phys::BodyState>> bodies;
  std::vector<std::unique_ptr<phys::ColliderState>> colliders;
  std::vector<std::unique_ptr<phys::JointState>> joints;
  // States of bodies and colliders that left the world, for the next to join: a body's lists keep their room.
  std::vector<std::unique_ptr<phys::BodyState>> spareBodies;
  std::vector<std::unique_ptr<phys::ColliderState>> spareColliders;
  uint32_t nextSeq = 1;
  uint64_t bodiesVersion = 0;  // changes whenever a body joins or leaves
  bool parking = true;

  std::vector<phys::PairHit> hits;
  std::vector<uint64_t> prevPairs, curPairs;
  // The colliders whose own Bullet object is a trigger in the world: all a sweep can find (any order).
  std::vector<phys::ColliderState*> triggerObjects;
  std::vector<phys::Event> events;
  // Blocks in the recycling heap for bodies that will join mid-play, taken and given back right after a step
  // (so after the scene's own world has been built and has taken what it needs).
  size_t stockBodies = 0;
  // The bounds of every trigger object's broadphase leaf, read once a step when a body sweeps (a sweep
  // changes none of them).
  struct TriggerLeaf {
    btVector3 min, max;
    btCollisionObject* object;
  };
  std::vector<TriggerLeaf> triggerLeaves;

  // PhysicsWorld.cpp: the world's lifetime and membership.
  void makeWorld();
  void dropWorld();
  void stock();
  std::unique_ptr<phys::BodyState> newBodyState();
  std::unique_ptr<phys::ColliderState> newColliderState();
  void dropConstraint(phys::JointState& j);
  void detachBody(phys::BodyState& b);
  void releaseParts(phys::BodyState& b);
  void removeOwnObject(phys::ColliderState& c);
  void removeBody(phys::BodyState& b);
  void removeCollider(phys::ColliderState& c);
  void removeJoint(phys::JointState& j);

  // ColliderSync.cpp
  phys::BodyState* ownerOf(const Collider& c) const;
  phys::BodyState* cachedOwnerOf(phys::ColliderState& cs);
  phys::ShapeKey keyOf(phys::ColliderState& cs);
  void buildShape(phys::ColliderState& cs);
  btTransform colliderPose(const Collider& c) const;
  btTransform localPose(const phys::ColliderState& cs) const;
  void placeOwnObject(phys::ColliderState& cs, int group);
  void dropTriggerObject(phys::ColliderState& cs);
  static phys::ColliderInputs inputsOf(const phys::ColliderState& cs, const phys::BodyState* owner);
  void syncCollider(phys::ColliderState& cs);
  void syncColliderFully(phys::ColliderState& cs, phys::BodyState* owner);

  // BodySync.cpp
  float massOf(phys::BodyState& b);
  void applyFactors(phys::BodyState& b);
  void applyGravity(phys::BodyState& b);
  void rebuildBody(phys::BodyState& b);
  void syncBody(phys::BodyState& b);
  void syncJoint(phys::JointState& j);
  void sync();

  // PhysicsStep.cpp
  void step(float dt);
  void applyForces();
  void writeBack();
  void parkFallen();

  // ContactEvents.cpp
  struct SweepCallback : btCollisionWorld::ConvexResultCallback {
    Impl* impl = nullptr;
    phys::ColliderState* mover = nullptr;
    bool needsCollision(btBroadphaseProxy* proxy) const override;
    btScalar addSingleResult(btCollisionWorld::LocalConvexResult& r, bool) override;
  };
  phys::ColliderState* resolve(const btCollisionObject* o, int index) const;
  void addPair(phys::ColliderState* x, phys::ColliderState* y);
  bool sweepWorthCasting(phys::ColliderState* mover, const btCollisionObject* o) const;
  void readTriggerLeaves();
  bool anyTriggerNear(const btVector3& from, const btVector3& to, float reach) const;
  void sweep(const btConvexShape* shape, const btTransform& from, const btTransform& to, SweepCallback& cb);
  void collectPairs();
  void deliverTo(const Ref<SceneObject>& selfRef, const Ref<SceneObject>& otherRef, bool trigger);
  void deliver();

  // PhysicsQueries.cpp
  void syncForQuery();
};

}  // namespace eng
