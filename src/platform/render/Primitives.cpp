#include "platform/render/Primitives.h"

#include <cmath>

namespace eng {

namespace {

constexpr float kPi = 3.14159265358979f;
constexpr int kSegments = 20;  // around
constexpr int kRings = 12;     // pole to pole

struct Face {
  Vec3 n, u, v;  // u x v = n
};
constexpr Face kFaces[6] = {
    {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}},  {{-1, 0, 0}, {0, 0, 1}, {0, 1, 0}},
    {{0, 1, 0}, {0, 0, 1}, {1, 0, 0}},  {{0, -1, 0}, {1, 0, 0}, {0, 0, 1}},
    {{0, 0, 1}, {1, 0, 0}, {0, 1, 0}},  {{0, 0, -1}, {0, 1, 0}, {1, 0, 0}},
};

void gridIndices(MeshData& m, uint16_t base, int cols, int rows, int stride) {
  for (int j = 0; j < rows; ++j)
    for (int i = 0; i < cols; ++i) {
      uint16_t a = uint16_t(base + j * stride + i), b = uint16_t(a + 1), c = uint16_t(a + 1 + stride), d = uint16_t(a + stride);
      m.indices.insert(m.indices.end(), {a, b, c, a, c, d});
    }
}

// One face as a grid over coordinate list `u`; `shape` maps a point of the flat face to position and normal.
template <class F>
void addFace(MeshData& m, const Face& f, float offset, const std::vector<float>& coords, F shape) {
  auto base = uint16_t(m.vertices.size());
  int n = int(coords.size());
  for (int j = 0; j < n; ++j)
    for (int i = 0; i < n; ++i) {
      Vec3 p = f.n * offset + f.u * coords[i] + f.v * coords[j];
      m.vertices.push_back(shape(p, f.n));
    }
  gridIndices(m, base, n - 1, n - 1, n);
}

MeshData box(float roundness) {
  MeshData m;
  float r = clamp(roundness, 0.f, 0.5f);
  std::vector<float> coords;
  if (r < 1e-3f) {
    coords = {-0.5f, 0.5f};
  } else {
    // Even angular steps over each rounded edge: a face covers 0..45 degrees of every edge it touches.
    const int k = 2;
    float h = 0.5f - r;
    for (int s = k; s >= 0; --s) coords.push_back(-(h + r * std::tan(kPi / 4 * float(s) / k)));
    for (int s = 0; s <= k; ++s) coords.push_back(h + r * std::tan(kPi / 4 * float(s) / k));
  }
  float h = 0.5f - r;
  for (const Face& f : kFaces)
    addFace(m, f, 0.5f, coords, [&](Vec3 p, Vec3 n) {
      if (r < 1e-3f) return MeshVertex{p, n};
      Vec3 inner = glm::clamp(p, Vec3(-h), Vec3(h));
      Vec3 d = p - inner;
      float len = glm::length(d);
      Vec3 nn = len > 1e-6f ? d / len : n;
      return MeshVertex{inner + nn * r, nn};
    });
  return m;
}

MeshData plane() {
  MeshData m;
  addFace(m, kFaces[2], 0.f, {-0.5f, 0.5f}, [](Vec3 p, Vec3 n) { return MeshVertex{p, n}; });
  return m;
}

// Rings of a surface of revolution around Y: each ring has a polar angle (0 top, pi bottom) and a Y offset.
MeshData revolve(const std::vector<std::pair<float, float>>& rings, float radius) {
  MeshData m;
  for (auto [phi, dy] : rings)
    for (int j = 0; j <= kSegments; ++j) {
      float th = 2 * kPi * float(j) / kSegments;
      Vec3 n{std::sin(phi) * std::cos(th), std::cos(phi), std::sin(phi) * std::sin(th)};
      m.vertices.push_back({n * radius + Vec3(0, dy, 0), n});
    }
  gridIndices(m, 0, kSegments, int(rings.size()) - 1, kSegments + 1);
  return m;
}

MeshData sphere() {
  std::vector<std::pair<float, float>> rings;
  for (int i = 0; i <= kRings; ++i) rings.push_back({kPi * float(i) / kRings, 0.f});
  return revolve(rings, 0.5f);
}

MeshData capsule() {
  std::vector<std::pair<float, float>> rings;
  for (int i = 0; i <= kRings / 2; ++i) rings.push_back({kPi * float(i) / kRings, 0.5f});
  for (int i = kRings / 2; i <= kRings; ++i) rings.push_back({kPi * float(i) / kRings, -0.5f});
  return revolve(rings, 0.5f);
}

MeshData cylinder() {
  MeshData m = revolve({{kPi / 2, 1.f}, {kPi / 2, -1.f}}, 0.5f);
  for (float y : {1.f, -1.f}) {
    auto centre = uint16_t(m.vertices.size());
    Vec3 n{0, y, 0};
    m.vertices.push_back({{0, y, 0}, n});
    for (int j = 0; j <= kSegments; ++j) {
      float th = 2 * kPi * float(j) / kSegments;
      m.vertices.push_back({{0.5f * std::cos(th), y, 0.5f * std::sin(th)}, n});
    }
    for (int j = 0; j < kSegments; ++j) {
      auto a = uint16_t(centre + 1 + j), b = uint16_t(centre + 2 + j);
      if (y > 0) m.indices.insert(m.indices.end(), {centre, b, a});
      else m.indices.insert(m.indices.end(), {centre, a, b});
    }
  }
  return m;
}

// A flat-shaded solid of revolution: rings from top to bottom as (y, radius), `sides` facets around, a cap
// on a top or bottom ring that has a radius. Every facet has its own vertices so it catches light as a face.
MeshData faceted(const std::vector<std::pair<float, float>>& rings, int sides, float turn = 0.f) {
  MeshData m;
  auto at = [&](size_t ring, int side) {
    float th = turn + 2 * kPi * float(side) / float(sides);
    return Vec3(rings[ring].second * std::cos(th), rings[ring].first, rings[ring].second * std::sin(th));
  };
  auto tri = [&](Vec3 a, Vec3 b, Vec3 c) {
    Vec3 n = glm::cross(b - a, c - a);
    float len = glm::length(n);
    if (len < 1e-8f) return;
    n /= len;
    auto base = uint16_t(m.vertices.size());
    m.vertices.insert(m.vertices.end(), {MeshVertex{a, n}, MeshVertex{b, n}, MeshVertex{c, n}});
    m.indices.insert(m.indices.end(), {base, uint16_t(base + 1), uint16_t(base + 2)});
  };
  for (size_t r = 0; r + 1 < rings.size(); ++r)
    for (int i = 0; i < sides; ++i) {
      Vec3 a = at(r, i), b = at(r, i + 1), c = at(r + 1, i + 1), d = at(r + 1, i);
      tri(a, b, c);  // counter-clockwise seen from outside, as the other shapes
      tri(a, c, d);
    }
  if (rings.front().second > 0.f) {
    Vec3 centre(0, rings.front().first, 0);
    for (int i = 0; i < sides; ++i) tri(centre, at(0, i + 1), at(0, i));
  }
  if (rings.back().second > 0.f) {
    Vec3 centre(0, rings.back().first, 0);
    size_t last = rings.size() - 1;
    for (int i = 0; i < sides; ++i) tri(centre, at(last, i), at(last, i + 1));
  }
  return m;
}

}  // namespace

MeshData buildShape(Shape shape, float roundness) {
  switch (shape) {
    case Shape::Box: return box(0.f);
    case Shape::RoundedBox: return box(roundness);
    case Shape::Sphere: return sphere();
    case Shape::Capsule: return capsule();
    case Shape::Cylinder: return cylinder();
    case Shape::Plane: return plane();
    case Shape::Gem: return faceted({{0.3f, 0.3f}, {0.12f, 0.5f}, {-0.5f, 0.f}}, 8);
    case Shape::Cone: return faceted({{1.f, 0.f}, {-1.f, 0.5f}}, 16);
    case Shape::Pyramid: return faceted({{0.5f, 0.f}, {-0.5f, 0.70710678f}}, 4, kPi / 4);
  }
  return box(0.f);
}

}  // namespace eng
