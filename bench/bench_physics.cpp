// One physics step with 200 dynamic bodies and 50 trigger volumes: resting on the ground, and crossing
// the volumes fast enough to be swept. Reports time per step and per body.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "platform/core/Rng.h"
#include "platform/engine/Engine.h"
#include "platform/engine/EngineRegistration.h"
#include "platform/physics/Collider.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/physics/RigidBody.h"
#include "platform/scene/Scene.h"
#include "platform/core/Time.h"

using namespace eng;

namespace {

constexpr int kBodies = 200;
constexpr int kTriggers = 50;

struct Course {
  Engine engine;
  // Borrowed pointers: the components belong to the engine's scene, so they are usable only while
  // engine lives.
  std::vector<RigidBody*> bodies;

  explicit Course(bool moving) {
    registerEngineTypes();
    Scene& scene = engine.scene();
    Rng rng(7);
    SceneObject& ground = scene.create("Ground");
    // A box 1 high centred at -0.5 puts the ground's top face at y = 0.
    ground.placement().setPosition({0, -0.5f, 0});
    ground.add<BoxCollider>().size = {60, 1, 60};
    for (int i = 0; i < kTriggers; ++i) {
      SceneObject& t = scene.create("Volume" + std::to_string(i));
      // Ten columns 3 apart (x from -13.5 to 13.5) in five rows 6 apart (z from -12 to 12); i / 10
      // is integer division and picks the row.
      t.placement().setPosition({(i % 10) * 3.f - 13.5f, 1.f, (i / 10) * 6.f - 12.f});
      auto& box = t.add<BoxCollider>();
      box.size = {2.5f, 2.f, 0.1f};  // thin gates across the bodies' path
      box.isTrigger = true;
    }
    for (int i = 0; i < kBodies; ++i) {
      SceneObject& o = scene.create("Body" + std::to_string(i));
      // Twenty columns by ten rows: i = 23 is column 3, row 1, at x = -9.75, z = -8.75. Moving
      // bodies start at y = 1, the gates' mid-height; the others drop from between 0.5 and 2.5.
      o.placement().setPosition({(i % 20) * 1.5f - 14.25f, moving ? 1.f : 0.5f + rng.range(0.f, 2.f), (i / 20) * 2.5f - 11.25f});
      if (i % 2) o.add<SphereCollider>().radius = 0.15f;
      else o.add<BoxCollider>().size = {0.3f, 0.3f, 0.3f};
      auto& rb = o.add<RigidBody>();
      // Without gravity the moving bodies keep their height and stay level with the gates.
      rb.useGravity = !moving;
      bodies.push_back(&rb);
    }
    PhysicsWorld& physics = engine.physics();
    for (int i = 0; i < 150; ++i) physics.fixedStep(Time::kFixedStep);  // settle
  }
};

void run(benchmark::State& state, bool moving) {
  Course course(moving);
  PhysicsWorld& physics = course.engine.physics();
  int steps = 0;
  for (auto _ : state) {
    // Velocity flips every 50 steps, about 10 m of travel at 0.2 m a step, so bodies shuttle back
    // and forth instead of leaving the gates behind. Step 0 also passes the test, which sets them
    // going.
    if (moving && steps % 50 == 0) {
      float v = (steps / 50) % 2 ? -10.f : 10.f;  // 0.2 m a step against 0.15 m bodies: swept
      for (auto* rb : course.bodies) rb->setVelocity({0, 0, v});
    }
    physics.fixedStep(Time::kFixedStep);
    ++steps;
  }
  // Inverting the rate turns bodies per second into seconds per body: 1000 steps are 200,000 body
  // steps, and if they take 0.2 s the counter shows 1 microsecond.
  state.counters["per_body"] = benchmark::Counter(double(state.iterations()) * kBodies, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_PhysicsStepResting(benchmark::State& state) { run(state, false); }
void BM_PhysicsStepCrossingTriggers(benchmark::State& state) { run(state, true); }

}  // namespace

BENCHMARK(BM_PhysicsStepResting)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PhysicsStepCrossingTriggers)->Unit(benchmark::kMicrosecond);
BENCHMARK_MAIN();
