#include "platform/physics/PhysicsWorld.h"

#include <algorithm>
#include <iterator>

#include "platform/physics/BulletMemory.h"
#include "platform/physics/Collider.h"
#include "platform/physics/PhysicsWorldImpl.h"
#include "platform/physics/RigidBody.h"
#include "platform/physics/SpringJoint.h"

namespace eng {

using namespace phys;

PhysicsWorld& Engine::physics() { return module<PhysicsWorld>(); }

// The solver's work lists, made with room for a busy moment (a shatter, two ragdolls) so play does not
// grow them; they keep their room between steps.
struct PhysicsWorld::Impl::RoomySolver : btSequentialImpulseConstraintSolver {
  RoomySolver() {
    m_tmpSolverBodyPool.reserve(256);
    m_tmpSolverContactConstraintPool.reserve(1024);
    m_tmpSolverContactFrictionConstraintPool.reserve(1024);
    m_tmpSolverNonContactConstraintPool.reserve(256);
    m_orderTmpConstraintPool.reserve(1024);
    m_orderFrictionConstraintPool.reserve(1024);
    m_orderNonContactConstraintPool.reserve(256);
    m_tmpConstraintSizesPool.reserve(256);
  }
};

void PhysicsWorld::Impl::World::createPredictiveContacts(btScalar timeStep) {
  if (m_predictiveManifolds.size() == 0) {
    bool continuous = false;
    for (int i = 0; i < m_nonStaticRigidBodies.size() && !continuous; ++i)
      continuous = m_nonStaticRigidBodies[i]->getCcdSquareMotionThreshold() != btScalar(0);
    if (!continuous || !getDispatchInfo().m_useContinuous) return;
  }
  btDiscreteDynamicsWorld::createPredictiveContacts(timeStep);
}

PhysicsWorld::Impl::Impl(Engine& e) : engine(e) {
  installBulletMemory();
  makeWorld();
  // The step's lists have room for a busy level from the start (a few dozen pairs at most), so the first
  // level's contacts take no memory either.
  hits.reserve(256);
  prevPairs.reserve(256);
  curPairs.reserve(256);
  events.reserve(64);
  triggerLeaves.reserve(256);
}

PhysicsWorld::Impl::~Impl() { dropWorld(); }

void PhysicsWorld::Impl::makeWorld() {
  // The configuration holds only the algorithm table and memory pools, empty again once the world is
  // gone: kept from one scene to the next, as building it is most of the cost of a fresh world.
  if (!config) config = std::make_unique<btDefaultCollisionConfiguration>();
  dispatcher = std::make_unique<btCollisionDispatcher>(config.get());
  broadphase = std::make_unique<btDbvtBroadphase>();
  // The solver holds only its work lists between steps (reset() clears what little else it keeps), so it is
  // kept from one scene to the next with the room those lists have grown to.
  if (!solver) solver = std::make_unique<RoomySolver>();
  else solver->reset();
  world = std::make_unique<World>(dispatcher.get(), broadphase.get(), solver.get(), config.get());
  world->setGravity(toBt(gravity));
  // Static colliders and triggers sleep in Bullet, so a step recomputes the bounds of bodies and their
  // triggers only; a static one's bounds are refreshed when it is placed or moved.
  world->setForceUpdateAllAabbs(false);
}

void PhysicsWorld::Impl::dropWorld() {
  while (!joints.empty()) removeJoint(*joints.back());
  while (!colliders.empty()) removeCollider(*colliders.back());
  while (!bodies.empty()) removeBody(*bodies.back());
  world.reset();
  broadphase.reset();
  dispatcher.reset();
}

void PhysicsWorld::Impl::stock() {
  // Bullet's blocks for a body of one box part: the body, its shape and compound, its broadphase proxy and
  // tree nodes; then the small blocks that the pairs such bodies make among themselves take (a compound pair's
  // child pair cache and its tables, child algorithm lists, manifold lists: 16 to 128 bytes, a few per pair,
  // and some pairs per body). Taken once and given back, they wait in the recycling heap for the bodies that
  // join later, so even the first shatter of a run takes nothing from the system.
  const size_t sizes[] = {sizeof(btRigidBody), sizeof(btBoxShape), sizeof(btCompoundShape), sizeof(btDbvtProxy), sizeof(btDbvtNode),
                          sizeof(btDbvtNode)};
  constexpr size_t kPairBlocks[][2] = {{16, 16}, {32, 6}, {128, 3}};  // size, blocks per body
  std::vector<void*> blocks;
  blocks.reserve(stockBodies * (std::size(sizes) + 25));
  for (size_t i = 0; i < stockBodies; ++i) {
    for (size_t size : sizes) blocks.push_back(btAlignedAlloc(size, 16));
    for (const auto& [size, n] : kPairBlocks)
      for (size_t k = 0; k < n; ++k) blocks.push_back(btAlignedAlloc(size, 16));
  }
  for (void* b : blocks) btAlignedFree(b);
  stockBodies = 0;
}

std::unique_ptr<BodyState> PhysicsWorld::Impl::newBodyState() {
  if (spareBodies.empty()) return std::make_unique<BodyState>();
  std::unique_ptr<BodyState> s = std::move(spareBodies.back());
  spareBodies.pop_back();
  std::vector<ColliderState*> children = std::move(s->children), next = std::move(s->nextChildren);
  *s = BodyState{};
  children.clear();
  next.clear();
  s->children = std::move(children);
  s->nextChildren = std::move(next);
  return s;
}

std::unique_ptr<ColliderState> PhysicsWorld::Impl::newColliderState() {
  if (spareColliders.empty()) return std::make_unique<ColliderState>();
  std::unique_ptr<ColliderState> s = std::move(spareColliders.back());
  spareColliders.pop_back();
  *s = ColliderState{};
  return s;
}

// ---- membership ----

void PhysicsWorld::Impl::dropConstraint(JointState& j) {
  if (!j.constraint) return;
  world->removeConstraint(j.constraint.get());
  j.constraint.reset();
}

// Takes a body out of the Bullet world (and the springs on it); the next sync rebuilds it.
void PhysicsWorld::Impl::detachBody(BodyState& b) {
  for (auto& j : joints)
    if (j->a == &b || j->b == &b) dropConstraint(*j);
  if (b.inWorld) world->removeRigidBody(b.body.get());
  b.inWorld = false;
  b.dirty = true;
}

// Lets go of the parts' shapes at once (a part changed or left); the next sync rebuilds the body.
void PhysicsWorld::Impl::releaseParts(BodyState& b) {
  detachBody(b);
  b.body->setCollisionShape(&emptyShape);
  b.compound.reset();
  b.children.clear();
}

void PhysicsWorld::Impl::removeOwnObject(ColliderState& c) {
  if (!c.object) return;
  if (c.inWorld) dropTriggerObject(c);
  if (c.inWorld) world->removeCollisionObject(c.object.get());
  c.inWorld = false;
  c.object.reset();
}

void PhysicsWorld::Impl::removeBody(BodyState& b) {
  detachBody(b);
  for (auto& j : joints) {
    if (j->a == &b) j->a = nullptr;
    if (j->b == &b) j->b = nullptr;
  }
  for (auto& c : colliders)
    if (c->owner == &b) {
      c->owner = nullptr;
      c->placed = false;
      removeOwnObject(*c);  // its ignore list names this body
    }
  b.rb->state_ = nullptr;
  b.rb->world_ = nullptr;
  ++bodiesVersion;
  b.rb->velocity_ = b.rb->angularVelocity_ = b.rb->force_ = Vec3(0.f);
  auto it = std::find_if(bodies.begin(), bodies.end(), [&](auto& p) { return p.get() == &b; });
  std::unique_ptr<BodyState> spare = std::move(*it);
  bodies.erase(it);
  spare->body.reset();
  spare->compound.reset();
  spareBodies.push_back(std::move(spare));
}

void PhysicsWorld::Impl::removeCollider(ColliderState& c) {
  if (c.owner && std::find(c.owner->children.begin(), c.owner->children.end(), &c) != c.owner->children.end()) releaseParts(*c.owner);
  removeOwnObject(c);
  c.collider->state_ = nullptr;
  c.collider->world_ = nullptr;
  auto it = std::find_if(colliders.begin(), colliders.end(), [&](auto& p) { return p.get() == &c; });
  std::unique_ptr<ColliderState> spare = std::move(*it);
  colliders.erase(it);
  spare->object.reset();
  spare->shape.reset();
  spareColliders.push_back(std::move(spare));
}

void PhysicsWorld::Impl::removeJoint(JointState& j) {
  dropConstraint(j);
  j.joint->state_ = nullptr;
  j.joint->world_ = nullptr;
  auto it = std::find_if(joints.begin(), joints.end(), [&](auto& p) { return p.get() == &j; });
  joints.erase(it);
}

PhysicsWorld::PhysicsWorld(Engine& engine) : impl_(std::make_unique<Impl>(engine)) {}
PhysicsWorld::~PhysicsWorld() = default;

void PhysicsWorld::fixedStep(float dt) { impl_->step(dt); }

void PhysicsWorld::sceneCleared() {
  // A fresh Bullet world, so a reloaded scene runs exactly as the first load did.
  impl_->dropWorld();
  impl_->makeWorld();
  impl_->nextSeq = 1;
  impl_->prevPairs.clear();
  impl_->events.clear();
}

Vec3 PhysicsWorld::gravity() const { return impl_->gravity; }

void PhysicsWorld::setGravity(const Vec3& g) {
  impl_->gravity = g;
  impl_->world->setGravity(toBt(g));
  for (auto& b : impl_->bodies)
    if (b->inWorld) impl_->applyGravity(*b);
}

void PhysicsWorld::add(RigidBody& rb) {
  if (rb.state_) return;
  auto s = impl_->newBodyState();
  s->rb = &rb;
  btRigidBody::btRigidBodyConstructionInfo info(1.f, nullptr, &impl_->emptyShape);
  s->body = std::make_unique<btRigidBody>(info);
  s->body->setUserPointer(s.get());
  s->body->setUserIndex(kTagBody);
  rb.state_ = s.get();
  rb.world_ = this;
  impl_->bodies.push_back(std::move(s));
  ++impl_->bodiesVersion;
}

void PhysicsWorld::reserve(size_t bodies, size_t colliders) {
  Impl& w = *impl_;
  w.bodies.reserve(w.bodies.size() + bodies);
  w.colliders.reserve(w.colliders.size() + colliders);
  w.spareBodies.reserve(bodies);
  w.spareColliders.reserve(colliders);
  while (w.spareBodies.size() < bodies) {
    w.spareBodies.push_back(std::make_unique<BodyState>());
    w.spareBodies.back()->children.reserve(1);
    w.spareBodies.back()->nextChildren.reserve(1);
  }
  while (w.spareColliders.size() < colliders) w.spareColliders.push_back(std::make_unique<ColliderState>());
  w.stockBodies = std::max(w.stockBodies, bodies);  // Bullet's blocks for them, once the world is built
}

void PhysicsWorld::remove(RigidBody& rb) {
  if (rb.state_ && rb.world_ == this) impl_->removeBody(*rb.state_);
}

void PhysicsWorld::add(Collider& c) {
  if (c.state_) return;
  auto s = impl_->newColliderState();
  s->collider = &c;
  s->seq = impl_->nextSeq++;
  if (dynamic_cast<const BoxCollider*>(&c)) s->shapeType = 0;
  else if (dynamic_cast<const SphereCollider*>(&c)) s->shapeType = 1;
  else if (dynamic_cast<const CapsuleCollider*>(&c)) s->shapeType = 2;
  c.state_ = s.get();
  c.world_ = this;
  impl_->colliders.push_back(std::move(s));
}

void PhysicsWorld::remove(Collider& c) {
  if (c.state_ && c.world_ == this) impl_->removeCollider(*c.state_);
}

void PhysicsWorld::add(SpringJoint& j) {
  if (j.state_) return;
  auto s = std::make_unique<JointState>();
  s->joint = &j;
  j.state_ = s.get();
  j.world_ = this;
  impl_->joints.push_back(std::move(s));
}

void PhysicsWorld::remove(SpringJoint& j) {
  if (j.state_ && j.world_ == this) impl_->removeJoint(*j.state_);
}

Vec3 PhysicsWorld::velocityOf(const RigidBody& rb, bool angular) const {
  BodyState* b = rb.state_;
  if (!b || !b->built) return angular ? rb.angularVelocity_ : rb.velocity_;
  return fromBt(angular ? b->body->getAngularVelocity() : b->body->getLinearVelocity());
}

void PhysicsWorld::setVelocityOf(RigidBody& rb, const Vec3& v, bool angular) {
  (angular ? rb.angularVelocity_ : rb.velocity_) = v;
  BodyState* b = rb.state_;
  if (!b || !b->built || b->kinematic) return;
  b->parked = false;  // a new speed may carry it back up: the next step puts it back into the world
  if (angular) b->body->setAngularVelocity(toBt(v) * b->body->getAngularFactor());
  else b->body->setLinearVelocity(toBt(v) * b->body->getLinearFactor());
}

bool PhysicsWorld::holding(const SpringJoint& j) const { return j.state_ && j.state_->constraint; }

PhysicsWorld::Stats PhysicsWorld::stats() const {
  Stats s;
  s.bodies = impl_->bodies.size();
  s.colliders = impl_->colliders.size();
  s.joints = impl_->joints.size();
  s.worldObjects = impl_->world->getNumCollisionObjects();
  s.worldConstraints = impl_->world->getNumConstraints();
  for (auto& b : impl_->bodies) s.parked += b->parked;
  return s;
}

void PhysicsWorld::setParkFallen(bool on) { impl_->parking = on; }

}  // namespace eng
