#include "PhysicsFixture.h"

namespace physics_test {
namespace {

using EventTest = PhysicsFixture;

TEST_F(EventTest, ContactBeginsOncePerTouch) {
  SceneObject& g = ground();
  probe(g, "ground");
  SceneObject& crate = object("Crate", {0, 2, 0});
  box(crate, {1, 1, 1});
  body(crate);
  probe(crate, "crate");
  step(100);  // lands and rests
  const std::vector<std::string> once{"ground contact Crate(Untagged)", "crate contact Ground(Untagged)"};
  EXPECT_EQ(journal, once);
  crate.placement().setPosition({0, 2, 0});  // lifted off: the next landing is a new touch
  step(100);
  ASSERT_EQ(journal.size(), 4u);
  EXPECT_EQ(std::vector<std::string>(journal.begin() + 2, journal.end()), once);
}

TEST_F(EventTest, TriggerEntersOncePerPassWithoutTunnelling) {
  enum class Drive { Placement, KinematicPlacement, Velocity };
  struct Row {
    const char* name;
    Drive drive;
    float speed;
    const char* tag;
  };
  const Row rows[] = {
      {"dynamic body moved by its placement, 5 m/s", Drive::Placement, 5.f, "Player"},
      {"kinematic body, 10 m/s", Drive::KinematicPlacement, 10.f, "Player"},
      {"dynamic body with a velocity, 10 m/s", Drive::Velocity, 10.f, "Untagged"},
      {"kinematic body, 40 m/s", Drive::KinematicPlacement, 40.f, "Player"},
      {"dynamic body with a velocity, 40 m/s", Drive::Velocity, 40.f, "Player"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    journal.clear();
    SceneObject& gate = object("Gate", {0, 0, 0});
    box(gate, {4, 4, 0.02f}, true);  // a thin sheet across the path
    probe(gate, "gate");
    SceneObject& runner = object("Runner", {0, 0, -3});
    runner.setTag(row.tag);  // the world reports any body; tags are the hooks' business
    sphere(runner, 0.1f);
    RigidBody& rb = body(runner, false, row.drive == Drive::KinematicPlacement);
    probe(runner, "runner");
    auto drive = [&](float dir) {
      if (row.drive == Drive::Velocity) rb.setVelocity({0, 0, dir * row.speed});
      for (int i = 0; i * row.speed * Time::kFixedStep < 6.f; ++i) {
        if (row.drive != Drive::Velocity) runner.placement().translate({0, 0, dir * row.speed * Time::kFixedStep}, Space::World);
        step();
      }
    };
    drive(1.f);  // through the gate and well past it
    const std::vector<std::string> pass{"gate enter Runner(" + std::string(row.tag) + ")", "runner enter Gate(Untagged)"};
    EXPECT_EQ(journal, pass);
    drive(-1.f);  // and back: a second entry
    EXPECT_EQ(journal, (std::vector<std::string>{pass[0], pass[1], pass[0], pass[1]}));
    scene.destroy(gate);
    scene.destroy(runner);
    step();
  }
}

// A fast part steps over a thin gate in one step: the sweep along its step still finds the gate, wherever
// the part sits on its body, however the body turns, and whatever holds the gate or last moved it.
TEST_F(EventTest, SweepsFindThinTriggersFromEveryKindOfMover) {
  struct Row {
    const char* name;
    Vec3 gateCentre, gateSize;
    Vec3 partOffset;  // of the runner's one part, from the body's object
    float spin;       // the runner's turn about its path, radians per second
    bool gateOnBody;  // the gate is a kinematic body's trigger
    bool gateMovedIn;  // the gate stood far off until just before the run
  };
  const Row rows[] = {
      {"a part off the body's origin", {1.5f, 0, 0}, {1, 1, 0.02f}, {1.5f, 0, 0}, 0.f, false, false},
      {"a turning body's part", {0, 0, 0}, {8, 8, 0.02f}, {1.5f, 0, 0}, 20.f, false, false},
      {"a gate held by a kinematic body", {0, 0, 0}, {4, 4, 0.02f}, {0, 0, 0}, 0.f, true, false},
      {"a gate moved into the path", {0, 0, 0}, {4, 4, 0.02f}, {0, 0, 0}, 0.f, false, true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    journal.clear();
    SceneObject& gate = object("Gate", row.gateMovedIn ? Vec3(0, 0, 60) : row.gateCentre);
    box(gate, row.gateSize, true);
    if (row.gateOnBody) body(gate, false, true);
    probe(gate, "gate");
    SceneObject& runner = object("Runner", {0, 0, -3});
    SceneObject& part = object("Part", runner.placement().position() + row.partOffset, &runner);
    sphere(part, 0.1f);
    RigidBody& rb = body(runner, false);
    step();
    if (row.gateMovedIn) gate.placement().setPosition(row.gateCentre);
    rb.setVelocity({0, 0, 40});  // 0.8 m a step, forty times the gate's thickness
    rb.setAngularVelocity({0, 0, row.spin});
    step(15);
    EXPECT_EQ(journal, std::vector<std::string>{"gate enter Part(Untagged)"});
    scene.destroy(gate);
    scene.destroy(runner);
    step();
  }
}

TEST_F(EventTest, StaticCollidersNeverMeetStaticTriggers) {
  SceneObject& zone = object("Zone", {0, 0, 0});
  box(zone, {2, 2, 2}, true);
  probe(zone, "zone");
  SceneObject& wall = object("Wall", {0, 0, 0});
  box(wall, {1, 1, 1});
  SceneObject& kinematicInside = object("Door", {0, 0, 0});
  box(kinematicInside, {1, 1, 1});
  body(kinematicInside, false, true);
  step(3);
  EXPECT_EQ(journal, (std::vector<std::string>{"zone enter Door(Untagged)"}));
}

TEST_F(EventTest, EventsFollowCreationOrder) {
  // Created in the order C, A, B; all entered in the same step.
  SceneObject& runner = object("Runner", {0, 0, -2});
  sphere(runner, 0.5f);
  body(runner, false, true);
  probe(runner, "runner");
  for (const char* name : {"C", "A", "B"}) {
    SceneObject& t = object(name, {0, 0, 0});
    box(t, {1, 1, 1}, true);
    probe(t, name);
  }
  step();
  runner.placement().setPosition({0, 0, 0});
  step();
  const std::vector<std::string> expect{
      "C enter Runner(Untagged)", "runner enter C(Untagged)", "A enter Runner(Untagged)",
      "runner enter A(Untagged)", "B enter Runner(Untagged)", "runner enter B(Untagged)",
  };
  EXPECT_EQ(journal, expect);
}

TEST_F(EventTest, EventsOfObjectsGoneEarlierInTheDeliveryAreSkipped) {
  enum class Gone { Deactivated, Destroyed };
  struct Row {
    const char* name;
    Gone how;
    bool runnerGoes;  // the first hook takes out the runner instead of the second volume
  };
  const Row rows[] = {
      {"second volume deactivated", Gone::Deactivated, false},
      {"second volume destroyed", Gone::Destroyed, false},
      {"runner destroyed", Gone::Destroyed, true},
      {"runner deactivated", Gone::Deactivated, true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    journal.clear();
    SceneObject& runner = object("Runner", {0, 0, -3});
    sphere(runner, 0.5f);
    body(runner, false, true);
    probe(runner, "runner");
    SceneObject& first = object("First", {0, 0, 0});
    box(first, {1, 1, 1}, true);
    SceneObject& second = object("Second", {0, 0, 0});
    box(second, {1, 1, 1}, true);
    probe(second, "second");
    const std::vector<Ref<SceneObject>> all{&runner, &first, &second};
    SceneObject& victim = row.runnerGoes ? runner : second;
    probe(first, "first").onEvent = [&](SceneObject&) {
      if (row.how == Gone::Destroyed) scene.destroy(victim);
      else victim.setActive(false);
    };
    probe(first, "later");  // on the same object, after the hook that took the victim out
    step();
    runner.placement().setPosition({0, 0, 0});
    step();
    std::vector<std::string> expect{"first enter Runner(Untagged)"};
    if (!row.runnerGoes) expect.insert(expect.end(), {"later enter Runner(Untagged)", "runner enter First(Untagged)"});
    EXPECT_EQ(journal, expect);
    if (row.how == Gone::Deactivated && !row.runnerGoes) {
      // Back in the world on activation: the runner is inside it, which is a new entry.
      journal.clear();
      second.setActive(true);
      step(2);
      EXPECT_EQ(journal, (std::vector<std::string>{"second enter Runner(Untagged)", "runner enter Second(Untagged)"}));
    }
    for (auto& o : all) scene.destroy(o);
    step();
  }
}

TEST_F(EventTest, AFaultInAHookIsLoggedAndTheRestAreDelivered) {
  SceneObject& runner = object("Runner", {0, 0, -3});
  sphere(runner, 0.5f);
  body(runner, false, true);
  probe(runner, "runner");
  SceneObject& gate = object("Gate", {0, 0, 0});
  box(gate, {1, 1, 1}, true);
  probe(gate, "faulty").onEvent = [](SceneObject&) {
    Ref<SceneObject> missing;
    missing->setActive(false);
  };
  probe(gate, "gate");
  step();
  runner.placement().setPosition({0, 0, 0});
  step();
  EXPECT_EQ(journal, (std::vector<std::string>{"faulty enter Runner(Untagged)", "gate enter Runner(Untagged)", "runner enter Gate(Untagged)"}));
  EXPECT_EQ(engine.log().count(LogLevel::Error), 1u);
  EXPECT_TRUE(engine.log().contains("PhysicsProbe on 'Gate', onTriggerEnter: missing reference", LogLevel::Error));
}

TEST_F(EventTest, ABodysOwnTriggerIgnoresItsBody) {
  SceneObject& player = object("Player", {0, 3, 0});
  box(player, {1, 1, 1});
  SceneObject& sensor = object("Sensor", {0, 3, 0}, &player);
  box(sensor, {3, 3, 3}, true);
  probe(sensor, "sensor");
  body(player);
  SceneObject& g = ground();
  step(60);
  // Its own box is inside the sensor all along; only the ground, met on the way down, is reported.
  EXPECT_EQ(journal, (std::vector<std::string>{"sensor enter Ground(Untagged)"}));
  EXPECT_NEAR(player.placement().position().y, 0.5f, 0.05f);
  EXPECT_NEAR(sensor.placement().position().y, 0.5f, 0.05f);  // the trigger rides on the body
  (void)g;
}

}  // namespace
}  // namespace physics_test

namespace physics_test {
namespace {

// A device module made on first use from inside a trigger hook, while the engine walks its modules.
template <int N>
struct CountingModule : EngineModule {
  explicit CountingModule(Engine&) {}
  int steps = 0;
  void fixedStep(float) override { ++steps; }
};
using Bystander = CountingModule<0>;  // walked after the physics world
using LateModule = CountingModule<1>;

TEST_F(EventTest, AHookMayMakeAModuleOnFirstUse) {
  SceneObject& runner = object("Runner", {0, 0, -3});
  sphere(runner, 0.5f);
  body(runner, false, true);
  SceneObject& gate = object("Gate", {0, 0, 0});
  box(gate, {1, 1, 1}, true);
  probe(gate, "gate").onEvent = [&](SceneObject&) { engine.module<LateModule>(); };
  Bystander& bystander = engine.module<Bystander>();
  step();
  runner.placement().setPosition({0, 0, 0});
  step(3);
  EXPECT_EQ(bystander.steps, 4);  // walked once a step, the growing list notwithstanding
  ASSERT_NE(engine.findModule<LateModule>(), nullptr);
  EXPECT_EQ(engine.findModule<LateModule>()->steps, 3);  // joins the walk it was made in
  // Asked again, each engine gives its own module, the one it made first.
  EXPECT_EQ(&engine.module<LateModule>(), engine.findModule<LateModule>());
  Engine other;
  EXPECT_NE(&other.module<LateModule>(), engine.findModule<LateModule>());
  EXPECT_EQ(&other.module<LateModule>(), other.findModule<LateModule>());
}

}  // namespace
}  // namespace physics_test
