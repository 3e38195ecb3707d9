// Rays and sphere overlaps: what they hit, in which order, through which filter.
#include <cmath>
#include <limits>

#include "PhysicsFixture.h"

namespace physics_test {
namespace {

using BodyTest = PhysicsFixture;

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

// A query that cannot mean anything finds nothing, and a collider on a layer no mask can name is never
// found; a direction's length does not change what a ray finds or how far it is.
TEST_F(BodyTest, QueriesWithoutMeaningFindNothing) {
  SceneObject& wall = object("Wall", {0, 0, 5});
  box(wall, {4, 4, 1});
  SceneObject& odd = object("Odd", {0, 0, -5});
  box(odd, {4, 4, 1}).layer = 40;
  const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
  struct Row {
    const char* name;
    Vec3 direction;
    float maxDistance;
    float expect;  // the distance to the hit; below 0 for none
  };
  const Row rays[] = {
      {"unit direction", {0, 0, 1}, 20.f, 4.5f},
      {"long direction", {0, 0, 7}, 20.f, 4.5f},
      {"short of the wall", {0, 0, 1}, 4.f, -1.f},
      {"zero direction", {0, 0, 0}, 20.f, -1.f},
      {"direction not a number", {0, nan, 1}, 20.f, -1.f},
      {"endless direction", {0, 0, inf}, 20.f, -1.f},
      {"no distance", {0, 0, 1}, 0.f, -1.f},
      {"negative distance", {0, 0, 1}, -20.f, -1.f},
      {"distance not a number", {0, 0, 1}, nan, -1.f},
      {"endless distance", {0, 0, 1}, inf, -1.f},
      {"towards a collider on layer 40", {0, 0, -1}, 20.f, -1.f},
  };
  for (const Row& row : rays) {
    SCOPED_TRACE(row.name);
    auto hit = physics.raycast({0, 0, 0}, row.direction, row.maxDistance);
    if (row.expect < 0) {
      EXPECT_FALSE(hit);
      continue;
    }
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit->object.get(), &wall);
    EXPECT_NEAR(hit->distance, row.expect, 1e-3f);
    EXPECT_NEAR(hit->point.z, row.expect, 1e-3f);
  }
  for (float radius : {0.f, -1.f, nan, inf}) {
    SCOPED_TRACE(radius);
    EXPECT_TRUE(physics.overlapSphere({0, 0, 5}, radius).empty());
  }
  EXPECT_EQ(physics.overlapSphere({0, 0, 5}, 1.f).size(), 1u);
  EXPECT_TRUE(physics.overlapSphere({0, 0, -5}, 1.f).empty());  // layer 40
}

}  // namespace
}  // namespace physics_test
