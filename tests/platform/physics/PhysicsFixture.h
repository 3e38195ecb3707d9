// Shared scaffolding for the physics tests: an engine, builders for bodies and colliders, and a probe
// component that writes the events it hears to a journal.
#pragma once
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/engine/Engine.h"
#include "platform/engine/EngineRegistration.h"
#include "platform/physics/Collider.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/physics/RigidBody.h"
#include "platform/physics/SpringJoint.h"
#include "platform/scene/Scene.h"
#include "platform/scene/TypeRegistry.h"
#include "platform/core/Time.h"

namespace physics_test {

using namespace eng;

// Gives the physics tests an engine of their own, short builders for scene objects, and components
// that record events or move their object. A test builds its objects, calls step to run the
// engine, then compares the journal or queries the world. Probes on different objects write to the
// fixture's one journal, so its order is the order of delivery across objects.
struct Probe : Component {
  std::vector<std::string>* journal = nullptr;
  std::string label;
  std::function<void(SceneObject&)> onEvent;  // runs after the entry is written
  static void describe(TypeBuilder<Probe>&) {}
  void note(const char* kind, SceneObject& other) {
    // An entry reads like "left contact Ground(Untagged)". It is complete before onEvent runs, so
    // a hook may destroy or deactivate the other object.
    if (journal) journal->push_back(label + " " + kind + " " + other.name() + "(" + other.tag() + ")");
    if (onEvent) onEvent(other);
  }
  void onContact(SceneObject& other) override { note("contact", other); }
  void onTriggerEnter(SceneObject& other) override { note("enter", other); }
};

// Moves its object by a fixed velocity in every physics step, as the game's movers do.
struct Mover : Component {
  Vec3 velocity{0.f};
  static void describe(TypeBuilder<Mover>&) {}
  void onPhysicsStep(float dt) override { placement().translate(velocity * dt, Space::World); }
};

struct PhysicsFixture : ::testing::Test {
  PhysicsFixture() {
    registerEngineTypes();
    TypeRegistry::global().add<Probe>("PhysicsProbe");
    TypeRegistry::global().add<Mover>("PhysicsMover");
    engine.log().setCapture(true);
  }

  void step(int n = 1) {
    // Each frame is given exactly one fixed step of time, so n frames make n physics steps.
    for (int i = 0; i < n; ++i) engine.runFrame(Time::kFixedStep);
  }

  SceneObject& object(const std::string& name, Vec3 pos, SceneObject* parent = nullptr) {
    SceneObject& o = scene.create(name, parent);
    // The position is in world space even under a parent: a child at (-1, 3, 0) of a cart at (0,
    // 3, 0) sits beside it, not 3 m above.
    o.placement().setPosition(pos);
    return o;
  }
  BoxCollider& box(SceneObject& o, Vec3 size, bool trigger = false) {
    auto& c = o.add<BoxCollider>();
    c.size = size;
    c.isTrigger = trigger;
    return c;
  }
  SphereCollider& sphere(SceneObject& o, float radius, bool trigger = false) {
    auto& c = o.add<SphereCollider>();
    c.radius = radius;
    c.isTrigger = trigger;
    return c;
  }
  RigidBody& body(SceneObject& o, bool gravity = true, bool kinematic = false, float mass = 1.f) {
    auto& rb = o.add<RigidBody>();
    rb.useGravity = gravity;
    rb.isKinematic = kinematic;
    rb.mass = mass;
    return rb;
  }
  SceneObject& ground() {
    // The top face lies at height 0, so a unit box at rest has its centre at 0.5.
    SceneObject& g = object("Ground", {0, -0.5f, 0});
    box(g, {40, 1, 40});
    return g;
  }
  Probe& probe(SceneObject& o, std::string label) {
    auto& p = o.add<Probe>();
    p.journal = &journal;
    p.label = std::move(label);
    return p;
  }

  Engine engine;
  // Both references are taken from engine, which must stay declared before them.
  Scene& scene = engine.scene();
  PhysicsWorld& physics = engine.physics();
  std::vector<std::string> journal;
};

}  // namespace physics_test
