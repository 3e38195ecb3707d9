// Unit meshes for the shapes scenes are built from. Scale on the object sets the real size.
#pragma once
#include <cstdint>
#include <vector>

#include "platform/core/Math.h"

namespace eng {

// Box and rounded box: 1 x 1 x 1. Sphere: diameter 1. Capsule and cylinder: diameter 1, height 2 along Y.
// Plane: 1 x 1 on XZ, facing +Y. Gem: a faceted, flat-shaded cut stone 1 across and 1 tall. Cone: diameter 1,
// height 2 along Y, point up. Pyramid: a 1 x 1 square base, 1 tall, point up (a roof). All centred on the origin.
enum class Shape : uint8_t { Box, RoundedBox, Sphere, Capsule, Cylinder, Plane, Gem, Cone, Pyramid };
inline constexpr int kShapeCount = 9;

struct MeshVertex {
  Vec3 position;
  Vec3 normal;
};

struct MeshData {
  std::vector<MeshVertex> vertices;
  std::vector<uint16_t> indices;  // triangles, counter-clockwise seen from outside
};

// `roundness` is the edge radius of a rounded box (0..0.5); other shapes ignore it.
MeshData buildShape(Shape shape, float roundness = 0.1f);

}  // namespace eng
