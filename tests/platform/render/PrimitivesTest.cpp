// The unit meshes: every triangle faces out, and its stored normals agree with its winding.
#include <gtest/gtest.h>

#include "platform/render/Primitives.h"

using namespace eng;

TEST(Primitives, EveryShapesTrianglesFaceOutwards) {
  for (int k = 0; k < kShapeCount; ++k) {
    auto shape = Shape(k);
    MeshData m = buildShape(shape);
    ASSERT_FALSE(m.indices.empty()) << k;
    ASSERT_EQ(m.indices.size() % 3, 0u) << k;
    int inward = 0, disagree = 0;
    for (size_t i = 0; i < m.indices.size(); i += 3) {
      const MeshVertex &a = m.vertices.at(m.indices[i]), &b = m.vertices.at(m.indices[i + 1]), &c = m.vertices.at(m.indices[i + 2]);
      Vec3 n = glm::cross(b.position - a.position, c.position - a.position);
      if (glm::length(n) < 1e-6f) continue;  // slivers at the poles
      Vec3 centre = (a.position + b.position + c.position) / 3.f;
      // All shapes are convex about their origin except the plane, which faces +Y.
      Vec3 out = shape == Shape::Plane ? Vec3(0, 1, 0) : centre;
      inward += glm::dot(n, out) <= 0.f;
      disagree += glm::dot(n, a.normal) <= 0.f;
    }
    EXPECT_EQ(inward, 0) << "shape " << k;
    EXPECT_EQ(disagree, 0) << "shape " << k;
  }
}
