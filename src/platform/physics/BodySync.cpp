// Bodies and springs into Bullet: a body is rebuilt when its parts, kind or mass change, follows its object
// when game code moves it, and takes its gravity and frozen axes; a spring is made again when either body is.
#include <algorithm>
#include <string>

#include "platform/physics/PhysicsWorldImpl.h"
#include "platform/physics/RigidBody.h"
#include "platform/physics/SpringJoint.h"

namespace eng {

using namespace phys;

namespace {

// The comparison is exact, so even a tiny offset or turn sends a lone part down the compound route
// in rebuildBody.
bool isIdentity(const btTransform& t) {
  return t.getOrigin() == btVector3(0, 0, 0) && t.getBasis() == btMatrix3x3::getIdentity();
}

}  // namespace

// Zero, negative, infinite and NaN masses all come out as 1, while the component keeps its own
// value. syncBody compares through this too, so a mass of -3 reads as 1 on each sync and does not
// cause endless rebuilds.
float PhysicsWorld::Impl::massOf(BodyState& b) {
  float m = b.rb->mass;
  if (std::isfinite(m) && m > 0.f) return m;
  if (!b.warned) {
    b.warned = true;
    engine.log().warning("RigidBody on '" + b.rb->object().path() + "': mass " + std::to_string(m) + " is not a positive number; using 1");
  }
  return 1.f;
}

// A factor of 0 on a world axis cancels what forces and impulses would add there. It does not
// remove speed the body already has; syncBody does that.
void PhysicsWorld::Impl::applyFactors(BodyState& b) {
  const RigidBodyConstraints& k = b.constraints;
  b.body->setLinearFactor(btVector3(k.freezePositionX ? 0 : 1, k.freezePositionY ? 0 : 1, k.freezePositionZ ? 0 : 1));
  b.body->setAngularFactor(btVector3(k.freezeRotationX ? 0 : 1, k.freezeRotationY ? 0 : 1, k.freezeRotationZ ? 0 : 1));
}

void PhysicsWorld::Impl::applyGravity(BodyState& b) { b.body->setGravity(b.gravity && !b.kinematic ? toBt(gravity) : btVector3(0, 0, 0)); }

// Detaches the body, swaps its shape, mass and kind, then adds it again. Position and speed come
// from the component on the first build only; later builds keep what Bullet holds.
void PhysicsWorld::Impl::rebuildBody(BodyState& b) {
  detachBody(b);
  btRigidBody& body = *b.body;
  b.children = b.nextChildren;
  // The old compound must outlive the body's pointer to it, so it is freed only after
  // setCollisionShape has switched to the new shape.
  std::unique_ptr<btCompoundShape> old = std::move(b.compound);
  btCollisionShape* shape = &emptyShape;
  b.innerRadius = 0.f;
  if (b.children.size() == 1 && isIdentity(b.children[0]->local)) {
    shape = b.children[0]->shape.get();
  } else if (!b.children.empty()) {
    // Bullet's compound gets its own bounding tree only above 8 parts; with fewer, a plain walk
    // over them is enough.
    b.compound = std::make_unique<btCompoundShape>(b.children.size() > 8, static_cast<int>(b.children.size()));
    for (auto* c : b.children) b.compound->addChildShape(c->local, c->shape.get());
    shape = b.compound.get();
  }
  // The smallest part decides: collectPairs sweeps the body for triggers only when a step moved it
  // further than this radius.
  for (size_t i = 0; i < b.children.size(); ++i)
    b.innerRadius = i == 0 ? b.children[i]->innerRadius : std::min(b.innerRadius, b.children[i]->innerRadius);
  body.setCollisionShape(shape);
  old.reset();

  bool wasKinematic = b.kinematic;
  b.kinematic = b.rb->isKinematic;
  b.mass = massOf(b);
  // Both kind flags are cleared first, because setMassProps with mass 0 marks a kinematic body
  // static as well, and that mark must not survive a change to dynamic.
  int flags = body.getCollisionFlags() & ~(btCollisionObject::CF_KINEMATIC_OBJECT | btCollisionObject::CF_STATIC_OBJECT);
  if (b.kinematic) {
    body.setCollisionFlags(flags | btCollisionObject::CF_KINEMATIC_OBJECT);
    body.setMassProps(0.f, btVector3(0, 0, 0));
  } else {
    body.setCollisionFlags(flags);
    btVector3 inertia(0, 0, 0);
    // Without parts the inertia stays zero, which Bullet takes as a body that torque cannot turn.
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
  // Makes syncBody copy the object's pose into a dynamic body straight after this rebuild, even if
  // the pose has not changed.
  b.written = false;
  // syncJoint compares this count with the one it stored, and makes its constraint again when they
  // differ.
  ++b.gen;
}

// Needs nextChildren already filled by syncCollider. Changes of parts, kind or mass go through a
// rebuild, while gravity and frozen axes are applied in place.
void PhysicsWorld::Impl::syncBody(BodyState& b) {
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
  // A kinematic body's mass change can wait: Bullet is given 0 for it, and turning dynamic
  // rebuilds with the current mass.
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
  // Removes speed along axes that were frozen while the body moved: with freezePositionX, a
  // velocity of (3, 2, 0) becomes (0, 2, 0).
  if (b.constraints.any()) {
    body.setLinearVelocity(body.getLinearVelocity() * body.getLinearFactor());
    body.setAngularVelocity(body.getAngularVelocity() * body.getAngularFactor());
  }
}

// Pairs the two bodies once, then keeps a constraint between them while both are in the world. If
// either body is not built yet, connA stays empty and the pairing is tried again on the next sync.
void PhysicsWorld::Impl::syncJoint(JointState& j) {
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
      // Bullet's transforms carry no scale, so the anchor is scaled by hand.
      j.frameA = btTransform(btQuaternion::getIdentity(), toBt(sj.anchor * sj.object().placement().lossyScale()));
      // Expresses the anchor's world point in the connected body's space. Without rotation, body A
      // at x = 0 with its anchor at x = 1 and body B at x = 5 give frameB an x of 1 - 5 = -4.
      j.frameB = b->body->getWorldTransform().inverse() * a->body->getWorldTransform() * j.frameA;
      j.connA = rbA;
      j.connB = rbB;
    }
  }
  if (j.connA.absent() || !a || !b || !a->inWorld || !b->inWorld) {
    dropConstraint(j);
    return;
  }
  // The stored frames are used again here, so rebuilding a body does not shift the spring's rest
  // point.
  if (!j.constraint || j.a != a || j.b != b || j.genA != a->gen || j.genB != b->gen) {
    dropConstraint(j);
    j.constraint = std::make_unique<btGeneric6DofSpring2Constraint>(*a->body, *b->body, j.frameA, j.frameB);
    auto& c = *j.constraint;
    c.setLinearLowerLimit(btVector3(1, 1, 1));  // lower above upper: free, the spring alone holds
    c.setLinearUpperLimit(btVector3(-1, -1, -1));
    c.setAngularLowerLimit(btVector3(1, 1, 1));
    c.setAngularUpperLimit(btVector3(-1, -1, -1));
    // Axes 0 to 2 are the linear ones. The angular axes get no spring, so the bodies turn freely
    // about the anchor.
    for (int i = 0; i < 3; ++i) {
      c.enableSpring(i, true);
      c.setEquilibriumPoint(i, 0.f);
    }
    // Stiffness and damping are never below 0 further down, so -1 forces both to be set on the new
    // constraint.
    j.spring = j.damper = -1.f;
    // The true turns off collisions between the two linked bodies.
    world->addConstraint(&c, true);
    j.a = a;
    j.b = b;
    j.genA = a->gen;
    j.genB = b->gen;
  }
  bool bad = false;
  // A negative setting becomes 0, and one that is not finite takes the fallback, 10 here and 0.2
  // for the damper.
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

// The order matters: colliders fill the emptied part lists and mark bodies dirty, bodies rebuild
// from those lists, and joints then see the new build counts.
void PhysicsWorld::Impl::sync() {
  for (auto& b : bodies) b->nextChildren.clear();
  for (auto& c : colliders) syncCollider(*c);
  for (auto& b : bodies) syncBody(*b);
  for (auto& j : joints) syncJoint(*j);
}

}  // namespace eng
