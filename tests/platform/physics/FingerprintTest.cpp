// The physics world's fingerprint: the goldens and the compilers' comparison rest on it, so it must see
// every body in the world, change with any bit of a body's state, and ignore what is not a body.
#include <cmath>
#include <cstring>

#include "PhysicsFixture.h"

namespace physics_test {
namespace {

using FingerprintTest = PhysicsFixture;

TEST_F(FingerprintTest, CountsTheBodiesInTheWorldAndNothingElse) {
  const PhysicsWorld::Fingerprint empty = physics.fingerprint();
  EXPECT_EQ(empty.bodies, 0u);
  EXPECT_EQ(empty.hash, 1469598103934665603ull);  // nothing mixed in
  ground();                                        // a static collider
  SceneObject& trigger = object("Gate", {0, 1, 5});
  box(trigger, {2, 2, 0.2f}, true);
  SceneObject& a = object("A", {0, 2, 0});
  box(a, {1, 1, 1});
  body(a);
  SceneObject& b = object("B", {3, 2, 0});
  sphere(b, 0.5f);
  body(b, false, true);  // kinematic bodies count too
  step();
  EXPECT_EQ(physics.fingerprint().bodies, 2u);
  b.setActive(false);
  step();
  EXPECT_EQ(physics.fingerprint().bodies, 1u);
}

TEST_F(FingerprintTest, ChangesWithAnyBitOfPositionOrVelocityAndOnlyThen) {
  SceneObject& a = object("A", {0, 2, 0});
  box(a, {1, 1, 1});
  RigidBody& rb = body(a, false);
  step();
  const PhysicsWorld::Fingerprint before = physics.fingerprint();
  EXPECT_EQ(physics.fingerprint().hash, before.hash);  // reading changes nothing
  // The smallest change of the speed: one unit in the last place.
  rb.setVelocity({0.f, 0.f, std::nextafter(0.f, 1.f)});
  const uint64_t nudged = physics.fingerprint().hash;
  EXPECT_NE(nudged, before.hash);
  rb.setVelocity({0.f, 0.f, 0.f});
  EXPECT_EQ(physics.fingerprint().hash, before.hash);
  rb.setVelocity({0.f, 0.f, 1.f});
  step();  // it moves: position and speed both differ from the start
  EXPECT_NE(physics.fingerprint().hash, before.hash);
  EXPECT_NE(physics.fingerprint().hash, nudged);
}

// Two engines stepping the same scene agree to the bit, and so do their fingerprints.
TEST(Fingerprint, EqualForTheSameRun) {
  auto run = [] {
    registerEngineTypes();
    Engine engine;
    SceneObject& g = engine.scene().create("Ground");
    g.placement().setPosition({0, -0.5f, 0});
    g.add<BoxCollider>().size = {20, 1, 20};
    for (int i = 0; i < 8; ++i) {
      SceneObject& o = engine.scene().create("Box");
      o.placement().setPosition({0.1f * float(i), 1.f + 0.7f * float(i), 0.f});
      o.add<BoxCollider>().size = {0.6f, 0.6f, 0.6f};
      o.add<RigidBody>();
    }
    for (int i = 0; i < 120; ++i) engine.runFrame(Time::kFixedStep);
    return engine.physics().fingerprint();
  };
  const PhysicsWorld::Fingerprint a = run(), b = run();
  EXPECT_EQ(a.bodies, 8u);
  EXPECT_EQ(a.bodies, b.bodies);
  EXPECT_EQ(a.hash, b.hash);
}

}  // namespace
}  // namespace physics_test
