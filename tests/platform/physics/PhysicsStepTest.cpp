// The step as a whole: the same inputs give the same bits, and fallen bodies leave the world without
// changing the play of the rest.
#include <algorithm>
#include <array>
#include <cstring>

#include "PhysicsFixture.h"
#include "platform/core/Rng.h"

namespace physics_test {
namespace {

using BodyTest = PhysicsFixture;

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
