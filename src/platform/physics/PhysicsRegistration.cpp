/*
 * Puts the five physics components into the type registry, each under a string equal to its class
 * name, so they can be told apart by name.
 */
#include "platform/engine/EngineRegistration.h"
#include "platform/physics/Collider.h"
#include "platform/physics/RigidBody.h"
#include "platform/physics/SpringJoint.h"
#include "platform/scene/TypeRegistry.h"

namespace eng {

void registerPhysicsTypes(TypeRegistry& r) {
  r.add<RigidBody>("RigidBody");
  r.add<BoxCollider>("BoxCollider");
  r.add<SphereCollider>("SphereCollider");
  r.add<CapsuleCollider>("CapsuleCollider");
  r.add<SpringJoint>("SpringJoint");
}

}  // namespace eng
