// The Bullet world as an engine module. Each fixed step: placements of kinematic bodies and static colliders
// go in (and of dynamic bodies that game code moved), the world steps once, dynamic bodies' placements come
// out, then contact-begin and trigger-enter events are delivered to live objects, sorted by the order the
// colliders joined the world (a trigger's object hears first). An event goes to every component on each
// collider's own object; a pair counts once per touch, and a fast body is swept so it cannot step over a
// thin trigger. Queries see the scene's placements as they are now.
#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "platform/core/Handle.h"
#include "platform/core/Math.h"
#include "platform/engine/Engine.h"

namespace eng {

class Collider;
class RigidBody;
class SpringJoint;
class SceneObject;

struct RayHit {
  Ref<SceneObject> object;  // the hit collider's object
  Ref<Collider> collider;
  Vec3 point{0.f};
  Vec3 normal{0.f};
  float distance = 0.f;
};

struct QueryFilter {
  uint32_t layerMask = ~0u;     // bit n passes colliders on layer n
  bool includeTriggers = false;
};

class PhysicsWorld : public EngineModule {
 public:
  // Contact points closer than this count as touching.
  static constexpr float kContactDistance = 0.01f;

  explicit PhysicsWorld(Engine& engine);
  ~PhysicsWorld() override;

  void fixedStep(float dt) override;
  void sceneCleared() override;

  Vec3 gravity() const;
  void setGravity(const Vec3& g);

  // Closest collider along the ray within maxDistance; direction need not be unit length.
  std::optional<RayHit> raycast(const Vec3& origin, const Vec3& direction, float maxDistance, const QueryFilter& filter = {});
  // Colliders touching the sphere, in creation order, each once.
  std::vector<Collider*> overlapSphere(const Vec3& center, float radius, const QueryFilter& filter = {});

  // Makes room ahead for this many more bodies and colliders than the world holds now (a pool of objects that
  // will join mid-play, such as glass splinters), so joining then takes nothing from the heap.
  void reserve(size_t bodies, size_t colliders);

  struct Stats {
    size_t bodies = 0;
    size_t colliders = 0;
    size_t joints = 0;
    int worldObjects = 0;      // Bullet collision objects
    int worldConstraints = 0;  // Bullet constraints
    size_t parked = 0;         // bodies that fell below everything else and left the Bullet world
  };
  Stats stats() const;
  // Whether bodies that fall below every static collider, trigger and kinematic body leave the world (they
  // can touch nothing there but one another). On unless a test compares with them kept.
  void setParkFallen(bool on);

  // A bit-exact fingerprint of the bodies in the world: each one's position, rotation, linear and angular
  // velocity, in the order the world steps them. Equal fingerprints mean the same physics state to the bit
  // (the golden runs and the compilers' comparison use it).
  struct Fingerprint {
    size_t bodies = 0;
    uint64_t hash = 0;
  };
  Fingerprint fingerprint() const;

  struct Impl;

 private:
  friend class RigidBody;
  friend class Collider;
  friend class SpringJoint;
  // Membership, driven by the components' activation hooks.
  void add(RigidBody& body);
  void remove(RigidBody& body);
  void add(Collider& collider);
  void remove(Collider& collider);
  void add(SpringJoint& joint);
  void remove(SpringJoint& joint);
  Vec3 velocityOf(const RigidBody& body, bool angular) const;
  void setVelocityOf(RigidBody& body, const Vec3& v, bool angular);
  bool holding(const SpringJoint& joint) const;

  std::unique_ptr<Impl> impl_;
};

}  // namespace eng
