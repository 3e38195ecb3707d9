// Bodies in the world: gravity, kinematic and dynamic bodies, frozen axes, forces and springs.
#include "PhysicsFixture.h"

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
    // The fall is 9.81 * 0.0004 * 1275, about 5.003. The exact formula for one second gives 4.905,
    // so the tolerance of 0.001 tells stepping from the smooth curve.
    EXPECT_NEAR(o.placement().position().y, 20.f - row.drop, 1e-3f);
    EXPECT_NEAR(rb.velocity().y, row.drop > 0 ? -9.81f : 0.f, 1e-3f);
    scene.destroy(o);
    // One step after the destroy lets the world drop the body before the next row puts one in the
    // same place.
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
    // The block's local position stays as it was; only its world position changes, from (0, 1, 0)
    // to (5, 1, 0).
    parent.placement().setPosition({5, 0, 0});  // moved through its parent
    step();
    // The old place must be empty, or the collider would have been left behind.
    EXPECT_FALSE(physics.raycast({0, 10, 0}, {0, -1, 0}, 20.f));
    auto hit = physics.raycast({5, 10, 0}, {0, -1, 0}, 20.f);
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit->object.get(), &o);
    // The unit box is centred at y = 1, so its top is at 1.5 and a ray from 10 travels 8.5.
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
  // A speed of 3 over 100 steps of 0.02 s brings the pusher to about x = 6.
  pusher.add<Mover>().velocity = {3, 0, 0};
  step(100);
  // The centres of two touching unit boxes are 1 apart; 0.9 leaves room for a slight overlap in
  // the contact.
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
    // Velocity, spin and force are all set before the first step, so the constraints have to hold
    // against them from the start.
    rb.setVelocity(row.velocity);
    rb.setAngularVelocity(row.spin);
    rb.addForce(row.force);
    step(50);
    Vec3 moved = o.placement().position() - Vec3(0, 10, 0);
    EXPECT_NEAR(glm::distance(moved, row.expectMove), 0.f, 0.15f) << moved.x << " " << moved.y << " " << moved.z;
    // The cosine of the angle between the body's up and world up. Turning about y leaves it at 1,
    // and 0.99 is a tilt of about 8 degrees.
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
  // Called by name through the registered operation; the height lock must be gone afterwards, or
  // the fall below could not happen.
  EXPECT_TRUE(callOperation(rb, "ClearConstraints"));
  rb.constraints.freezeRotationX = rb.constraints.freezeRotationZ = true;
  rb.useGravity = true;
  step(25);
  // Half a second of falling is 9.81 * 0.0004 * 325, about 1.28, which puts the body near 3.7.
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
  // Force 100 on mass 2 for 0.02 s gives a speed of 1.
  EXPECT_NEAR(rb.velocity().x, 100.f / 2.f * 0.02f, 1e-5f);
  step(3);
  EXPECT_NEAR(rb.velocity().x, 1.f, 1e-5f);
  // Four steps at speed 1 have passed, the one with the force included: 4 * 0.02 = 0.08.
  EXPECT_NEAR(o.placement().position().x, 0.08f, 1e-5f);

  rb.isKinematic = true;
  rb.addForce({1000, 0, 0});  // a kinematic body takes no force
  step();
  rb.isKinematic = false;
  step();
  // The force must not be stored until the body is dynamic again, and the earlier speed of 1 must
  // not come back either.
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
  // A spring of 400 stretches by about 0.025 for each unit of mass under gravity.
  EXPECT_NEAR(cage.placement().position().y, 8.f, 0.2f);  // sags a little under its weight
  EXPECT_NEAR(cage.placement().position().x, 0.f, 1e-4f);

  spring.setConnectedBody(nullptr);  // the release: the cage leaves its holder and falls
  // The cage is also a child of its holder, so clearing the joint alone would leave it attached in
  // the scene.
  cage.setParent(nullptr);
  step(50);
  EXPECT_FALSE(spring.holding());
  EXPECT_EQ(physics.stats().worldConstraints, 0);
  // One second of free fall is about 5, from near 8 down to about 3.
  EXPECT_LT(cage.placement().position().y, 4.f);
}

}  // namespace
}  // namespace physics_test
