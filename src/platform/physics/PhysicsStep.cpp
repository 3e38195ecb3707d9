// One fixed step, in its order: scene into Bullet, forces, Bullet's step, dynamic bodies back into the scene,
// events, then fallen bodies out of the world. And the fingerprint of the state a step leaves.
#include <algorithm>
#include <cstring>

#include "platform/physics/PhysicsWorldImpl.h"
#include "platform/physics/RigidBody.h"

namespace eng {

using namespace phys;

namespace {

// How far below everything else a fallen body must be before it leaves the world.
constexpr float kParkRoom = 1.f;

}  // namespace

void PhysicsWorld::Impl::step(float dt) {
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

void PhysicsWorld::Impl::applyForces() {
  for (auto& b : bodies) {
    RigidBody& rb = *b->rb;
    if (!b->kinematic && rb.force_ != Vec3(0.f)) b->body->applyCentralForce(toBt(rb.force_));
    rb.force_ = Vec3(0.f);
  }
}

void PhysicsWorld::Impl::writeBack() {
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

// A dynamic body falling below every static collider, trigger and kinematic body can meet none of them
// again, yet Bullet would step it for ever (a third of all body-steps were such bodies, some kilometres
// down). It leaves the world once both ends of its next sweep lie below all of that, so no trigger is
// missed; a body touching anything, held by a spring or pushed up stays.
void PhysicsWorld::Impl::parkFallen() {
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

}  // namespace eng
