// Colliders into shapes: parts of a body, sizes, centres and scale, changed settings, bad values.
#include <functional>

#include "PhysicsFixture.h"

namespace physics_test {
namespace {

using BodyTest = PhysicsFixture;

// Builds colliders and bodies through the fixture, then checks from outside what the physics world
// made of them: where bodies come to rest, how far rays travel, which events the probes wrote,
// which warnings were logged. The tables pair a function that makes a collider with the numbers
// expected of it, and their loops run in one engine, so a row destroys its object before the next
// takes its place. Settings are written straight into the collider's fields, and the tests pin
// down when the world picks them up.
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
  // The sphere spans 0.3 to 0.7 in height, clear of the ground's top at 0 and of the right box,
  // which starts at x = 0.5, so only the left box can be found.
  auto touching = physics.overlapSphere({-1, 0.5f, 0}, 0.2f);
  ASSERT_EQ(touching.size(), 1u);
  EXPECT_EQ(&touching[0]->object(), &left);
  EXPECT_EQ(journal, (std::vector<std::string>{"left contact Ground(Untagged)", "right contact Ground(Untagged)"}));
  EXPECT_EQ(physics.stats().bodies, 1u);
  EXPECT_EQ(physics.stats().worldObjects, 2);  // the cart and the ground
}

TEST_F(BodyTest, ShapesTakeTheirSizesCentreAndScale) {
  struct Row {
    const char* name;
    std::function<Collider&(SceneObject&)> make;
    Vec3 scale;
    Vec3 halfExtent;  // measured by rays from +x, +y and +z towards the collider's centre
  };
  auto capsule = [](float r, float h, CapsuleAxis axis) {
    // Captures by copy, because the returned function is called after r, h and axis have gone out
    // of scope.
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
    // The centre offset is scaled with the object: (0, 1, 0) at scale 2 on an object at (3, 4, 5)
    // gives (3, 6, 5).
    Vec3 centre = o.placement().transformPoint(c.center);
    for (int axis = 0; axis < 3; ++axis) {
      Vec3 dir(0.f);
      dir[axis] = 1.f;
      // No step has run since the collider was added, so the query itself must already see it. A
      // half extent of 3 gives a distance of 7, and 10 - 7 gives the 3 back.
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
    // Casts to the concrete collider type unchecked, so a row's change must match what its make
    // adds.
    std::function<void(Collider&)> change;
    // Ten minus the height of the changed shape's top: a box 4 high reaches up to 2, so 8. Every
    // row's value differs from what the unchanged shape would give (9.5 for the cube and sphere, 9
    // for the capsule), so a change that is missed fails the row.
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
      // Lets the collider stand unchanged for some steps first, so that the change meets a settled
      // shape and not one just added.
      step(5);
      row.change(c);
      // Exactly one step: more would hide a change that arrives late.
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

TEST_F(BodyTest, BadSettingsWarnOnceAndUseSafeValues) {
  SceneObject& o = object("Odd", {0, 10, 0});
  auto& c = box(o, {NAN, 1, 1});
  RigidBody& rb = body(o, true, false, 0.f);
  step(50);
  // Fifty steps are one second, a fall of about 5 m from 10. Bullet treats a mass of 0 as static,
  // so falling at all shows that another mass was used.
  EXPECT_LT(o.placement().position().y, 6.f);
  EXPECT_TRUE(engine.log().contains("RigidBody on 'Odd': mass 0", LogLevel::Warning));
  EXPECT_TRUE(engine.log().contains("BoxCollider on 'Odd'", LogLevel::Warning));
  // One warning for the mass and one for the size, although the bad values stayed in place for all
  // 50 steps.
  EXPECT_EQ(engine.log().count(LogLevel::Warning), 2u);
  (void)c;
  (void)rb;
}

}  // namespace
}  // namespace physics_test
