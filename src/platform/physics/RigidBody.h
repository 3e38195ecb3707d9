// The physics body of a scene object. Dynamic bodies drive their object's placement; kinematic ones follow it.
// Colliders on the same object or on its descendants make up the body's shape.
#pragma once
#include "platform/core/Math.h"
#include "platform/scene/Component.h"
#include "platform/scene/TypeRegistry.h"

namespace eng {

class PhysicsWorld;
namespace phys {
struct BodyState;
}

// World-axis freezes; all false is "no constraints". Scene files give the fields that are true.
struct RigidBodyConstraints {
  bool freezePositionX = false;
  bool freezePositionY = false;
  bool freezePositionZ = false;
  bool freezeRotationX = false;
  bool freezeRotationY = false;
  bool freezeRotationZ = false;

  static void describe(RecordBuilder<RigidBodyConstraints>& r);
  static RigidBodyConstraints all();
  bool any() const;
  bool operator==(const RigidBodyConstraints&) const = default;
};

class RigidBody : public Component {
 public:
  float mass = 1.f;
  bool useGravity = true;
  bool isKinematic = false;
  RigidBodyConstraints constraints;

  static void describe(TypeBuilder<RigidBody>& t);
  ~RigidBody() override;

  void clearConstraints() { constraints = {}; }
  // Scene wiring can hand a body to physics for a stretch of the course and take it back.
  void setKinematic(bool on) { isKinematic = on; }
  // World-space velocities. Frozen axes read and stay zero; kinematic bodies report the speed of their moves.
  Vec3 velocity() const;
  void setVelocity(const Vec3& v);
  Vec3 angularVelocity() const;  // radians per second
  void setAngularVelocity(const Vec3& w);
  // A continuous force (newtons) for the coming physics step only; forces added before a step add up.
  // Ignored while kinematic or outside the world.
  void addForce(const Vec3& force);
  // Taking part in the physics world (its object is active).
  bool inWorld() const { return state_ != nullptr; }

  void onActivate() override;
  void onDeactivate() override;
  void onDestroy() override;

 private:
  friend class PhysicsWorld;
  PhysicsWorld* world_ = nullptr;
  phys::BodyState* state_ = nullptr;
  Vec3 velocity_{0.f};  // given before the body exists in the world
  Vec3 angularVelocity_{0.f};
  Vec3 force_{0.f};
};

}  // namespace eng
