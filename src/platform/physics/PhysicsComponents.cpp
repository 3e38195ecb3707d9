/*
 * Connects the physics components to the type registry and to the physics world. Activation adds a
 * component to the engine's world; deactivation, destruction and the destructor take it out if it
 * is in one. Settings are plain fields that the world's sync reads later, while velocities go
 * straight to the world when there is one. Negative collider sizes are reported and set to 0 at
 * load.
 */
#include <fmt/format.h>

#include "platform/engine/Engine.h"
#include "platform/physics/Collider.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/physics/RigidBody.h"
#include "platform/physics/SpringJoint.h"
#include "platform/scene/SceneObject.h"

namespace eng {

// ---- RigidBody ----

void RigidBodyConstraints::describe(RecordBuilder<RigidBodyConstraints>& r) {
  r.field("freezePositionX", &RigidBodyConstraints::freezePositionX)
      .field("freezePositionY", &RigidBodyConstraints::freezePositionY)
      .field("freezePositionZ", &RigidBodyConstraints::freezePositionZ)
      .field("freezeRotationX", &RigidBodyConstraints::freezeRotationX)
      .field("freezeRotationY", &RigidBodyConstraints::freezeRotationY)
      .field("freezeRotationZ", &RigidBodyConstraints::freezeRotationZ);
}

RigidBodyConstraints RigidBodyConstraints::all() { return {true, true, true, true, true, true}; }

bool RigidBodyConstraints::any() const { return !(*this == RigidBodyConstraints{}); }

void RigidBody::describe(TypeBuilder<RigidBody>& t) {
  t.setting("mass", &RigidBody::mass)
      .setting("useGravity", &RigidBody::useGravity)
      .setting("isKinematic", &RigidBody::isKinematic)
      .setting("constraints", &RigidBody::constraints)
      .op("ClearConstraints", &RigidBody::clearConstraints)
      .op("SetKinematic", &RigidBody::setKinematic);
}

RigidBody::~RigidBody() {
  if (world_) world_->remove(*this);
}

// Outside a world the stored value answers, and rebuildBody gives that value to a dynamic body on
// its first build.
Vec3 RigidBody::velocity() const { return world_ ? world_->velocityOf(*this, false) : velocity_; }
void RigidBody::setVelocity(const Vec3& v) {
  if (world_) world_->setVelocityOf(*this, v, false);
  else velocity_ = v;
}
Vec3 RigidBody::angularVelocity() const { return world_ ? world_->velocityOf(*this, true) : angularVelocity_; }
void RigidBody::setAngularVelocity(const Vec3& w) {
  if (world_) world_->setVelocityOf(*this, w, true);
  else angularVelocity_ = w;
}
// Forces add up over several calls. One given to a kinematic body, or to a body outside a world,
// is dropped and not kept for later.
void RigidBody::addForce(const Vec3& force) {
  if (world_ && !isKinematic) force_ += force;
}

void RigidBody::onActivate() { engine().physics().add(*this); }
void RigidBody::onDeactivate() {
  if (world_) world_->remove(*this);
}
void RigidBody::onDestroy() {
  if (world_) world_->remove(*this);
}

// ---- Colliders ----

Collider::~Collider() {
  if (world_) world_->remove(*this);
}

// Searches the hierarchy on each call and does not use the owner found by sync, so it can answer
// before the collider is in a world.
RigidBody* Collider::attachedBody() const { return object().getInParent<RigidBody>(); }

void Collider::onActivate() { engine().physics().add(*this); }
// world_ starts as null, so a collider that never joined a world skips the removal.
void Collider::onDeactivate() {
  if (world_) world_->remove(*this);
}
void Collider::onDestroy() {
  if (world_) world_->remove(*this);
}

void BoxCollider::describe(TypeBuilder<BoxCollider>& t) {
  describeBase(t);
  t.setting("size", &BoxCollider::size);
}

void SphereCollider::describe(TypeBuilder<SphereCollider>& t) {
  describeBase(t);
  t.setting("radius", &SphereCollider::radius);
}

namespace {
// NaN is not below 0 and passes through here; keyOf replaces it with a default later.
void notNegative(LoadContext& ctx, const char* what, float& v) {
  if (!(v < 0.f)) return;
  // Reported before the value is overwritten, so a radius of -2 reads "radius -2: expected 0 or
  // more".
  ctx.error(fmt::format("{} {}: expected 0 or more", what, v));
  v = 0.f;
}
}  // namespace

void BoxCollider::checkLoaded(LoadContext& ctx) {
  notNegative(ctx, "size x", size.x);
  notNegative(ctx, "size y", size.y);
  notNegative(ctx, "size z", size.z);
}
void SphereCollider::checkLoaded(LoadContext& ctx) { notNegative(ctx, "radius", radius); }
// A height below twice the radius is accepted: at scale 1, radius 0.5 and height 0.6 give a
// straight half of 0.3 - 0.5, which keyOf raises to 0, leaving a ball.
void CapsuleCollider::checkLoaded(LoadContext& ctx) {
  notNegative(ctx, "radius", radius);
  notNegative(ctx, "height", height);
}

// The names follow the enum's values 0, 1 and 2, which keyOf also uses as axis indices. The
// pointer argument only selects the overload.
const std::vector<std::string>& enumNames(CapsuleAxis*) {
  static const std::vector<std::string> names{"X", "Y", "Z"};
  return names;
}

void CapsuleCollider::describe(TypeBuilder<CapsuleCollider>& t) {
  describeBase(t);
  t.setting("radius", &CapsuleCollider::radius).setting("height", &CapsuleCollider::height).setting("axis", &CapsuleCollider::axis);
}

// ---- SpringJoint ----

void SpringJoint::describe(TypeBuilder<SpringJoint>& t) {
  t.setting("connectedBody", &SpringJoint::connectedBody)
      .setting("spring", &SpringJoint::spring)
      .setting("damper", &SpringJoint::damper)
      .setting("anchor", &SpringJoint::anchor);
}

SpringJoint::~SpringJoint() {
  if (world_) world_->remove(*this);
}

// Only the reference changes here; the next syncJoint notices the new pairing and takes the
// bodies' positions at that moment as the rest pose.
void SpringJoint::setConnectedBody(RigidBody* body) { connectedBody = body; }
bool SpringJoint::holding() const { return world_ && world_->holding(*this); }

void SpringJoint::onActivate() { engine().physics().add(*this); }
void SpringJoint::onDeactivate() {
  if (world_) world_->remove(*this);
}
void SpringJoint::onDestroy() {
  if (world_) world_->remove(*this);
}

}  // namespace eng
