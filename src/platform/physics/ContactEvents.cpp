// Contact and trigger-enter events: after Bullet's step, the touching pairs of its manifolds and the
// triggers a fast body swept through are new pairs when the last step did not have them; each new pair is
// delivered to the components of both objects, the trigger's object first.
#include <algorithm>

#include "platform/physics/Collider.h"
#include "platform/physics/PhysicsWorldImpl.h"
#include "platform/scene/FaultBoundary.h"

namespace eng {

using namespace phys;

namespace {

// A body that jumps further than this in one step was placed, not moved: no sweep along the jump.
constexpr float kTeleportDistance = 5.f;

btScalar maxAbs(const btVector3& v) { return std::max({std::abs(v.x()), std::abs(v.y()), std::abs(v.z())}); }

bool alive(const SceneObject* o) { return o && o->activeInScene() && !o->destroyed(); }

}  // namespace

ColliderState* PhysicsWorld::Impl::resolve(const btCollisionObject* o, int index) const {
  if (o->getUserIndex() == kTagCollider) return static_cast<ColliderState*>(o->getUserPointer());
  if (o->getUserIndex() != kTagBody) return nullptr;
  auto* b = static_cast<BodyState*>(o->getUserPointer());
  if (b->children.empty()) return nullptr;
  if (!b->compound || index < 0 || index >= static_cast<int>(b->children.size())) index = 0;
  return b->children[static_cast<size_t>(index)];
}

void PhysicsWorld::Impl::addPair(ColliderState* x, ColliderState* y) {
  if (!x || !y || x == y) return;
  if (x->owner && x->owner == y->owner) return;
  if (!x->owner && !y->owner) return;  // static with static never counts
  if (x->seq > y->seq) std::swap(x, y);
  hits.push_back({(uint64_t(x->seq) << 32) | y->seq, x, y});
}

// Would a sweep hit of this object add a pair not found yet? When not, the costly cast is left out.
bool PhysicsWorld::Impl::sweepWorthCasting(ColliderState* mover, const btCollisionObject* o) const {
  ColliderState* other = resolve(o, -1);
  if (!other || !other->trigger || other == mover) return false;
  if (mover->owner && mover->owner == other->owner) return false;
  if (!mover->owner && !other->owner) return false;
  const uint64_t key = mover->seq < other->seq ? (uint64_t(mover->seq) << 32) | other->seq : (uint64_t(other->seq) << 32) | mover->seq;
  for (const PairHit& h : hits)
    if (h.key == key) return false;
  return true;
}

bool PhysicsWorld::Impl::SweepCallback::needsCollision(btBroadphaseProxy* proxy) const {
  return ConvexResultCallback::needsCollision(proxy) &&
         impl->sweepWorthCasting(mover, static_cast<const btCollisionObject*>(proxy->m_clientObject));
}

btScalar PhysicsWorld::Impl::SweepCallback::addSingleResult(btCollisionWorld::LocalConvexResult& r, bool) {
  auto* other = impl->resolve(r.m_hitCollisionObject, -1);
  if (other && other->trigger) impl->addPair(mover, other);
  return 1.f;  // keep m_closestHitFraction at 1: every trigger along the path is wanted
}

void PhysicsWorld::Impl::readTriggerLeaves() {
  triggerLeaves.clear();
  for (ColliderState* t : triggerObjects) {
    btCollisionObject* o = t->object.get();
    const btDbvtAabbMm& v = static_cast<btDbvtProxy*>(o->getBroadphaseHandle())->leaf->volume;
    triggerLeaves.push_back({v.Mins(), v.Maxs(), o});
  }
}

// Whether any trigger leaf comes near a sweep from one point to another of shapes that reach this far from
// it (the cast's bounds at any rotation, their angular motion on top), with room for rounding.
bool PhysicsWorld::Impl::anyTriggerNear(const btVector3& from, const btVector3& to, float reach) const {
  btVector3 lo = from, hi = from;
  lo.setMin(to);
  hi.setMax(to);
  const btScalar room = reach * 1.001f + 0.02f + 1e-4f * std::max(maxAbs(lo), maxAbs(hi));
  lo -= btVector3(room, room, room);
  hi += btVector3(room, room, room);
  for (const TriggerLeaf& leaf : triggerLeaves)
    if (leaf.min.x() <= hi.x() && leaf.min.y() <= hi.y() && leaf.min.z() <= hi.z() && leaf.max.x() >= lo.x() && leaf.max.y() >= lo.y() &&
        leaf.max.z() >= lo.z())
      return true;
  return false;
}

// The sweep Bullet's convexSweepTest makes, without its walk of the broadphase tree: the same ray test
// against each trigger's leaf (an inner node of the tree holds its leaves, so a leaf the ray meets is one
// the walk reaches), then the same exact cast. Only the order of the casts differs, and the pairs found are
// sorted anyway. Leaves far from the swept box are passed over first, with room to spare for rounding.
void PhysicsWorld::Impl::sweep(const btConvexShape* shape, const btTransform& from, const btTransform& to, SweepCallback& cb) {
  btVector3 aabbMin, aabbMax;
  {
    btVector3 linVel, angVel;
    btTransformUtil::calculateVelocity(from, to, 1.0f, linVel, angVel);
    btTransform r;
    r.setIdentity();
    r.setRotation(from.getRotation());
    shape->calculateTemporalAabb(r, btVector3(0, 0, 0), angVel, 1.0f, aabbMin, aabbMax);
  }
  const btVector3 delta = to.getOrigin() - from.getOrigin();
  const btVector3 dir = delta.fuzzyZero() ? btVector3(0, 0, 0) : delta.normalized();
  btVector3 inverse;
  unsigned int signs[3];
  for (int i = 0; i < 3; ++i) {
    inverse[i] = dir[i] == btScalar(0) ? btScalar(BT_LARGE_FLOAT) : btScalar(1) / dir[i];
    signs[i] = inverse[i] < 0.0;
  }
  const btScalar lambdaMax = dir.dot(delta);
  btVector3 lo = from.getOrigin(), hi = from.getOrigin();
  lo.setMin(to.getOrigin());
  hi.setMax(to.getOrigin());
  const btScalar room = 0.01f + 1e-4f * std::max({maxAbs(lo), maxAbs(hi), maxAbs(aabbMin), maxAbs(aabbMax)});
  lo += aabbMin - btVector3(room, room, room);
  hi += aabbMax + btVector3(room, room, room);
  for (const TriggerLeaf& leaf : triggerLeaves) {
    if (leaf.min.x() > hi.x() || leaf.min.y() > hi.y() || leaf.min.z() > hi.z() || leaf.max.x() < lo.x() || leaf.max.y() < lo.y() ||
        leaf.max.z() < lo.z())
      continue;
    const btVector3 bounds[2] = {leaf.min - aabbMax, leaf.max - aabbMin};
    btScalar tmin = 1.f;
    if (!btRayAabb2(from.getOrigin(), inverse, signs, bounds, tmin, 0.f, lambdaMax)) continue;
    btCollisionObject* o = leaf.object;
    if (!cb.needsCollision(o->getBroadphaseHandle())) continue;
    btCollisionWorld::objectQuerySingle(shape, from, to, o, o->getCollisionShape(), o->getWorldTransform(), cb, 0.f);
  }
}

void PhysicsWorld::Impl::collectPairs() {
  hits.clear();
  const int n = dispatcher->getNumManifolds();
  for (int i = 0; i < n; ++i) {
    btPersistentManifold* m = dispatcher->getManifoldByIndexInternal(i);
    for (int p = 0; p < m->getNumContacts(); ++p) {
      const btManifoldPoint& pt = m->getContactPoint(p);
      if (pt.getDistance() >= PhysicsWorld::kContactDistance) continue;
      addPair(resolve(m->getBody0(), pt.m_index0), resolve(m->getBody1(), pt.m_index1));
    }
  }
  // A small fast body can step over a thin trigger: sweep it along the step it made.
  SweepCallback cb;
  cb.impl = this;
  bool leavesRead = false;
  for (auto& b : bodies) {
    if (!b->inWorld || b->sweepPoses < 2 || b->children.empty()) continue;
    float moved = (b->sweepTo.getOrigin() - b->sweepFrom.getOrigin()).length();
    if (moved <= b->innerRadius || moved > kTeleportDistance) continue;
    if (!leavesRead) readTriggerLeaves();
    leavesRead = true;
    // The angular motion a cast adds is its turn (at most a full one, next to nothing when the body keeps its
    // rotation) times its shape's reach; a part is as far from the body's origin as its local offset.
    const float turn = 1.f + (b->sweepFrom.getBasis() == b->sweepTo.getBasis() ? 0.05f : 6.3f);
    float bodyReach = 0.f;
    for (auto* c : b->children) bodyReach = std::max(bodyReach, c->local.getOrigin().length() + c->reach * turn);
    if (!anyTriggerNear(b->sweepFrom.getOrigin(), b->sweepTo.getOrigin(), bodyReach)) continue;
    cb.m_collisionFilterGroup = b->kinematic ? kKinematicSolid : kDynamicSolid;
    cb.m_collisionFilterMask = kStaticTrigger | kMovingTrigger;
    for (auto* c : b->children) {
      cb.mover = c;
      cb.m_closestHitFraction = 1.f;
      const btTransform from = b->sweepFrom * c->local, to = b->sweepTo * c->local;
      if (anyTriggerNear(from.getOrigin(), to.getOrigin(), c->reach * turn)) sweep(c->shape.get(), from, to, cb);
    }
  }
  std::sort(hits.begin(), hits.end(), [](const PairHit& x, const PairHit& y) { return x.key < y.key; });
  hits.erase(std::unique(hits.begin(), hits.end(), [](const PairHit& x, const PairHit& y) { return x.key == y.key; }), hits.end());

  events.clear();
  curPairs.clear();
  for (auto& h : hits) {
    curPairs.push_back(h.key);
    if (std::binary_search(prevPairs.begin(), prevPairs.end(), h.key)) continue;
    bool trigger = h.a->trigger || h.b->trigger;
    ColliderState* first = (trigger && !h.a->trigger) ? h.b : h.a;  // the trigger hears first
    ColliderState* second = first == h.a ? h.b : h.a;
    events.push_back({trigger, &first->collider->object(), &second->collider->object()});
  }
  prevPairs.swap(curPairs);
}

// Both ends are looked up again before each call: any hook may deactivate or destroy either object.
void PhysicsWorld::Impl::deliverTo(const Ref<SceneObject>& selfRef, const Ref<SceneObject>& otherRef, bool trigger) {
  DiagLog& log = engine.log();
  SceneObject* self = selfRef.get();
  if (!self) return;
  const size_t n = self->components().size();  // components added by these hooks wait for the next event
  for (size_t i = 0; i < n; ++i) {
    self = selfRef.get();
    SceneObject* other = otherRef.get();
    if (!alive(self) || !alive(other) || i >= self->components().size()) return;
    Component* c = self->components()[i].get();
    if (!c->live()) continue;
    if (trigger) guarded(log, c, "onTriggerEnter", [&] { c->onTriggerEnter(*other); });
    else guarded(log, c, "onContact", [&] { c->onContact(*other); });
  }
}

void PhysicsWorld::Impl::deliver() {
  // Hooks cannot add events (only a step collects them), so the list holds still while it is walked.
  for (auto& e : events) {
    if (e.first == e.second) continue;
    deliverTo(e.first, e.second, e.trigger);
    deliverTo(e.second, e.first, e.trigger);
  }
  events.clear();
}

}  // namespace eng
