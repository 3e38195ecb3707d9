// Collision shapes. A collider with a rigid body on its object or an ancestor is part of that body's shape;
// any other collider is static and follows its object's placement. A trigger reports entries and never pushes;
// its entries by static colliders do not count. Events go to the components on the collider's own object.
#pragma once
#include <string>
#include <vector>

#include "platform/core/Math.h"
#include "platform/scene/Component.h"
#include "platform/scene/LoadCheck.h"
#include "platform/scene/TypeRegistry.h"

namespace eng {

class PhysicsWorld;
class RigidBody;
namespace phys {
struct ColliderState;
}

class Collider : public Component {
 public:
  Vec3 center{0.f};      // in the object's own space (scaled with it)
  bool isTrigger = false;
  int32_t layer = 0;     // 0..31, for query masks

  ~Collider() override;
  // The body this collider belongs to: the nearest rigid body on its object or an ancestor, or null (static).
  RigidBody* attachedBody() const;
  bool inWorld() const { return state_ != nullptr; }

  void onActivate() override;
  void onDeactivate() override;
  void onDestroy() override;

 protected:
  template <class T>
  static void describeBase(TypeBuilder<T>& t) {
    t.template setting<Vec3>("center", &T::center);
    t.template setting<bool>("isTrigger", &T::isTrigger);
    t.template setting<int32_t>("layer", &T::layer);
  }

 private:
  friend class PhysicsWorld;
  PhysicsWorld* world_ = nullptr;
  phys::ColliderState* state_ = nullptr;
};

// A shape's sizes are 0 or more: a negative one is an error of the file, and the shape takes 0 instead.
class BoxCollider : public Collider, public LoadCheck {
 public:
  Vec3 size{1.f};
  static void describe(TypeBuilder<BoxCollider>& t);
  void checkLoaded(LoadContext& ctx) override;
};

class SphereCollider : public Collider, public LoadCheck {
 public:
  float radius = 0.5f;
  static void describe(TypeBuilder<SphereCollider>& t);
  void checkLoaded(LoadContext& ctx) override;
};

enum class CapsuleAxis : int32_t { X, Y, Z };
const std::vector<std::string>& enumNames(CapsuleAxis*);

class CapsuleCollider : public Collider, public LoadCheck {
 public:
  float radius = 0.5f;
  float height = 2.f;  // end to end, caps included
  CapsuleAxis axis = CapsuleAxis::Y;
  static void describe(TypeBuilder<CapsuleCollider>& t);
  void checkLoaded(LoadContext& ctx) override;
};

}  // namespace eng
