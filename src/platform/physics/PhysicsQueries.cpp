// Rays and sphere overlaps against the colliders as the scene places them now: the world is synced first.
#include <algorithm>
#include <cmath>

#include "platform/physics/Collider.h"
#include "platform/physics/PhysicsWorldImpl.h"

namespace eng {

using namespace phys;

// Both queries pick candidates by broadphase bounds, so the bounds are refreshed after sync() has
// moved things; the other way round they would miss bodies at their new places.
void PhysicsWorld::Impl::syncForQuery() {
  sync();
  world->updateAabbs();
}

namespace {

struct RayCallback : btCollisionWorld::RayResultCallback {
  PhysicsWorld::Impl* impl = nullptr;
  QueryFilter filter;
  ColliderState* best = nullptr;
  btVector3 normal;
  // A rejected hit leaves m_closestHitFraction alone, so a collider behind it can still be found;
  // an accepted one lowers it, so only nearer hits follow.
  btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool normalInWorldSpace) override {
    // For a compound, Bullet passes the child's index in m_triangleIndex; -1 means no part was
    // named.
    int index = r.m_localShapeInfo ? r.m_localShapeInfo->m_triangleIndex : -1;
    ColliderState* c = impl->resolve(r.m_collisionObject, index);
    if (!c || (c->trigger && !filter.includeTriggers)) return m_closestHitFraction;
    int32_t layer = c->collider->layer;
    // The range test comes first because shifting by a negative count or by 32 and more is
    // undefined; such layers match no mask. Layer 3 tests bit value 8.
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
    // Bullet may report the probe on either side of the pair.
    bool firstIsProbe = w0->getCollisionObject() == probe;
    const btCollisionObjectWrapper* other = firstIsProbe ? w1 : w0;
    int index = firstIsProbe ? i1 : i0;
    // A compound's wrapper carries the child shape: find it among the body's parts when the index is unclear.
    ColliderState* c = nullptr;
    if (auto* s = static_cast<ColliderState*>(other->getCollisionShape()->getUserPointer())) c = s;
    else c = impl->resolve(other->getCollisionObject(), index);
    // Runs once per contact point, so one collider can be added repeatedly; overlapSphere removes
    // the repeats.
    if (c) found.push_back(c);
    return 0;
  }
};

}  // namespace

std::optional<RayHit> PhysicsWorld::raycast(const Vec3& origin, const Vec3& direction, float maxDistance, const QueryFilter& filter) {
  float len = length(direction);
  // The negated comparisons also turn away NaN, and a zero direction stops here before it is
  // divided by.
  if (!(len > 0.f) || !std::isfinite(len) || !(maxDistance > 0.f) || !std::isfinite(maxDistance)) return std::nullopt;
  impl_->syncForQuery();
  Vec3 to = origin + direction / len * maxDistance;
  RayCallback cb;
  cb.impl = impl_.get();
  cb.filter = filter;
  cb.m_collisionFilterGroup = kQuery;
  // The mask drops triggers before any exact test. Bullet checks both ways, so a collider's own
  // mask must also hold kQuery, as those from maskOf do.
  cb.m_collisionFilterMask = kStaticSolid | kKinematicSolid | kDynamicSolid | (filter.includeTriggers ? kStaticTrigger | kMovingTrigger : 0);
  impl_->world->rayTest(toBt(origin), toBt(to), cb);
  if (!cb.best) return std::nullopt;
  RayHit hit;
  hit.collider = cb.best->collider;
  hit.object = &cb.best->collider->object();
  // The fraction runs along origin to to, whose length is maxDistance whatever the direction's
  // length: direction (0, 0, 2), maxDistance 10 and fraction 0.25 give 2.5.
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
  // The probe stays out of the world and only borrows the sphere, so both can live on the stack.
  btCollisionObject probe;
  probe.setCollisionShape(&sphere);
  probe.setWorldTransform(btTransform(btQuaternion::getIdentity(), toBt(center)));
  OverlapCallback cb;
  cb.impl = impl_.get();
  cb.probe = &probe;
  cb.m_collisionFilterGroup = kQuery;
  cb.m_collisionFilterMask = kStaticSolid | kKinematicSolid | kDynamicSolid | (filter.includeTriggers ? kStaticTrigger | kMovingTrigger : 0);
  impl_->world->contactTest(&probe, cb);
  // Sorting by seq gives creation order and puts repeats side by side, as std::unique needs: 5, 2,
  // 5 becomes 2, 5.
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
