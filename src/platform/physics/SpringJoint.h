// A spring holding the rigid body on this object to a connected rigid body, at rest where they were when
// connected. Clearing the connected body frees the body.
#pragma once
#include "platform/core/Math.h"
#include "platform/scene/Component.h"
#include "platform/scene/TypeRegistry.h"

namespace eng {

class PhysicsWorld;
class RigidBody;
namespace phys {
struct JointState;
}

class SpringJoint : public Component {
 public:
  Ref<RigidBody> connectedBody;
  float spring = 10.f;   // newtons per metre
  float damper = 0.2f;   // newtons per metre per second
  Vec3 anchor{0.f};      // in this object's own space

  static void describe(TypeBuilder<SpringJoint>& t);
  ~SpringJoint() override;

  void setConnectedBody(RigidBody* body);
  // The spring holds the two bodies now.
  bool holding() const;

  void onActivate() override;
  void onDeactivate() override;
  void onDestroy() override;

 private:
  friend class PhysicsWorld;
  PhysicsWorld* world_ = nullptr;
  phys::JointState* state_ = nullptr;
};

}  // namespace eng
