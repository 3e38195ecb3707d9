// Joining and leaving the world: objects switched off and on, a cleared scene, the memory of a second round.
#include "PhysicsFixture.h"
#include "platform/core/RecyclingHeap.h"

namespace physics_test {
namespace {

using BodyTest = PhysicsFixture;

TEST_F(BodyTest, DeactivatedObjectsLeaveTheWorldAndComeBack) {
  SceneObject& o = object("Ball", {0, 10, 0});
  // The collider is on a child, so switching the parent off has to take the child's shape out
  // along with the body.
  SceneObject& part = object("Part", {0, 10, 0}, &o);
  sphere(part, 0.5f);
  body(o);
  step(10);
  float y = o.placement().position().y;
  o.setActive(false);
  // Checked without a step in between: the body leaves during setActive itself.
  EXPECT_EQ(physics.stats().bodies, 0u);
  EXPECT_EQ(physics.stats().worldObjects, 0);
  step(10);
  EXPECT_FLOAT_EQ(o.placement().position().y, y);
  o.setActive(true);
  step(10);
  // Ten steps from rest already fall about 0.22, so the check holds whether or not the old speed
  // survives the break.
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
  // Makes sure the joint was in the world, otherwise the zero after the clear would prove nothing.
  ASSERT_EQ(physics.stats().worldConstraints, 1);
  engine.loadScene();  // no scene file here: the old scene still goes
  PhysicsWorld::Stats s = physics.stats();
  // None of these counts can be negative, so a zero sum means each one is zero.
  EXPECT_EQ(s.bodies + s.colliders + s.joints, 0u);
  EXPECT_EQ(s.worldObjects, 0);
  EXPECT_EQ(s.worldConstraints, 0);
  EXPECT_FALSE(physics.raycast({0, 10, 0}, {0, -1, 0}, 20.f));
  // The emptied world must still take new bodies and move them.
  SceneObject& ball = object("Ball", {0, 5, 0});
  sphere(ball, 0.5f);
  body(ball);
  step(10);
  EXPECT_LT(ball.placement().position().y, 5.f);
}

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
  // One full cycle: join, tumble for 60 steps, leave. The extra step lets the world run once with
  // the whole pile out.
  auto round = [&] {
    for (auto* o : pile) o->setActive(true);
    step(60);
    for (auto* o : pile) o->setActive(false);
    step();
  };
  // The first round may take as much memory as it needs; only the second is measured.
  round();
  const heap::Stats before = heap::stats();  // Bullet's memory comes from the recycling heap
  // Lifts the shards back to their starting heights while they are inactive, so that the second
  // round is a real fall with contacts again.
  for (int i = 0; i < 12; ++i) pile[size_t(i)]->placement().setPosition({0.3f * float(i % 3), 0.5f + 0.4f * float(i), 0.f});
  round();
  EXPECT_EQ(heap::stats().heapBlocks, before.heapBlocks);
  EXPECT_EQ(engine.physics().stats().bodies, 0u);
}

}  // namespace
}  // namespace physics_test
