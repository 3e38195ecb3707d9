#include <algorithm>
#include <array>
#include <cstring>
#include <functional>

#include "PhysicsFixture.h"
#include "platform/core/RecyclingHeap.h"
#include "platform/core/Rng.h"

namespace physics_test {
namespace {

using BodyTest = PhysicsFixture;

TEST_F(BodyTest, OnlyDynamicBodiesWithGravityFall) {
  struct Row {
    bool gravity, kinematic;
    float drop;
  };
  // One second of 0.02 s steps of semi-implicit Euler: g * dt^2 * n(n+1)/2.
  const float fall = 9.81f * 0.02f * 0.02f * 50 * 51 / 2;
  for (Row row : {Row{true, false, fall}, Row{false, false, 0.f}, Row{true, true, 0.f}}) {
    SCOPED_TRACE(testing::Message() << "gravity " << row.gravity << " kinematic " << row.kinematic);
    SceneObject& o = object("Ball", {0, 20, 0});
    sphere(o, 0.5f);
    RigidBody& rb = body(o, row.gravity, row.kinematic);
    step(50);
    EXPECT_NEAR(o.placement().position().y, 20.f - row.drop, 1e-3f);
    EXPECT_NEAR(rb.velocity().y, row.drop > 0 ? -9.81f : 0.f, 1e-3f);
    scene.destroy(o);
    step();
  }
}

TEST_F(BodyTest, KinematicBodiesAndStaticCollidersFollowTheirObjects) {
  for (bool kinematic : {true, false}) {
    SCOPED_TRACE(kinematic ? "kinematic body" : "static collider");
    SceneObject& parent = object("Carrier", {0, 0, 0});
    SceneObject& o = object("Block", {0, 1, 0}, &parent);
    box(o, {1, 1, 1});
    if (kinematic) body(o, true, true);
    step();
    ASSERT_TRUE(physics.raycast({0, 10, 0}, {0, -1, 0}, 20.f));
    parent.placement().setPosition({5, 0, 0});  // moved through its parent
    step();
    EXPECT_FALSE(physics.raycast({0, 10, 0}, {0, -1, 0}, 20.f));
    auto hit = physics.raycast({5, 10, 0}, {0, -1, 0}, 20.f);
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit->object.get(), &o);
    EXPECT_NEAR(hit->distance, 8.5f, 1e-3f);
    EXPECT_NEAR(o.placement().position().y, 1.f, 1e-6f);  // the world never moves what it follows
    scene.destroy(parent);
    step();
  }
}

TEST_F(BodyTest, KinematicBodyPushesDynamicBodies) {
  ground();
  SceneObject& crate = object("Crate", {2, 0.5f, 0});
  box(crate, {1, 1, 1});
  body(crate);
  SceneObject& pusher = object("Pusher", {0, 0.5f, 0});
  box(pusher, {1, 1, 1});
  body(pusher, false, true);
  pusher.add<Mover>().velocity = {3, 0, 0};
  step(100);
  EXPECT_GT(crate.placement().position().x, pusher.placement().position().x + 0.9f);
  EXPECT_GT(crate.placement().position().x, 6.f);
}

TEST_F(BodyTest, ConstraintsFreezeWorldAxes) {
  struct Row {
    const char* name;
    RigidBodyConstraints constraints;
    Vec3 velocity, spin, force;
    Vec3 expectMove;  // after one second, roughly
    bool upright;
  };
  RigidBodyConstraints freezeY;
  freezeY.freezePositionY = true;
  RigidBodyConstraints noTipping;
  noTipping.freezeRotationX = noTipping.freezeRotationZ = true;
  const Row rows[] = {
      {"height locked", freezeY, {1, 5, 0}, {}, {}, {1, 0, 0}, true},
      {"everything locked", RigidBodyConstraints::all(), {1, 1, 1}, {2, 2, 2}, {50, 50, 50}, {0, 0, 0}, true},
      {"no tipping", noTipping, {}, {3, 3, 3}, {}, {0, -5.1f, 0}, true},
      {"free", {}, {}, {3, 0, 3}, {}, {0, -5.1f, 0}, false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    SceneObject& o = object("Body", {0, 10, 0});
    box(o, {1, 2, 1});
    RigidBody& rb = body(o);
    rb.constraints = row.constraints;
    rb.setVelocity(row.velocity);
    rb.setAngularVelocity(row.spin);
    rb.addForce(row.force);
    step(50);
    Vec3 moved = o.placement().position() - Vec3(0, 10, 0);
    EXPECT_NEAR(glm::distance(moved, row.expectMove), 0.f, 0.15f) << moved.x << " " << moved.y << " " << moved.z;
    float tilt = glm::dot(o.placement().up(), kVecUp);
    if (row.upright) EXPECT_NEAR(tilt, 1.f, 1e-4f);
    else EXPECT_LT(tilt, 0.99f);
    scene.destroy(o);
    step();
  }
}

TEST_F(BodyTest, SwitchingConstraintsAndGravityLikeTheBridge) {
  SceneObject& o = object("Player", {0, 5, 0});
  box(o, {1, 1, 1});
  RigidBody& rb = body(o);
  rb.constraints.freezePositionY = true;
  rb.useGravity = false;
  step(25);
  EXPECT_FLOAT_EQ(o.placement().position().y, 5.f);
  EXPECT_TRUE(callOperation(rb, "ClearConstraints"));
  rb.constraints.freezeRotationX = rb.constraints.freezeRotationZ = true;
  rb.useGravity = true;
  step(25);
  EXPECT_LT(o.placement().position().y, 4.f);
}

TEST_F(BodyTest, ForceActsForTheComingStepOnly) {
  SceneObject& o = object("Body", {0, 0, 0});
  sphere(o, 0.5f);
  RigidBody& rb = body(o, false, false, 2.f);
  step();  // in the world
  rb.addForce({60, 0, 0});
  rb.addForce({40, 0, 0});  // forces before one step add up
  step();
  EXPECT_NEAR(rb.velocity().x, 100.f / 2.f * 0.02f, 1e-5f);
  step(3);
  EXPECT_NEAR(rb.velocity().x, 1.f, 1e-5f);
  EXPECT_NEAR(o.placement().position().x, 0.08f, 1e-5f);

  rb.isKinematic = true;
  rb.addForce({1000, 0, 0});  // a kinematic body takes no force
  step();
  rb.isKinematic = false;
  step();
  EXPECT_NEAR(rb.velocity().x, 0.f, 1e-6f);
}

TEST_F(BodyTest, SpringJointHoldsUntilItsConnectedBodyIsCleared) {
  SceneObject& holder = object("Holder", {0, 10, 0});
  RigidBody& anchor = body(holder, false, true);
  SceneObject& cage = object("Cage", {0, 8, 0}, &holder);
  box(cage, {1, 1, 1});
  body(cage);
  SpringJoint& spring = cage.add<SpringJoint>();
  spring.connectedBody = &anchor;
  spring.spring = 400.f;
  spring.damper = 20.f;
  step(100);
  EXPECT_TRUE(spring.holding());
  EXPECT_NEAR(cage.placement().position().y, 8.f, 0.2f);  // sags a little under its weight
  EXPECT_NEAR(cage.placement().position().x, 0.f, 1e-4f);

  spring.setConnectedBody(nullptr);  // the release: the cage leaves its holder and falls
  cage.setParent(nullptr);
  step(50);
  EXPECT_FALSE(spring.holding());
  EXPECT_EQ(physics.stats().worldConstraints, 0);
  EXPECT_LT(cage.placement().position().y, 4.f);
}

TEST_F(BodyTest, CollidersOnChildrenFormTheBodyShape) {
  ground();
  SceneObject& cart = object("Cart", {0, 3, 0});
  body(cart);
  SceneObject& left = object("Left", {-1, 3, 0}, &cart);
  SceneObject& right = object("Right", {1, 3, 0}, &cart);
  box(left, {1, 1, 1});
  box(right, {1, 1, 1});
  probe(left, "left");
  probe(right, "right");
  step(100);
  EXPECT_NEAR(cart.placement().position().y, 0.5f, 0.05f);  // rests on both child boxes
  EXPECT_NEAR(glm::dot(cart.placement().up(), kVecUp), 1.f, 1e-3f);
  auto hit = physics.raycast({1, 5, 0}, {0, -1, 0}, 10.f);
  ASSERT_TRUE(hit);
  EXPECT_EQ(hit->object.get(), &right);
  auto touching = physics.overlapSphere({-1, 0.5f, 0}, 0.2f);
  ASSERT_EQ(touching.size(), 1u);
  EXPECT_EQ(&touching[0]->object(), &left);
  EXPECT_EQ(journal, (std::vector<std::string>{"left contact Ground(Untagged)", "right contact Ground(Untagged)"}));
  EXPECT_EQ(physics.stats().bodies, 1u);
  EXPECT_EQ(physics.stats().worldObjects, 2);  // the cart and the ground
}

TEST_F(BodyTest, ObjectScaleAppliesToShapesAndQueriesFilter) {
  SceneObject& big = object("Big", {0, 0, 0});
  big.placement().setLocalScale({2, 2, 2});
  sphere(big, 0.5f);
  SceneObject& zone = object("Zone", {0, 0, 5});
  box(zone, {1, 1, 1}, true);
  SceneObject& far = object("Far", {0, 0, 10});
  box(far, {1, 1, 1}).layer = 3;

  auto hit = physics.raycast({0, 0, -10}, {0, 0, 2}, 30.f);
  ASSERT_TRUE(hit);
  EXPECT_EQ(hit->object.get(), &big);
  EXPECT_NEAR(hit->distance, 9.f, 1e-3f);
  EXPECT_NEAR(hit->normal.z, -1.f, 1e-3f);

  struct Row {
    Vec3 origin;
    QueryFilter filter;
    SceneObject* expect;
  };
  const Row rows[] = {
      {{0, 0, 3}, {}, &far},                      // triggers are skipped by default
      {{0, 0, 3}, {~0u, true}, &zone},
      {{0, 0, 3}, {~(1u << 3), false}, nullptr},  // the far box's layer is masked out
  };
  for (const Row& row : rows) {
    auto h = physics.raycast(row.origin, {0, 0, 1}, 20.f, row.filter);
    EXPECT_EQ(h ? h->object.get() : nullptr, row.expect);
  }
  auto all = physics.overlapSphere({0, 0, 5}, 6.f, {~0u, true});
  ASSERT_EQ(all.size(), 3u);
  EXPECT_EQ(&all[0]->object(), &big);  // creation order
  EXPECT_EQ(&all[1]->object(), &zone);
  EXPECT_EQ(&all[2]->object(), &far);
  EXPECT_FALSE(physics.raycast({0, 0, 0}, {0, 0, 0}, 10.f));
}

TEST_F(BodyTest, ShapesTakeTheirSizesCentreAndScale) {
  struct Row {
    const char* name;
    std::function<Collider&(SceneObject&)> make;
    Vec3 scale;
    Vec3 halfExtent;  // measured by rays from +x, +y and +z towards the collider's centre
  };
  auto capsule = [](float r, float h, CapsuleAxis axis) {
    return [=](SceneObject& o) -> Collider& {
      auto& c = o.add<CapsuleCollider>();
      c.radius = r;
      c.height = h;
      c.axis = axis;
      return c;
    };
  };
  const Row rows[] = {
      {"box", [](SceneObject& o) -> Collider& { auto& c = o.add<BoxCollider>(); c.size = {2, 4, 6}; return c; }, {1, 1, 1}, {1, 2, 3}},
      {"scaled box", [](SceneObject& o) -> Collider& { return o.add<BoxCollider>(); }, {2, 3, -1}, {1, 1.5f, 0.5f}},
      {"sphere takes the largest scale", [](SceneObject& o) -> Collider& { return o.add<SphereCollider>(); }, {1, 3, 1}, {1.5f, 1.5f, 1.5f}},
      {"capsule along y, height end to end", capsule(0.5f, 3, CapsuleAxis::Y), {1, 1, 1}, {0.5f, 1.5f, 0.5f}},
      {"capsule along x", capsule(0.5f, 3, CapsuleAxis::X), {1, 1, 1}, {1.5f, 0.5f, 0.5f}},
      {"capsule shorter than its width", capsule(1, 1, CapsuleAxis::Z), {1, 1, 1}, {1, 1, 1}},
      {"off-centre box", [](SceneObject& o) -> Collider& { auto& c = o.add<BoxCollider>(); c.center = {0, 1, 0}; return c; }, {2, 2, 2}, {1, 1, 1}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    SceneObject& o = object("Shape", {3, 4, 5});
    o.placement().setLocalScale(row.scale);
    Collider& c = row.make(o);
    Vec3 centre = o.placement().transformPoint(c.center);
    for (int axis = 0; axis < 3; ++axis) {
      Vec3 dir(0.f);
      dir[axis] = 1.f;
      auto hit = physics.raycast(centre + dir * 10.f, -dir, 20.f);
      ASSERT_TRUE(hit);
      EXPECT_NEAR(10.f - hit->distance, row.halfExtent[axis], 1e-2f) << "axis " << axis;
    }
    scene.destroy(o);
    step();
  }
}

// A static collider that has stood still for a while still takes any change of its settings or scale at
// the next step.
TEST_F(BodyTest, StandingCollidersTakeChangedSettingsAtTheNextStep) {
  struct Row {
    const char* name;
    std::function<Collider&(SceneObject&)> make;
    std::function<void(Collider&)> change;
    float hitDistance;  // of a ray down from 10 above the object; below 0: no hit
  };
  auto capsule = [](SceneObject& o) -> Collider& { return o.add<CapsuleCollider>(); };  // radius 0.5, height 2, along y
  auto cube = [](SceneObject& o) -> Collider& { return o.add<BoxCollider>(); };
  const Row rows[] = {
      {"box size", cube, [](Collider& c) { static_cast<BoxCollider&>(c).size = {1, 4, 1}; }, 8.f},
      {"centre", cube, [](Collider& c) { c.center = {0, 1, 0}; }, 8.5f},
      {"made a trigger", cube, [](Collider& c) { c.isTrigger = true; }, -1.f},
      {"object scale", cube, [](Collider& c) { c.object().placement().setLocalScale({1, 2, 1}); }, 9.f},
      {"sphere radius", [](SceneObject& o) -> Collider& { return o.add<SphereCollider>(); },
       [](Collider& c) { static_cast<SphereCollider&>(c).radius = 2.f; }, 8.f},
      {"capsule height", capsule, [](Collider& c) { static_cast<CapsuleCollider&>(c).height = 4.f; }, 8.f},
      {"capsule axis", capsule, [](Collider& c) { static_cast<CapsuleCollider&>(c).axis = CapsuleAxis::X; }, 9.5f},
  };
  // Each change to a collider of its own, and to the part of a (kinematic, so standing) body on its object.
  for (const bool onBody : {false, true})
    for (const Row& row : rows) {
      SCOPED_TRACE(std::string(row.name) + (onBody ? ", a body's part" : ""));
      SceneObject& o = object("Standing", {0, 0, 0});
      Collider& c = row.make(o);
      if (onBody) body(o, false, true);
      step(5);
      row.change(c);
      step();
      auto hit = physics.raycast({0, 10, 0}, {0, -1, 0}, 20.f);
      if (row.hitDistance < 0.f) {
        EXPECT_FALSE(hit);
      } else {
        ASSERT_TRUE(hit);
        EXPECT_NEAR(hit->distance, row.hitDistance, 1e-2f);
      }
      scene.destroy(o);
      step();
    }
}

TEST_F(BodyTest, DeactivatedObjectsLeaveTheWorldAndComeBack) {
  SceneObject& o = object("Ball", {0, 10, 0});
  SceneObject& part = object("Part", {0, 10, 0}, &o);
  sphere(part, 0.5f);
  body(o);
  step(10);
  float y = o.placement().position().y;
  o.setActive(false);
  EXPECT_EQ(physics.stats().bodies, 0u);
  EXPECT_EQ(physics.stats().worldObjects, 0);
  step(10);
  EXPECT_FLOAT_EQ(o.placement().position().y, y);
  o.setActive(true);
  step(10);
  EXPECT_LT(o.placement().position().y, y - 0.1f);
  scene.destroy(o);
  step();
  EXPECT_EQ(physics.stats().colliders, 0u);
  EXPECT_EQ(physics.stats().worldObjects, 0);
}

TEST_F(BodyTest, SceneClearEmptiesTheWorld) {
  ground();
  SceneObject& holder = object("Holder", {0, 5, 0});
  RigidBody& anchor = body(holder, false, true);
  SceneObject& cage = object("Cage", {0, 3, 0});
  box(cage, {1, 1, 1});
  body(cage);
  cage.add<SpringJoint>().connectedBody = &anchor;
  step(5);
  ASSERT_EQ(physics.stats().worldConstraints, 1);
  engine.loadScene();  // no scene file here: the old scene still goes
  PhysicsWorld::Stats s = physics.stats();
  EXPECT_EQ(s.bodies + s.colliders + s.joints, 0u);
  EXPECT_EQ(s.worldObjects, 0);
  EXPECT_EQ(s.worldConstraints, 0);
  EXPECT_FALSE(physics.raycast({0, 10, 0}, {0, -1, 0}, 20.f));
  SceneObject& ball = object("Ball", {0, 5, 0});
  sphere(ball, 0.5f);
  body(ball);
  step(10);
  EXPECT_LT(ball.placement().position().y, 5.f);
}

TEST_F(BodyTest, BadSettingsWarnOnceAndUseSafeValues) {
  SceneObject& o = object("Odd", {0, 10, 0});
  auto& c = box(o, {NAN, 1, 1});
  RigidBody& rb = body(o, true, false, 0.f);
  step(50);
  EXPECT_LT(o.placement().position().y, 6.f);
  EXPECT_TRUE(engine.log().contains("RigidBody on 'Odd': mass 0", LogLevel::Warning));
  EXPECT_TRUE(engine.log().contains("BoxCollider on 'Odd'", LogLevel::Warning));
  EXPECT_EQ(engine.log().count(LogLevel::Warning), 2u);
  (void)c;
  (void)rb;
}

// The same scene stepped in two engines gives the same bits.
TEST(PhysicsDeterminism, SameInputsGiveTheSameRun) {
  auto run = [] {
    registerEngineTypes();
    Engine engine;
    Rng rng(42);
    SceneObject& g = engine.scene().create("Ground");
    g.placement().setPosition({0, -0.5f, 0});
    g.add<BoxCollider>().size = {20, 1, 20};
    std::vector<SceneObject*> bodies;
    for (int i = 0; i < 30; ++i) {
      SceneObject& o = engine.scene().create("Box" + std::to_string(i));
      o.placement().setPosition({rng.range(-2.f, 2.f), 1.f + i * 0.6f, rng.range(-2.f, 2.f)});
      o.placement().setEulerDeg({0, rng.range(0.f, 90.f), 0});
      if (i % 2) o.add<SphereCollider>().radius = 0.3f;
      else o.add<BoxCollider>().size = {0.6f, 0.6f, 0.6f};
      o.add<RigidBody>();
      bodies.push_back(&o);
    }
    for (int i = 0; i < 200; ++i) engine.runFrame(Time::kFixedStep);
    std::vector<float> state;
    for (auto* o : bodies) {
      Vec3 p = o->placement().position();
      Quat q = o->placement().rotation();
      state.insert(state.end(), {p.x, p.y, p.z, q.x, q.y, q.z, q.w});
    }
    return state;
  };
  std::vector<float> a = run(), b = run();
  ASSERT_EQ(a.size(), b.size());
  EXPECT_EQ(std::memcmp(a.data(), b.data(), a.size() * sizeof(float)), 0);
  EXPECT_LT(a[1], 20.f);  // it did fall
}


}  // namespace
}  // namespace physics_test

namespace physics_test {
namespace {

// Bodies that leave and join again (splinters lent from a pool, objects toggled) reuse Bullet's blocks and
// the world's own states: the second round of a pile of tumbling compound bodies takes nothing from the heap.
TEST_F(BodyTest, BodiesThatLeaveAndJoinAgainTakeNoNewMemory) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "under the address sanitizer every block goes back to the system";
#endif
  SceneObject& floor = object("Floor", {0, -0.5f, 0});
  box(floor, {40, 1, 40});
  std::vector<SceneObject*> pile;
  for (int i = 0; i < 12; ++i) {
    SceneObject& o = object("Shard", {0.3f * float(i % 3), 0.5f + 0.4f * float(i), 0.2f * float(i % 2)});
    body(o);
    box(o, {0.5f, 0.2f, 0.5f}).center = {0.1f, 0.f, 0.f};  // off centre: a compound, as a splinter is
    pile.push_back(&o);
  }
  auto round = [&] {
    for (auto* o : pile) o->setActive(true);
    step(60);
    for (auto* o : pile) o->setActive(false);
    step();
  };
  round();
  const heap::Stats before = heap::stats();  // Bullet's memory comes from the recycling heap
  for (int i = 0; i < 12; ++i) pile[size_t(i)]->placement().setPosition({0.3f * float(i % 3), 0.5f + 0.4f * float(i), 0.f});
  round();
  EXPECT_EQ(heap::stats().heapBlocks, before.heapBlocks);
  EXPECT_EQ(engine.physics().stats().bodies, 0u);
}


// Bodies that fall past everything else leave the world (they can touch nothing but one another there), and
// what stays plays exactly as before: the same events, every remaining body the same to the bit. A fallen
// body moved back up by game code comes back.
struct FallenRun {
  std::vector<std::string> journal;
  std::vector<std::array<uint32_t, 13>> bits;  // per body: position, rotation, velocity, angular velocity
  std::vector<bool> parked;
  PhysicsWorld::Stats stats;
};

struct FallenScene : PhysicsFixture {
  void TestBody() override {}
};

FallenRun playFallenScene(bool park) {
  FallenScene f;
  f.physics.setParkFallen(park);
  f.ground();
  SceneObject& pit = f.object("Pit", {30, -20, 0});  // a clean-up volume below the road, off to its side
  f.box(pit, {6, 2, 6}, true);
  f.probe(pit, "pit");
  std::vector<SceneObject*> bodies;
  auto add = [&](const char* name, Vec3 at, Vec3 v) {
    SceneObject& o = f.object(name, at);
    f.box(o, {1, 1, 1});
    RigidBody& rb = f.body(o);
    rb.setVelocity(v);
    f.probe(o, name);
    bodies.push_back(&o);
  };
  for (int i = 0; i < 4; ++i) add(("Stack" + std::to_string(i)).c_str(), {0.f, 0.5f + 1.02f * float(i), 0.f}, {0, 0, 0});
  add("Slider", {-3, 0.5f, 0}, {4, 0, 1});
  add("IntoPit", {19, 3, 0}, {6, 0, 0});
  add("Over", {18, 2, 5}, {9, 2, -1});
  add("Gone", {0, 4, 18}, {0, 0, 8});
  f.step(600);
  FallenRun r;
  r.journal = f.journal;
  for (SceneObject* o : bodies) {
    RigidBody* rb = o->get<RigidBody>();
    Placement& p = o->placement();
    const float values[13] = {p.position().x, p.position().y, p.position().z, p.rotation().w, p.rotation().x, p.rotation().y, p.rotation().z,
                              rb->velocity().x, rb->velocity().y, rb->velocity().z, rb->angularVelocity().x, rb->angularVelocity().y,
                              rb->angularVelocity().z};
    std::array<uint32_t, 13> b{};
    std::memcpy(b.data(), values, sizeof values);
    r.bits.push_back(b);
    r.parked.push_back(p.position().y > -25.f && p.position().y < -21.f);  // left just below the pit
  }
  r.stats = f.physics.stats();
  return r;
}

TEST(FallenBodies, LeaveTheWorldAndTheRestPlaysToTheBitAsIfTheyStayed) {
  FallenRun kept = playFallenScene(false), parked = playFallenScene(true);
  EXPECT_EQ(parked.journal, kept.journal);
  EXPECT_NE(std::find(kept.journal.begin(), kept.journal.end(), "pit enter IntoPit(Untagged)"), kept.journal.end());
  EXPECT_EQ(kept.stats.parked, 0u);
  EXPECT_EQ(parked.stats.parked, 3u);  // through the pit (it is only a volume), past it, off the far end
  EXPECT_EQ(parked.stats.worldObjects, kept.stats.worldObjects - 3);
  size_t same = 0;
  for (size_t i = 0; i < kept.bits.size(); ++i) {
    if (parked.parked[i]) {
      float ky;  // kept in the world, it went on falling: 700 m down after 12 s
      std::memcpy(&ky, &kept.bits[i][1], sizeof ky);
      EXPECT_LT(ky, -600.f) << "body " << i;
      continue;
    }
    EXPECT_EQ(parked.bits[i], kept.bits[i]) << "body " << i;
    ++same;
  }
  EXPECT_EQ(same, kept.bits.size() - 3);
}

TEST_F(BodyTest, AFallenBodyMovedBackUpByGameCodeRejoinsTheWorld) {
  ground();
  SceneObject& o = object("Thrown", {25, 1, 0});
  box(o, {1, 1, 1});
  body(o).setVelocity({3, 0, 0});
  step(150);
  ASSERT_EQ(physics.stats().parked, 1u);
  const float y = o.placement().position().y;
  step(50);
  EXPECT_EQ(o.placement().position().y, y);  // out of the world: nothing moves it
  o.placement().setPosition({0, 3, 0});
  step(120);
  EXPECT_EQ(physics.stats().parked, 0u);
  EXPECT_NEAR(o.placement().position().y, 0.5f, 0.05f);  // back on the ground
}

}  // namespace
}  // namespace physics_test
