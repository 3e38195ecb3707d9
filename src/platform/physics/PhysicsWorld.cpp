#include "platform/physics/PhysicsWorld.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>

#include <btBulletDynamicsCommon.h>
#include <BulletCollision/BroadphaseCollision/btDbvtBroadphase.h>
#include <BulletDynamics/ConstraintSolver/btGeneric6DofSpring2Constraint.h>

#include "platform/physics/BulletMemory.h"
#include "platform/physics/Collider.h"
#include "platform/physics/RigidBody.h"
#include "platform/physics/SpringJoint.h"
#include "platform/scene/FaultBoundary.h"
#include "platform/scene/SceneObject.h"

namespace eng {

PhysicsWorld& Engine::physics() { return module<PhysicsWorld>(); }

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

int maskOf(int group) {
  switch (group) {
    case kStaticSolid: return kDynamicSolid | kMovingTrigger | kQuery;
    case kStaticTrigger: return kKinematicSolid | kDynamicSolid | kMovingTrigger | kQuery;
    case kKinematicSolid: return kDynamicSolid | kStaticTrigger | kMovingTrigger | kQuery;
    default: return kAllGroups;
  }
}

enum : int { kTagBody = 1, kTagCollider = 2 };

// A body that jumps further than this in one step was placed, not moved: no sweep along the jump.
constexpr float kTeleportDistance = 5.f;
constexpr float kMinDimension = 1e-4f;

btVector3 toBt(const Vec3& v) { return {v.x, v.y, v.z}; }
btQuaternion toBt(const Quat& q) { return {q.x, q.y, q.z, q.w}; }
Vec3 fromBt(const btVector3& v) { return {v.x(), v.y(), v.z()}; }
Quat fromBt(const btQuaternion& q) { return Quat(q.w(), q.x(), q.y(), q.z()); }

btTransform poseOf(const SceneObject& o) {
  const Placement& p = o.placement();
  return btTransform(toBt(p.rotation()), toBt(p.position()));
}

bool nearlySame(const btTransform& a, const btTransform& b) {
  constexpr float eps = 1e-5f;
  if ((a.getOrigin() - b.getOrigin()).length2() > eps * eps) return false;
  for (int r = 0; r < 3; ++r)
    if ((a.getBasis()[r] - b.getBasis()[r]).length2() > eps * eps) return false;
  return true;
}

btScalar maxAbs(const btVector3& v) { return std::max({std::abs(v.x()), std::abs(v.y()), std::abs(v.z())}); }

bool isIdentity(const btTransform& t) {
  return t.getOrigin() == btVector3(0, 0, 0) && t.getBasis() == btMatrix3x3::getIdentity();
}

// What a collider's Bullet shape is made of, after scale: rebuilt only when this changes.
// How far below everything else a fallen body must be before it leaves the world.
constexpr float kParkRoom = 1.f;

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

bool alive(const SceneObject* o) { return o && o->activeInScene() && !o->destroyed(); }

float finiteOr(float v, float fallback, bool& bad) {
  if (std::isfinite(v)) return v;
  bad = true;
  return fallback;
}

}  // namespace phys

using namespace phys;

struct PhysicsWorld::Impl {
  Engine& engine;
  Vec3 gravity{0.f, -9.81f, 0.f};
  std::unique_ptr<btDefaultCollisionConfiguration> config;
  std::unique_ptr<btCollisionDispatcher> dispatcher;
  std::unique_ptr<btDbvtBroadphase> broadphase;
  // The solver's work lists, made with room for a busy moment (a shatter, two ragdolls) so play does not
  // grow them; they keep their room between steps.
  struct RoomySolver : btSequentialImpulseConstraintSolver {
    RoomySolver() {
      m_tmpSolverBodyPool.reserve(256);
      m_tmpSolverContactConstraintPool.reserve(1024);
      m_tmpSolverContactFrictionConstraintPool.reserve(1024);
      m_tmpSolverNonContactConstraintPool.reserve(256);
      m_orderTmpConstraintPool.reserve(1024);
      m_orderFrictionConstraintPool.reserve(1024);
      m_orderNonContactConstraintPool.reserve(256);
      m_tmpConstraintSizesPool.reserve(256);
    }
  };
  std::unique_ptr<RoomySolver> solver;
  // Bullet looks for predictive contacts of every moving body each step, for continuous collision; a body
  // without a motion threshold makes none, and no body here has one: the pass is left out while that holds
  // (and none are left from an earlier step), which changes no result.
  struct World : btDiscreteDynamicsWorld {
    using btDiscreteDynamicsWorld::btDiscreteDynamicsWorld;
    void createPredictiveContacts(btScalar timeStep) override {
      if (m_predictiveManifolds.size() == 0) {
        bool continuous = false;
        for (int i = 0; i < m_nonStaticRigidBodies.size() && !continuous; ++i)
          continuous = m_nonStaticRigidBodies[i]->getCcdSquareMotionThreshold() != btScalar(0);
        if (!continuous || !getDispatchInfo().m_useContinuous) return;
      }
      btDiscreteDynamicsWorld::createPredictiveContacts(timeStep);
    }
  };
  std::unique_ptr<World> world;
  btEmptyShape emptyShape;

  std::vector<std::unique_ptr<BodyState>> bodies;
  std::vector<std::unique_ptr<ColliderState>> colliders;
  std::vector<std::unique_ptr<JointState>> joints;
  // States of bodies and colliders that left the world, for the next to join: a body's lists keep their room.
  std::vector<std::unique_ptr<BodyState>> spareBodies;
  std::vector<std::unique_ptr<ColliderState>> spareColliders;
  uint32_t nextSeq = 1;
  uint64_t bodiesVersion = 0;  // changes whenever a body joins or leaves
  bool parking = true;

  std::vector<PairHit> hits;
  std::vector<uint64_t> prevPairs, curPairs;
  // The colliders whose own Bullet object is a trigger in the world: all a sweep can find (any order).
  std::vector<ColliderState*> triggerObjects;
  std::vector<Event> events;

  explicit Impl(Engine& e) : engine(e) {
    installBulletMemory();
    makeWorld();
    // The step's lists have room for a busy level from the start (a few dozen pairs at most), so the first
    // level's contacts take no memory either.
    hits.reserve(256);
    prevPairs.reserve(256);
    curPairs.reserve(256);
    events.reserve(64);
    triggerLeaves.reserve(256);
  }

  // Blocks in the recycling heap for bodies that will join mid-play, taken and given back right after a step
  // (so after the scene's own world has been built and has taken what it needs).
  size_t stockBodies = 0;
  void stock() {
    // Bullet's blocks for a body of one box part: the body, its shape and compound, its broadphase proxy and
    // tree nodes; then the small blocks that the pairs such bodies make among themselves take (a compound pair's
    // child pair cache and its tables, child algorithm lists, manifold lists: 16 to 128 bytes, a few per pair,
    // and some pairs per body). Taken once and given back, they wait in the recycling heap for the bodies that
    // join later, so even the first shatter of a run takes nothing from the system.
    const size_t sizes[] = {sizeof(btRigidBody), sizeof(btBoxShape), sizeof(btCompoundShape), sizeof(btDbvtProxy), sizeof(btDbvtNode),
                            sizeof(btDbvtNode)};
    constexpr size_t kPairBlocks[][2] = {{16, 16}, {32, 6}, {128, 3}};  // size, blocks per body
    std::vector<void*> blocks;
    blocks.reserve(stockBodies * (std::size(sizes) + 25));
    for (size_t i = 0; i < stockBodies; ++i) {
      for (size_t size : sizes) blocks.push_back(btAlignedAlloc(size, 16));
      for (const auto& [size, n] : kPairBlocks)
        for (size_t k = 0; k < n; ++k) blocks.push_back(btAlignedAlloc(size, 16));
    }
    for (void* b : blocks) btAlignedFree(b);
    stockBodies = 0;
  }

  std::unique_ptr<BodyState> newBodyState() {
    if (spareBodies.empty()) return std::make_unique<BodyState>();
    std::unique_ptr<BodyState> s = std::move(spareBodies.back());
    spareBodies.pop_back();
    std::vector<ColliderState*> children = std::move(s->children), next = std::move(s->nextChildren);
    *s = BodyState{};
    children.clear();
    next.clear();
    s->children = std::move(children);
    s->nextChildren = std::move(next);
    return s;
  }

  std::unique_ptr<ColliderState> newColliderState() {
    if (spareColliders.empty()) return std::make_unique<ColliderState>();
    std::unique_ptr<ColliderState> s = std::move(spareColliders.back());
    spareColliders.pop_back();
    *s = ColliderState{};
    return s;
  }
  ~Impl() { dropWorld(); }

  void makeWorld() {
    // The configuration holds only the algorithm table and memory pools, empty again once the world is
    // gone: kept from one scene to the next, as building it is most of the cost of a fresh world.
    if (!config) config = std::make_unique<btDefaultCollisionConfiguration>();
    dispatcher = std::make_unique<btCollisionDispatcher>(config.get());
    broadphase = std::make_unique<btDbvtBroadphase>();
    // The solver holds only its work lists between steps (reset() clears what little else it keeps), so it is
    // kept from one scene to the next with the room those lists have grown to.
    if (!solver) solver = std::make_unique<RoomySolver>();
    else solver->reset();
    world = std::make_unique<World>(dispatcher.get(), broadphase.get(), solver.get(), config.get());
    world->setGravity(toBt(gravity));
    // Static colliders and triggers sleep in Bullet, so a step recomputes the bounds of bodies and their
    // triggers only; a static one's bounds are refreshed when it is placed or moved.
    world->setForceUpdateAllAabbs(false);
  }

  void dropWorld() {
    while (!joints.empty()) removeJoint(*joints.back());
    while (!colliders.empty()) removeCollider(*colliders.back());
    while (!bodies.empty()) removeBody(*bodies.back());
    world.reset();
    broadphase.reset();
    dispatcher.reset();
  }

  // ---- membership ----

  void dropConstraint(JointState& j) {
    if (!j.constraint) return;
    world->removeConstraint(j.constraint.get());
    j.constraint.reset();
  }

  // Takes a body out of the Bullet world (and the springs on it); the next sync rebuilds it.
  void detachBody(BodyState& b) {
    for (auto& j : joints)
      if (j->a == &b || j->b == &b) dropConstraint(*j);
    if (b.inWorld) world->removeRigidBody(b.body.get());
    b.inWorld = false;
    b.dirty = true;
  }

  // Lets go of the parts' shapes at once (a part changed or left); the next sync rebuilds the body.
  void releaseParts(BodyState& b) {
    detachBody(b);
    b.body->setCollisionShape(&emptyShape);
    b.compound.reset();
    b.children.clear();
  }

  void removeOwnObject(ColliderState& c) {
    if (!c.object) return;
    if (c.inWorld) dropTriggerObject(c);
    if (c.inWorld) world->removeCollisionObject(c.object.get());
    c.inWorld = false;
    c.object.reset();
  }

  void removeBody(BodyState& b) {
    detachBody(b);
    for (auto& j : joints) {
      if (j->a == &b) j->a = nullptr;
      if (j->b == &b) j->b = nullptr;
    }
    for (auto& c : colliders)
      if (c->owner == &b) {
        c->owner = nullptr;
        c->placed = false;
        removeOwnObject(*c);  // its ignore list names this body
      }
    b.rb->state_ = nullptr;
    b.rb->world_ = nullptr;
    ++bodiesVersion;
    b.rb->velocity_ = b.rb->angularVelocity_ = b.rb->force_ = Vec3(0.f);
    auto it = std::find_if(bodies.begin(), bodies.end(), [&](auto& p) { return p.get() == &b; });
    std::unique_ptr<BodyState> spare = std::move(*it);
    bodies.erase(it);
    spare->body.reset();
    spare->compound.reset();
    spareBodies.push_back(std::move(spare));
  }

  void removeCollider(ColliderState& c) {
    if (c.owner && std::find(c.owner->children.begin(), c.owner->children.end(), &c) != c.owner->children.end()) releaseParts(*c.owner);
    removeOwnObject(c);
    c.collider->state_ = nullptr;
    c.collider->world_ = nullptr;
    auto it = std::find_if(colliders.begin(), colliders.end(), [&](auto& p) { return p.get() == &c; });
    std::unique_ptr<ColliderState> spare = std::move(*it);
    colliders.erase(it);
    spare->object.reset();
    spare->shape.reset();
    spareColliders.push_back(std::move(spare));
  }

  void removeJoint(JointState& j) {
    dropConstraint(j);
    j.joint->state_ = nullptr;
    j.joint->world_ = nullptr;
    auto it = std::find_if(joints.begin(), joints.end(), [&](auto& p) { return p.get() == &j; });
    joints.erase(it);
  }

  // ---- sync: scene placements and settings into Bullet ----

  BodyState* ownerOf(const Collider& c) const {
    for (const SceneObject* o = &c.object(); o; o = o->parent())
      for (auto& comp : o->components())
        if (auto* rb = dynamic_cast<RigidBody*>(comp.get()); rb && rb->state_) return rb->state_;
    return nullptr;
  }

  BodyState* cachedOwnerOf(ColliderState& cs) {
    const uint64_t hierarchy = SceneObject::hierarchyVersion();
    if (cs.ownerBodies != bodiesVersion || cs.ownerHierarchy != hierarchy) {
      cs.ownerFound = ownerOf(*cs.collider);
      cs.ownerBodies = bodiesVersion;
      cs.ownerHierarchy = hierarchy;
    }
    return cs.ownerFound;
  }

  ShapeKey keyOf(ColliderState& cs) {
    const Collider& c = *cs.collider;
    Vec3 s = glm::abs(c.object().placement().lossyScale());
    bool bad = false;
    for (int i = 0; i < 3; ++i) s[i] = finiteOr(s[i], 1.f, bad);
    ShapeKey k;
    if (cs.shapeType == 0) {
      auto* box = static_cast<const BoxCollider*>(&c);
      k.kind = 0;
      for (int i = 0; i < 3; ++i) k.dims[i] = std::max(kMinDimension, std::abs(finiteOr(box->size[i], 1.f, bad)) * s[i] * 0.5f);
    } else if (cs.shapeType == 1) {
      auto* sph = static_cast<const SphereCollider*>(&c);
      k.kind = 1;
      k.dims.x = std::max(kMinDimension, std::abs(finiteOr(sph->radius, 0.5f, bad)) * std::max({s.x, s.y, s.z}));
    } else if (cs.shapeType == 2) {
      auto* cap = static_cast<const CapsuleCollider*>(&c);
      int a = std::clamp(static_cast<int>(cap->axis), 0, 2);
      k.kind = 2 + a;
      float r = std::abs(finiteOr(cap->radius, 0.5f, bad)) * std::max(s[(a + 1) % 3], s[(a + 2) % 3]);
      float h = std::abs(finiteOr(cap->height, 2.f, bad)) * s[a];
      k.dims.x = std::max(kMinDimension, r);
      k.dims.y = std::max(0.f, h * 0.5f - k.dims.x);  // half of the straight part
    }
    if (bad && !cs.warned) {
      cs.warned = true;
      engine.log().warning(c.typeName() + " on '" + c.object().path() + "': a size or scale is not a number; using defaults");
    }
    return k;
  }

  void buildShape(ColliderState& cs) {
    const ShapeKey& k = cs.key;
    switch (k.kind) {
      case 0: {
        auto box = std::make_unique<btBoxShape>(toBt(k.dims));
        float minHalf = std::min({k.dims.x, k.dims.y, k.dims.z});
        box->setMargin(std::min(0.04f, minHalf * 0.2f));  // a thin box keeps its size
        cs.innerRadius = minHalf;
        cs.shape = std::move(box);
        break;
      }
      case 1:
        cs.shape = std::make_unique<btSphereShape>(k.dims.x);
        cs.innerRadius = k.dims.x;
        break;
      case 2: cs.shape = std::make_unique<btCapsuleShapeX>(k.dims.x, k.dims.y * 2.f); break;
      case 3: cs.shape = std::make_unique<btCapsuleShape>(k.dims.x, k.dims.y * 2.f); break;
      case 4: cs.shape = std::make_unique<btCapsuleShapeZ>(k.dims.x, k.dims.y * 2.f); break;
      default: cs.shape = std::make_unique<btSphereShape>(0.5f); break;
    }
    if (k.kind >= 2) cs.innerRadius = k.dims.x;
    cs.shape->setUserPointer(&cs);
    btVector3 center;
    btScalar radius;
    cs.shape->getBoundingSphere(center, radius);
    cs.reach = std::max(radius + center.length(), cs.shape->getAngularMotionDisc());
  }

  btTransform colliderPose(const Collider& c) const {
    const Placement& p = c.object().placement();
    return btTransform(toBt(p.rotation()), toBt(p.transformPoint(c.center)));
  }

  btTransform localPose(const ColliderState& cs) const {
    const Collider& c = *cs.collider;
    const SceneObject& bodyObj = cs.owner->rb->object();
    if (&c.object() == &bodyObj)
      return btTransform(btQuaternion::getIdentity(), toBt(c.center * c.object().placement().lossyScale()));
    return poseOf(bodyObj).inverse() * colliderPose(c);
  }

  void placeOwnObject(ColliderState& cs, int group) {
    cs.object = std::make_unique<btCollisionObject>();
    cs.object->setUserPointer(&cs);
    cs.object->setUserIndex(kTagCollider);
    cs.object->setCollisionShape(cs.shape.get());
    int flags = btCollisionObject::CF_STATIC_OBJECT | (cs.trigger ? btCollisionObject::CF_NO_CONTACT_RESPONSE : 0);
    cs.object->setCollisionFlags(flags);
    cs.object->setWorldTransform(colliderPose(*cs.collider));
    if (cs.owner) cs.object->setIgnoreCollisionCheck(cs.owner->body.get(), true);  // a body's trigger ignores its own body
    world->addCollisionObject(cs.object.get(), group, maskOf(group));
    // A body's trigger stays awake: two sleepers never meet, and what it meets is mostly static.
    if (!cs.owner) cs.object->setActivationState(ISLAND_SLEEPING);
    cs.inWorld = true;
    if (cs.trigger) triggerObjects.push_back(&cs);
  }

  void dropTriggerObject(ColliderState& cs) {
    auto it = std::find(triggerObjects.begin(), triggerObjects.end(), &cs);
    if (it == triggerObjects.end()) return;
    *it = triggerObjects.back();
    triggerObjects.pop_back();
  }

  // A solid part on its body's own object goes where the body goes: of that object's world pose only its
  // scale shapes the part, so the body's own moves leave the part alone.
  static ColliderInputs inputsOf(const ColliderState& cs, const BodyState* owner) {
    const Collider& c = *cs.collider;
    ColliderInputs in;
    in.center = c.center;
    in.trigger = c.isTrigger;
    const Placement& p = c.object().placement();
    if (owner && !c.isTrigger && &c.object() == &owner->rb->object()) in.scale = p.lossyScale();
    else in.world = p.worldVersion();
    if (cs.shapeType == 0) {
      in.dims = static_cast<const BoxCollider&>(c).size;
    } else if (cs.shapeType == 1) {
      in.dims.x = static_cast<const SphereCollider&>(c).radius;
    } else if (cs.shapeType == 2) {
      auto& cap = static_cast<const CapsuleCollider&>(c);
      in.dims = Vec3(cap.radius, cap.height, static_cast<float>(cap.axis));
    }
    return in;
  }

  void syncCollider(ColliderState& cs) {
    BodyState* owner = cachedOwnerOf(cs);
    ColliderInputs inputs = inputsOf(cs, owner);
    if (cs.placed && cs.shape && owner == cs.owner && inputs == cs.synced) {
      // Nothing it is made from has changed: a body's object is its part's object or above it, so the part
      // has not moved within its body either.
      if (owner && !cs.trigger) owner->nextChildren.push_back(&cs);
      return;
    }
    syncColliderFully(cs, owner);
    cs.synced = inputsOf(cs, owner);
  }

  void syncColliderFully(ColliderState& cs, BodyState* owner) {
    Collider& c = *cs.collider;
    bool trigger = c.isTrigger;
    ShapeKey key = keyOf(cs);
    bool part = owner && !trigger;
    bool wasPart = cs.placed && cs.owner && !cs.trigger;
    bool shapeChanged = !cs.shape || !(key == cs.key);
    bool placeChanged = !cs.placed || owner != cs.owner || trigger != cs.trigger;
    if (wasPart && (shapeChanged || placeChanged)) releaseParts(*cs.owner);
    if (shapeChanged || placeChanged) removeOwnObject(cs);
    if (shapeChanged) {
      cs.key = key;
      buildShape(cs);
    }
    cs.owner = owner;
    cs.trigger = trigger;
    cs.placed = true;

    if (part) {
      if (placeChanged || shapeChanged) owner->dirty = true;
      btTransform local = localPose(cs);
      if (!nearlySame(local, cs.local)) {
        cs.local = local;
        if (!owner->dirty) {
          // A part moved within its body: move it in the compound, or rebuild when the body uses the part's shape alone.
          auto it = std::find(owner->children.begin(), owner->children.end(), &cs);
          int index = static_cast<int>(it - owner->children.begin());
          if (owner->compound && index < owner->compound->getNumChildShapes()) owner->compound->updateChildTransform(index, local, true);
          else owner->dirty = true;
        }
      }
      owner->nextChildren.push_back(&cs);
      return;
    }
    if (!cs.object) {
      placeOwnObject(cs, trigger ? (owner ? kMovingTrigger : kStaticTrigger) : kStaticSolid);
    } else {
      cs.object->setWorldTransform(colliderPose(c));
      if (!cs.object->isActive()) world->updateSingleAabb(cs.object.get());
    }
  }

  float massOf(BodyState& b) {
    float m = b.rb->mass;
    if (std::isfinite(m) && m > 0.f) return m;
    if (!b.warned) {
      b.warned = true;
      engine.log().warning("RigidBody on '" + b.rb->object().path() + "': mass " + std::to_string(m) + " is not a positive number; using 1");
    }
    return 1.f;
  }

  void applyFactors(BodyState& b) {
    const RigidBodyConstraints& k = b.constraints;
    b.body->setLinearFactor(btVector3(k.freezePositionX ? 0 : 1, k.freezePositionY ? 0 : 1, k.freezePositionZ ? 0 : 1));
    b.body->setAngularFactor(btVector3(k.freezeRotationX ? 0 : 1, k.freezeRotationY ? 0 : 1, k.freezeRotationZ ? 0 : 1));
  }

  void applyGravity(BodyState& b) { b.body->setGravity(b.gravity && !b.kinematic ? toBt(gravity) : btVector3(0, 0, 0)); }

  void rebuildBody(BodyState& b) {
    detachBody(b);
    btRigidBody& body = *b.body;
    b.children = b.nextChildren;
    std::unique_ptr<btCompoundShape> old = std::move(b.compound);
    btCollisionShape* shape = &emptyShape;
    b.innerRadius = 0.f;
    if (b.children.size() == 1 && isIdentity(b.children[0]->local)) {
      shape = b.children[0]->shape.get();
    } else if (!b.children.empty()) {
      b.compound = std::make_unique<btCompoundShape>(b.children.size() > 8, static_cast<int>(b.children.size()));
      for (auto* c : b.children) b.compound->addChildShape(c->local, c->shape.get());
      shape = b.compound.get();
    }
    for (size_t i = 0; i < b.children.size(); ++i)
      b.innerRadius = i == 0 ? b.children[i]->innerRadius : std::min(b.innerRadius, b.children[i]->innerRadius);
    body.setCollisionShape(shape);
    old.reset();

    bool wasKinematic = b.kinematic;
    b.kinematic = b.rb->isKinematic;
    b.mass = massOf(b);
    int flags = body.getCollisionFlags() & ~(btCollisionObject::CF_KINEMATIC_OBJECT | btCollisionObject::CF_STATIC_OBJECT);
    if (b.kinematic) {
      body.setCollisionFlags(flags | btCollisionObject::CF_KINEMATIC_OBJECT);
      body.setMassProps(0.f, btVector3(0, 0, 0));
    } else {
      body.setCollisionFlags(flags);
      btVector3 inertia(0, 0, 0);
      if (shape != &emptyShape) shape->calculateLocalInertia(b.mass, inertia);
      body.setMassProps(b.mass, inertia);
    }
    body.updateInertiaTensor();
    body.setActivationState(DISABLE_DEACTIVATION);
    btTransform pose = poseOf(b.rb->object());
    if (!b.built) {
      body.setWorldTransform(pose);
      body.setInterpolationWorldTransform(pose);
      body.setLinearVelocity(b.kinematic ? btVector3(0, 0, 0) : toBt(b.rb->velocity_));
      body.setAngularVelocity(b.kinematic ? btVector3(0, 0, 0) : toBt(b.rb->angularVelocity_));
    } else if (wasKinematic != b.kinematic) {
      body.setLinearVelocity(btVector3(0, 0, 0));
      body.setAngularVelocity(btVector3(0, 0, 0));
    }
    int group = b.kinematic ? kKinematicSolid : kDynamicSolid;
    world->addRigidBody(&body, group, maskOf(group));
    b.gravity = b.rb->useGravity;
    applyGravity(b);  // after adding: adding sets the world's gravity
    b.constraints = b.rb->constraints;
    applyFactors(b);
    b.inWorld = true;
    b.dirty = false;
    b.built = true;
    b.written = false;
    ++b.gen;
  }

  void syncBody(BodyState& b) {
    RigidBody& rb = *b.rb;
    if (b.parked) {
      // Back into the world only when something other than its fall would move it.
      const Placement& p = rb.object().placement();
      const bool stays = p.position() == b.writtenPos && p.rotation() == b.writtenRot && rb.force_ == Vec3(0.f) &&
                         b.nextChildren == b.children && !rb.isKinematic && massOf(b) == b.mass && rb.useGravity == b.gravity &&
                         rb.constraints == b.constraints;
      if (stays) return;
      b.parked = false;
    }
    if (b.nextChildren != b.children) b.dirty = true;
    if (rb.isKinematic != b.kinematic || (!b.kinematic && massOf(b) != b.mass)) b.dirty = true;
    if (b.dirty || !b.inWorld) rebuildBody(b);
    btRigidBody& body = *b.body;
    if (rb.useGravity != b.gravity) {
      b.gravity = rb.useGravity;
      applyGravity(b);
    }
    if (!(rb.constraints == b.constraints)) {
      b.constraints = rb.constraints;
      applyFactors(b);
    }
    const Placement& p = rb.object().placement();
    if (b.kinematic) {
      body.setWorldTransform(poseOf(rb.object()));  // Bullet derives the kinematic velocity from the move
      return;
    }
    Vec3 pos = p.position();
    Quat rot = p.rotation();
    if (!b.written || pos != b.writtenPos || rot != b.writtenRot) {
      // Moved by game code since the last step: the body goes where its object is, keeping its speed.
      btTransform t(toBt(rot), toBt(pos));
      body.setWorldTransform(t);
      body.setInterpolationWorldTransform(t);
      b.writtenPos = pos;
      b.writtenRot = rot;
      b.written = true;
    }
    if (b.constraints.any()) {
      body.setLinearVelocity(body.getLinearVelocity() * body.getLinearFactor());
      body.setAngularVelocity(body.getAngularVelocity() * body.getAngularFactor());
    }
  }

  void syncJoint(JointState& j) {
    SpringJoint& sj = *j.joint;
    RigidBody* rbA = sj.object().get<RigidBody>();
    RigidBody* rbB = sj.connectedBody.get();
    BodyState* a = rbA ? rbA->state_ : nullptr;
    BodyState* b = rbB ? rbB->state_ : nullptr;
    if (!rbA && !j.warned) {
      j.warned = true;
      engine.log().warning("SpringJoint on '" + sj.object().path() + "': its object has no RigidBody; the spring holds nothing");
    }
    if (!(j.connA == Ref<RigidBody>(rbA)) || !(j.connB == Ref<RigidBody>(rbB))) {
      // A new pairing: it rests where the bodies are now, so the anchor's world point is seen from the connected body.
      dropConstraint(j);
      j.connA.reset();
      j.connB.reset();
      if (a && b && a != b && a->built && b->built) {
        j.frameA = btTransform(btQuaternion::getIdentity(), toBt(sj.anchor * sj.object().placement().lossyScale()));
        j.frameB = b->body->getWorldTransform().inverse() * a->body->getWorldTransform() * j.frameA;
        j.connA = rbA;
        j.connB = rbB;
      }
    }
    if (j.connA.absent() || !a || !b || !a->inWorld || !b->inWorld) {
      dropConstraint(j);
      return;
    }
    if (!j.constraint || j.a != a || j.b != b || j.genA != a->gen || j.genB != b->gen) {
      dropConstraint(j);
      j.constraint = std::make_unique<btGeneric6DofSpring2Constraint>(*a->body, *b->body, j.frameA, j.frameB);
      auto& c = *j.constraint;
      c.setLinearLowerLimit(btVector3(1, 1, 1));  // lower above upper: free, the spring alone holds
      c.setLinearUpperLimit(btVector3(-1, -1, -1));
      c.setAngularLowerLimit(btVector3(1, 1, 1));
      c.setAngularUpperLimit(btVector3(-1, -1, -1));
      for (int i = 0; i < 3; ++i) {
        c.enableSpring(i, true);
        c.setEquilibriumPoint(i, 0.f);
      }
      j.spring = j.damper = -1.f;
      world->addConstraint(&c, true);
      j.a = a;
      j.b = b;
      j.genA = a->gen;
      j.genB = b->gen;
    }
    bool bad = false;
    float k = std::max(0.f, finiteOr(sj.spring, 10.f, bad));
    float d = std::max(0.f, finiteOr(sj.damper, 0.2f, bad));
    if (k != j.spring || d != j.damper) {
      for (int i = 0; i < 3; ++i) {
        j.constraint->setStiffness(i, k);
        j.constraint->setDamping(i, d);
      }
      j.spring = k;
      j.damper = d;
    }
  }

  void sync() {
    for (auto& b : bodies) b->nextChildren.clear();
    for (auto& c : colliders) syncCollider(*c);
    for (auto& b : bodies) syncBody(*b);
    for (auto& j : joints) syncJoint(*j);
  }

  // ---- step ----

  void applyForces() {
    for (auto& b : bodies) {
      RigidBody& rb = *b->rb;
      if (!b->kinematic && rb.force_ != Vec3(0.f)) b->body->applyCentralForce(toBt(rb.force_));
      rb.force_ = Vec3(0.f);
    }
  }

  void writeBack() {
    for (auto& b : bodies) {
      if (b->kinematic || !b->inWorld) continue;
      const btTransform& t = b->body->getWorldTransform();
      Placement& p = b->rb->object().placement();
      p.setPosition(fromBt(t.getOrigin()));
      p.setRotation(fromBt(t.getRotation()));
      b->writtenPos = p.position();  // read back, so the next sync sees no move of its own
      b->writtenRot = p.rotation();
      b->written = true;
    }
  }

  ColliderState* resolve(const btCollisionObject* o, int index) const {
    if (o->getUserIndex() == kTagCollider) return static_cast<ColliderState*>(o->getUserPointer());
    if (o->getUserIndex() != kTagBody) return nullptr;
    auto* b = static_cast<BodyState*>(o->getUserPointer());
    if (b->children.empty()) return nullptr;
    if (!b->compound || index < 0 || index >= static_cast<int>(b->children.size())) index = 0;
    return b->children[static_cast<size_t>(index)];
  }

  void addPair(ColliderState* x, ColliderState* y) {
    if (!x || !y || x == y) return;
    if (x->owner && x->owner == y->owner) return;
    if (!x->owner && !y->owner) return;  // static with static never counts
    if (x->seq > y->seq) std::swap(x, y);
    hits.push_back({(uint64_t(x->seq) << 32) | y->seq, x, y});
  }

  // Would a sweep hit of this object add a pair not found yet? When not, the costly cast is left out.
  bool sweepWorthCasting(ColliderState* mover, const btCollisionObject* o) const {
    ColliderState* other = resolve(o, -1);
    if (!other || !other->trigger || other == mover) return false;
    if (mover->owner && mover->owner == other->owner) return false;
    if (!mover->owner && !other->owner) return false;
    const uint64_t key = mover->seq < other->seq ? (uint64_t(mover->seq) << 32) | other->seq : (uint64_t(other->seq) << 32) | mover->seq;
    for (const PairHit& h : hits)
      if (h.key == key) return false;
    return true;
  }

  struct SweepCallback : btCollisionWorld::ConvexResultCallback {
    Impl* impl = nullptr;
    ColliderState* mover = nullptr;
    bool needsCollision(btBroadphaseProxy* proxy) const override {
      return ConvexResultCallback::needsCollision(proxy) &&
             impl->sweepWorthCasting(mover, static_cast<const btCollisionObject*>(proxy->m_clientObject));
    }
    btScalar addSingleResult(btCollisionWorld::LocalConvexResult& r, bool) override {
      auto* other = impl->resolve(r.m_hitCollisionObject, -1);
      if (other && other->trigger) impl->addPair(mover, other);
      return 1.f;  // keep m_closestHitFraction at 1: every trigger along the path is wanted
    }
  };

  // The bounds of every trigger object's broadphase leaf, read once a step when a body sweeps (a sweep
  // changes none of them).
  struct TriggerLeaf {
    btVector3 min, max;
    btCollisionObject* object;
  };
  std::vector<TriggerLeaf> triggerLeaves;

  void readTriggerLeaves() {
    triggerLeaves.clear();
    for (ColliderState* t : triggerObjects) {
      btCollisionObject* o = t->object.get();
      const btDbvtAabbMm& v = static_cast<btDbvtProxy*>(o->getBroadphaseHandle())->leaf->volume;
      triggerLeaves.push_back({v.Mins(), v.Maxs(), o});
    }
  }

  // Whether any trigger leaf comes near a sweep from one point to another of shapes that reach this far from
  // it (the cast's bounds at any rotation, their angular motion on top), with room for rounding.
  bool anyTriggerNear(const btVector3& from, const btVector3& to, float reach) const {
    btVector3 lo = from, hi = from;
    lo.setMin(to);
    hi.setMax(to);
    const btScalar room = reach * 1.001f + 0.02f + 1e-4f * std::max(maxAbs(lo), maxAbs(hi));
    lo -= btVector3(room, room, room);
    hi += btVector3(room, room, room);
    for (const TriggerLeaf& leaf : triggerLeaves)
      if (leaf.min.x() <= hi.x() && leaf.min.y() <= hi.y() && leaf.min.z() <= hi.z() && leaf.max.x() >= lo.x() && leaf.max.y() >= lo.y() &&
          leaf.max.z() >= lo.z())
        return true;
    return false;
  }

  // The sweep Bullet's convexSweepTest makes, without its walk of the broadphase tree: the same ray test
  // against each trigger's leaf (an inner node of the tree holds its leaves, so a leaf the ray meets is one
  // the walk reaches), then the same exact cast. Only the order of the casts differs, and the pairs found are
  // sorted anyway. Leaves far from the swept box are passed over first, with room to spare for rounding.
  void sweep(const btConvexShape* shape, const btTransform& from, const btTransform& to, SweepCallback& cb) {
    btVector3 aabbMin, aabbMax;
    {
      btVector3 linVel, angVel;
      btTransformUtil::calculateVelocity(from, to, 1.0f, linVel, angVel);
      btTransform r;
      r.setIdentity();
      r.setRotation(from.getRotation());
      shape->calculateTemporalAabb(r, btVector3(0, 0, 0), angVel, 1.0f, aabbMin, aabbMax);
    }
    const btVector3 delta = to.getOrigin() - from.getOrigin();
    const btVector3 dir = delta.fuzzyZero() ? btVector3(0, 0, 0) : delta.normalized();
    btVector3 inverse;
    unsigned int signs[3];
    for (int i = 0; i < 3; ++i) {
      inverse[i] = dir[i] == btScalar(0) ? btScalar(BT_LARGE_FLOAT) : btScalar(1) / dir[i];
      signs[i] = inverse[i] < 0.0;
    }
    const btScalar lambdaMax = dir.dot(delta);
    btVector3 lo = from.getOrigin(), hi = from.getOrigin();
    lo.setMin(to.getOrigin());
    hi.setMax(to.getOrigin());
    const btScalar room = 0.01f + 1e-4f * std::max({maxAbs(lo), maxAbs(hi), maxAbs(aabbMin), maxAbs(aabbMax)});
    lo += aabbMin - btVector3(room, room, room);
    hi += aabbMax + btVector3(room, room, room);
    for (const TriggerLeaf& leaf : triggerLeaves) {
      if (leaf.min.x() > hi.x() || leaf.min.y() > hi.y() || leaf.min.z() > hi.z() || leaf.max.x() < lo.x() || leaf.max.y() < lo.y() ||
          leaf.max.z() < lo.z())
        continue;
      const btVector3 bounds[2] = {leaf.min - aabbMax, leaf.max - aabbMin};
      btScalar tmin = 1.f;
      if (!btRayAabb2(from.getOrigin(), inverse, signs, bounds, tmin, 0.f, lambdaMax)) continue;
      btCollisionObject* o = leaf.object;
      if (!cb.needsCollision(o->getBroadphaseHandle())) continue;
      btCollisionWorld::objectQuerySingle(shape, from, to, o, o->getCollisionShape(), o->getWorldTransform(), cb, 0.f);
    }
  }

  void collectPairs() {
    hits.clear();
    const int n = dispatcher->getNumManifolds();
    for (int i = 0; i < n; ++i) {
      btPersistentManifold* m = dispatcher->getManifoldByIndexInternal(i);
      for (int p = 0; p < m->getNumContacts(); ++p) {
        const btManifoldPoint& pt = m->getContactPoint(p);
        if (pt.getDistance() >= PhysicsWorld::kContactDistance) continue;
        addPair(resolve(m->getBody0(), pt.m_index0), resolve(m->getBody1(), pt.m_index1));
      }
    }
    // A small fast body can step over a thin trigger: sweep it along the step it made.
    SweepCallback cb;
    cb.impl = this;
    bool leavesRead = false;
    for (auto& b : bodies) {
      if (!b->inWorld || b->sweepPoses < 2 || b->children.empty()) continue;
      float moved = (b->sweepTo.getOrigin() - b->sweepFrom.getOrigin()).length();
      if (moved <= b->innerRadius || moved > kTeleportDistance) continue;
      if (!leavesRead) readTriggerLeaves();
      leavesRead = true;
      // The angular motion a cast adds is its turn (at most a full one, next to nothing when the body keeps its
      // rotation) times its shape's reach; a part is as far from the body's origin as its local offset.
      const float turn = 1.f + (b->sweepFrom.getBasis() == b->sweepTo.getBasis() ? 0.05f : 6.3f);
      float bodyReach = 0.f;
      for (auto* c : b->children) bodyReach = std::max(bodyReach, c->local.getOrigin().length() + c->reach * turn);
      if (!anyTriggerNear(b->sweepFrom.getOrigin(), b->sweepTo.getOrigin(), bodyReach)) continue;
      cb.m_collisionFilterGroup = b->kinematic ? kKinematicSolid : kDynamicSolid;
      cb.m_collisionFilterMask = kStaticTrigger | kMovingTrigger;
      for (auto* c : b->children) {
        cb.mover = c;
        cb.m_closestHitFraction = 1.f;
        const btTransform from = b->sweepFrom * c->local, to = b->sweepTo * c->local;
        if (anyTriggerNear(from.getOrigin(), to.getOrigin(), c->reach * turn)) sweep(c->shape.get(), from, to, cb);
      }
    }
    std::sort(hits.begin(), hits.end(), [](const PairHit& x, const PairHit& y) { return x.key < y.key; });
    hits.erase(std::unique(hits.begin(), hits.end(), [](const PairHit& x, const PairHit& y) { return x.key == y.key; }), hits.end());

    events.clear();
    curPairs.clear();
    for (auto& h : hits) {
      curPairs.push_back(h.key);
      if (std::binary_search(prevPairs.begin(), prevPairs.end(), h.key)) continue;
      bool trigger = h.a->trigger || h.b->trigger;
      ColliderState* first = (trigger && !h.a->trigger) ? h.b : h.a;  // the trigger hears first
      ColliderState* second = first == h.a ? h.b : h.a;
      events.push_back({trigger, &first->collider->object(), &second->collider->object()});
    }
    prevPairs.swap(curPairs);
  }

  // Both ends are looked up again before each call: any hook may deactivate or destroy either object.
  void deliverTo(const Ref<SceneObject>& selfRef, const Ref<SceneObject>& otherRef, bool trigger) {
    DiagLog& log = engine.log();
    SceneObject* self = selfRef.get();
    if (!self) return;
    const size_t n = self->components().size();  // components added by these hooks wait for the next event
    for (size_t i = 0; i < n; ++i) {
      self = selfRef.get();
      SceneObject* other = otherRef.get();
      if (!alive(self) || !alive(other) || i >= self->components().size()) return;
      Component* c = self->components()[i].get();
      if (!c->live()) continue;
      if (trigger) guarded(log, c, "onTriggerEnter", [&] { c->onTriggerEnter(*other); });
      else guarded(log, c, "onContact", [&] { c->onContact(*other); });
    }
  }

  void deliver() {
    // Hooks cannot add events (only a step collects them), so the list holds still while it is walked.
    for (auto& e : events) {
      if (e.first == e.second) continue;
      deliverTo(e.first, e.second, e.trigger);
      deliverTo(e.second, e.first, e.trigger);
    }
    events.clear();
  }

  void step(float dt) {
    sync();
    applyForces();
    for (auto& b : bodies) {
      if (!b->inWorld) continue;
      b->sweepFrom = b->sweepTo;
      b->sweepTo = b->body->getWorldTransform();
      b->sweepPoses = std::min(b->sweepPoses + 1, 2);
    }
    world->stepSimulation(dt, 0);
    if (stockBodies) stock();
    writeBack();
    collectPairs();
    deliver();
    parkFallen();
  }

  // A dynamic body falling below every static collider, trigger and kinematic body can meet none of them
  // again, yet Bullet would step it for ever (a third of all body-steps were such bodies, some kilometres
  // down). It leaves the world once both ends of its next sweep lie below all of that, so no trigger is
  // missed; a body touching anything, held by a spring or pushed up stays.
  void parkFallen() {
    if (!parking) return;
    if (gravity.y >= 0.f || gravity.x != 0.f || gravity.z != 0.f) return;
    bool any = false;
    for (auto& b : bodies) any |= b->inWorld && !b->kinematic;
    if (!any) return;
    btScalar floor = BT_LARGE_FLOAT;
    const btCollisionObjectArray& objects = world->getCollisionObjectArray();
    for (int i = 0; i < objects.size(); ++i) {
      const btCollisionObject* o = objects[i];
      // Dynamic bodies and the triggers they carry fall too: only what stays put or is moved by game code counts.
      if (o->getUserIndex() == kTagBody && !static_cast<const BodyState*>(o->getUserPointer())->kinematic) continue;
      if (o->getUserIndex() == kTagCollider) {
        const BodyState* owner = static_cast<const ColliderState*>(o->getUserPointer())->owner;
        if (owner && !owner->kinematic) continue;
      }
      if (const btBroadphaseProxy* proxy = o->getBroadphaseHandle()) floor = std::min(floor, proxy->m_aabbMin.y());
    }
    if (floor == BT_LARGE_FLOAT) return;
    for (auto& b : bodies) {
      if (!b->inWorld || b->kinematic || !b->gravity || b->children.empty() || b->constraints.freezePositionY) continue;
      const btRigidBody& body = *b->body;
      if (body.getLinearVelocity().y() > 0.f || b->rb->force_ != Vec3(0.f)) continue;
      float reach = 0.f;
      for (auto* c : b->children) reach = std::max(reach, c->local.getOrigin().length() + c->reach);
      const btScalar top = std::max(body.getWorldTransform().getOrigin().y(), b->sweepTo.getOrigin().y()) + reach;
      if (!(top < floor - kParkRoom)) continue;
      bool held = false;
      for (auto& j : joints) held |= j->a == b.get() || j->b == b.get();
      for (const PairHit& h : hits) held |= h.a->owner == b.get() || h.b->owner == b.get();
      if (held) continue;
      detachBody(*b);
      b->dirty = false;
      b->parked = true;
    }
  }

  void syncForQuery() {
    sync();
    world->updateAabbs();
  }
};

PhysicsWorld::PhysicsWorld(Engine& engine) : impl_(std::make_unique<Impl>(engine)) {}
PhysicsWorld::~PhysicsWorld() = default;

void PhysicsWorld::fixedStep(float dt) { impl_->step(dt); }

void PhysicsWorld::sceneCleared() {
  // A fresh Bullet world, so a reloaded scene runs exactly as the first load did.
  impl_->dropWorld();
  impl_->makeWorld();
  impl_->nextSeq = 1;
  impl_->prevPairs.clear();
  impl_->events.clear();
}

Vec3 PhysicsWorld::gravity() const { return impl_->gravity; }

void PhysicsWorld::setGravity(const Vec3& g) {
  impl_->gravity = g;
  impl_->world->setGravity(toBt(g));
  for (auto& b : impl_->bodies)
    if (b->inWorld) impl_->applyGravity(*b);
}

void PhysicsWorld::add(RigidBody& rb) {
  if (rb.state_) return;
  auto s = impl_->newBodyState();
  s->rb = &rb;
  btRigidBody::btRigidBodyConstructionInfo info(1.f, nullptr, &impl_->emptyShape);
  s->body = std::make_unique<btRigidBody>(info);
  s->body->setUserPointer(s.get());
  s->body->setUserIndex(kTagBody);
  rb.state_ = s.get();
  rb.world_ = this;
  impl_->bodies.push_back(std::move(s));
  ++impl_->bodiesVersion;
}

void PhysicsWorld::reserve(size_t bodies, size_t colliders) {
  Impl& w = *impl_;
  w.bodies.reserve(w.bodies.size() + bodies);
  w.colliders.reserve(w.colliders.size() + colliders);
  w.spareBodies.reserve(bodies);
  w.spareColliders.reserve(colliders);
  while (w.spareBodies.size() < bodies) {
    w.spareBodies.push_back(std::make_unique<BodyState>());
    w.spareBodies.back()->children.reserve(1);
    w.spareBodies.back()->nextChildren.reserve(1);
  }
  while (w.spareColliders.size() < colliders) w.spareColliders.push_back(std::make_unique<ColliderState>());
  w.stockBodies = std::max(w.stockBodies, bodies);  // Bullet's blocks for them, once the world is built
}

void PhysicsWorld::remove(RigidBody& rb) {
  if (rb.state_ && rb.world_ == this) impl_->removeBody(*rb.state_);
}

void PhysicsWorld::add(Collider& c) {
  if (c.state_) return;
  auto s = impl_->newColliderState();
  s->collider = &c;
  s->seq = impl_->nextSeq++;
  if (dynamic_cast<const BoxCollider*>(&c)) s->shapeType = 0;
  else if (dynamic_cast<const SphereCollider*>(&c)) s->shapeType = 1;
  else if (dynamic_cast<const CapsuleCollider*>(&c)) s->shapeType = 2;
  c.state_ = s.get();
  c.world_ = this;
  impl_->colliders.push_back(std::move(s));
}

void PhysicsWorld::remove(Collider& c) {
  if (c.state_ && c.world_ == this) impl_->removeCollider(*c.state_);
}

void PhysicsWorld::add(SpringJoint& j) {
  if (j.state_) return;
  auto s = std::make_unique<JointState>();
  s->joint = &j;
  j.state_ = s.get();
  j.world_ = this;
  impl_->joints.push_back(std::move(s));
}

void PhysicsWorld::remove(SpringJoint& j) {
  if (j.state_ && j.world_ == this) impl_->removeJoint(*j.state_);
}

Vec3 PhysicsWorld::velocityOf(const RigidBody& rb, bool angular) const {
  BodyState* b = rb.state_;
  if (!b || !b->built) return angular ? rb.angularVelocity_ : rb.velocity_;
  return fromBt(angular ? b->body->getAngularVelocity() : b->body->getLinearVelocity());
}

void PhysicsWorld::setVelocityOf(RigidBody& rb, const Vec3& v, bool angular) {
  (angular ? rb.angularVelocity_ : rb.velocity_) = v;
  BodyState* b = rb.state_;
  if (!b || !b->built || b->kinematic) return;
  b->parked = false;  // a new speed may carry it back up: the next step puts it back into the world
  if (angular) b->body->setAngularVelocity(toBt(v) * b->body->getAngularFactor());
  else b->body->setLinearVelocity(toBt(v) * b->body->getLinearFactor());
}

bool PhysicsWorld::holding(const SpringJoint& j) const { return j.state_ && j.state_->constraint; }

PhysicsWorld::Stats PhysicsWorld::stats() const {
  Stats s;
  s.bodies = impl_->bodies.size();
  s.colliders = impl_->colliders.size();
  s.joints = impl_->joints.size();
  s.worldObjects = impl_->world->getNumCollisionObjects();
  s.worldConstraints = impl_->world->getNumConstraints();
  for (auto& b : impl_->bodies) s.parked += b->parked;
  return s;
}

void PhysicsWorld::setParkFallen(bool on) { impl_->parking = on; }

PhysicsWorld::Fingerprint PhysicsWorld::fingerprint() const {
  Fingerprint f;
  uint64_t h = 1469598103934665603ull;  // FNV-1a over each value's bits, low byte first on every machine
  auto mix = [&h](btScalar v) {
    uint64_t bits = 0;
    if constexpr (sizeof v == 4) {
      uint32_t b;
      std::memcpy(&b, &v, sizeof b);
      bits = b;
    } else {
      std::memcpy(&bits, &v, sizeof bits);
    }
    for (size_t i = 0; i < sizeof v; ++i) {
      h ^= (bits >> (8 * i)) & 0xffu;
      h *= 1099511628211ull;
    }
  };
  auto mix3 = [&mix](const btVector3& v) {
    mix(v.x());
    mix(v.y());
    mix(v.z());
  };
  const btCollisionObjectArray& objects = impl_->world->getCollisionObjectArray();
  for (int i = 0; i < objects.size(); ++i) {
    const btRigidBody* b = btRigidBody::upcast(objects[i]);
    if (!b || b->getUserIndex() != kTagBody) continue;
    ++f.bodies;
    const btTransform& t = b->getWorldTransform();
    mix3(t.getOrigin());
    for (int row = 0; row < 3; ++row) mix3(t.getBasis()[row]);
    mix3(b->getLinearVelocity());
    mix3(b->getAngularVelocity());
  }
  f.hash = h;
  return f;
}

namespace {

struct RayCallback : btCollisionWorld::RayResultCallback {
  PhysicsWorld::Impl* impl = nullptr;
  QueryFilter filter;
  ColliderState* best = nullptr;
  btVector3 normal;
  btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool normalInWorldSpace) override {
    int index = r.m_localShapeInfo ? r.m_localShapeInfo->m_triangleIndex : -1;
    ColliderState* c = impl->resolve(r.m_collisionObject, index);
    if (!c || (c->trigger && !filter.includeTriggers)) return m_closestHitFraction;
    int32_t layer = c->collider->layer;
    if (layer < 0 || layer > 31 || !(filter.layerMask & (1u << layer))) return m_closestHitFraction;
    best = c;
    m_closestHitFraction = r.m_hitFraction;
    m_collisionObject = r.m_collisionObject;
    normal = normalInWorldSpace ? r.m_hitNormalLocal : r.m_collisionObject->getWorldTransform().getBasis() * r.m_hitNormalLocal;
    return r.m_hitFraction;
  }
};

struct OverlapCallback : btCollisionWorld::ContactResultCallback {
  PhysicsWorld::Impl* impl = nullptr;
  const btCollisionObject* probe = nullptr;
  std::vector<ColliderState*> found;
  btScalar addSingleResult(btManifoldPoint& cp, const btCollisionObjectWrapper* w0, int, int i0, const btCollisionObjectWrapper* w1, int,
                           int i1) override {
    if (cp.getDistance() >= PhysicsWorld::kContactDistance) return 0;
    bool firstIsProbe = w0->getCollisionObject() == probe;
    const btCollisionObjectWrapper* other = firstIsProbe ? w1 : w0;
    int index = firstIsProbe ? i1 : i0;
    // A compound's wrapper carries the child shape: find it among the body's parts when the index is unclear.
    ColliderState* c = nullptr;
    if (auto* s = static_cast<ColliderState*>(other->getCollisionShape()->getUserPointer())) c = s;
    else c = impl->resolve(other->getCollisionObject(), index);
    if (c) found.push_back(c);
    return 0;
  }
};

}  // namespace

std::optional<RayHit> PhysicsWorld::raycast(const Vec3& origin, const Vec3& direction, float maxDistance, const QueryFilter& filter) {
  float len = length(direction);
  if (!(len > 0.f) || !std::isfinite(len) || !(maxDistance > 0.f) || !std::isfinite(maxDistance)) return std::nullopt;
  impl_->syncForQuery();
  Vec3 to = origin + direction / len * maxDistance;
  RayCallback cb;
  cb.impl = impl_.get();
  cb.filter = filter;
  cb.m_collisionFilterGroup = kQuery;
  cb.m_collisionFilterMask = kStaticSolid | kKinematicSolid | kDynamicSolid | (filter.includeTriggers ? kStaticTrigger | kMovingTrigger : 0);
  impl_->world->rayTest(toBt(origin), toBt(to), cb);
  if (!cb.best) return std::nullopt;
  RayHit hit;
  hit.collider = cb.best->collider;
  hit.object = &cb.best->collider->object();
  hit.distance = cb.m_closestHitFraction * maxDistance;
  hit.point = origin + direction / len * hit.distance;
  hit.normal = normalizeOrZero(fromBt(cb.normal));
  return hit;
}

std::vector<Collider*> PhysicsWorld::overlapSphere(const Vec3& center, float radius, const QueryFilter& filter) {
  std::vector<Collider*> out;
  if (!(radius > 0.f) || !std::isfinite(radius)) return out;
  impl_->syncForQuery();
  btSphereShape sphere(radius);
  btCollisionObject probe;
  probe.setCollisionShape(&sphere);
  probe.setWorldTransform(btTransform(btQuaternion::getIdentity(), toBt(center)));
  OverlapCallback cb;
  cb.impl = impl_.get();
  cb.probe = &probe;
  cb.m_collisionFilterGroup = kQuery;
  cb.m_collisionFilterMask = kStaticSolid | kKinematicSolid | kDynamicSolid | (filter.includeTriggers ? kStaticTrigger | kMovingTrigger : 0);
  impl_->world->contactTest(&probe, cb);
  std::sort(cb.found.begin(), cb.found.end(), [](auto* a, auto* b) { return a->seq < b->seq; });
  cb.found.erase(std::unique(cb.found.begin(), cb.found.end()), cb.found.end());
  for (auto* c : cb.found) {
    int32_t layer = c->collider->layer;
    if (c->trigger && !filter.includeTriggers) continue;
    if (layer < 0 || layer > 31 || !(filter.layerMask & (1u << layer))) continue;
    out.push_back(c->collider);
  }
  return out;
}

}  // namespace eng
