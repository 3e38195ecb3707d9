// A collider's settings and placement into Bullet: which body it is a part of (if any), its shape after
// scale, and its own Bullet object when it is static or a trigger. A collider whose inputs have not changed
// since the last sync is left alone.
#include <algorithm>

#include "platform/physics/Collider.h"
#include "platform/physics/PhysicsWorldImpl.h"
#include "platform/physics/RigidBody.h"

namespace eng {

using namespace phys;

namespace {

constexpr float kMinDimension = 1e-4f;

bool nearlySame(const btTransform& a, const btTransform& b) {
  constexpr float eps = 1e-5f;
  if ((a.getOrigin() - b.getOrigin()).length2() > eps * eps) return false;
  for (int r = 0; r < 3; ++r)
    if ((a.getBasis()[r] - b.getBasis()[r]).length2() > eps * eps) return false;
  return true;
}

}  // namespace

BodyState* PhysicsWorld::Impl::ownerOf(const Collider& c) const {
  for (const SceneObject* o = &c.object(); o; o = o->parent())
    for (auto& comp : o->components())
      if (auto* rb = dynamic_cast<RigidBody*>(comp.get()); rb && rb->state_) return rb->state_;
  return nullptr;
}

BodyState* PhysicsWorld::Impl::cachedOwnerOf(ColliderState& cs) {
  const uint64_t hierarchy = SceneObject::hierarchyVersion();
  if (cs.ownerBodies != bodiesVersion || cs.ownerHierarchy != hierarchy) {
    cs.ownerFound = ownerOf(*cs.collider);
    cs.ownerBodies = bodiesVersion;
    cs.ownerHierarchy = hierarchy;
  }
  return cs.ownerFound;
}

ShapeKey PhysicsWorld::Impl::keyOf(ColliderState& cs) {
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

void PhysicsWorld::Impl::buildShape(ColliderState& cs) {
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

btTransform PhysicsWorld::Impl::colliderPose(const Collider& c) const {
  const Placement& p = c.object().placement();
  return btTransform(toBt(p.rotation()), toBt(p.transformPoint(c.center)));
}

btTransform PhysicsWorld::Impl::localPose(const ColliderState& cs) const {
  const Collider& c = *cs.collider;
  const SceneObject& bodyObj = cs.owner->rb->object();
  if (&c.object() == &bodyObj)
    return btTransform(btQuaternion::getIdentity(), toBt(c.center * c.object().placement().lossyScale()));
  return poseOf(bodyObj).inverse() * colliderPose(c);
}

void PhysicsWorld::Impl::placeOwnObject(ColliderState& cs, int group) {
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

void PhysicsWorld::Impl::dropTriggerObject(ColliderState& cs) {
  auto it = std::find(triggerObjects.begin(), triggerObjects.end(), &cs);
  if (it == triggerObjects.end()) return;
  *it = triggerObjects.back();
  triggerObjects.pop_back();
}

// A solid part on its body's own object goes where the body goes: of that object's world pose only its
// scale shapes the part, so the body's own moves leave the part alone.
ColliderInputs PhysicsWorld::Impl::inputsOf(const ColliderState& cs, const BodyState* owner) {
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

void PhysicsWorld::Impl::syncCollider(ColliderState& cs) {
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

void PhysicsWorld::Impl::syncColliderFully(ColliderState& cs, BodyState* owner) {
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

}  // namespace eng
