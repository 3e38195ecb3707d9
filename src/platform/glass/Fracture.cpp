#include "platform/glass/Fracture.h"

#include <algorithm>
#include <cmath>
#include <iterator>

#include "platform/core/Rng.h"

namespace eng {

namespace {
constexpr float kTau = 6.28318530718f;
constexpr float kMinGap = 0.06f;  // radians between cracks, so no splinter is a sliver

float wrapAngle(float a) {
  a = std::fmod(a, kTau);
  return a < 0.f ? a + kTau : a;
}

// Where the ray from p along dir leaves the rectangle |x| <= h.x, |y| <= h.y (p inside).
Vec2 rayToEdge(Vec2 p, Vec2 dir, Vec2 h) {
  float t = INFINITY;
  for (int i = 0; i < 2; ++i) {
    if (dir[i] > 1e-7f) t = std::min(t, (h[i] - p[i]) / dir[i]);
    else if (dir[i] < -1e-7f) t = std::min(t, (-h[i] - p[i]) / dir[i]);
  }
  return p + t * dir;
}
}  // namespace

float Shard::area() const {
  Vec2 u = b - a, v = c - a;
  return 0.5f * (u.x * v.y - u.y * v.x);
}

namespace {
constexpr int kMaxCracks = 32;
constexpr int kMaxRings = 6;
constexpr size_t kMaxAngles = 4 + kMaxCracks;
}  // namespace

size_t maxShards(const FractureParams& params) {
  const int cracks = clamp(params.cracks, 3, kMaxCracks);
  const int rings = clamp(params.rings, 1, kMaxRings);
  return size_t(4 + cracks) * size_t(2 * rings + 1);
}

std::vector<Shard> fracturePane(const FractureParams& params, Rng& rng) {
  std::vector<Shard> shards;
  fracturePane(params, rng, shards);
  return shards;
}

void fracturePane(const FractureParams& params, Rng& rng, std::vector<Shard>& shards) {
  const Vec2 h = glm::max(params.size, Vec2(1e-3f)) * 0.5f;
  const Vec2 o = glm::clamp(params.impact, -0.9f * h, 0.9f * h);
  const int cracks = clamp(params.cracks, 3, kMaxCracks);
  const int rings = clamp(params.rings, 1, kMaxRings);

  // Cracks towards the four corners make every sector end on a single edge, so the sectors tile the pane.
  // Fixed arrays: a shatter happens mid-play, and the counts are bounded by the clamps above.
  float corners[4];
  int k = 0;
  for (Vec2 c : {Vec2(h.x, h.y), Vec2(-h.x, h.y), Vec2(-h.x, -h.y), Vec2(h.x, -h.y)}) corners[k++] = wrapAngle(std::atan2(c.y - o.y, c.x - o.x));
  float angles[kMaxAngles];
  size_t n = 0;
  for (float c : corners) angles[n++] = c;
  const float base = rng.range(0.f, kTau);
  for (int i = 0; i < cracks; ++i) {
    const float a = wrapAngle(base + kTau * (float(i) + rng.range(-0.35f, 0.35f)) / float(cracks));
    const bool nearCorner = std::any_of(std::begin(corners), std::end(corners), [&](float c) {
      float d = std::fabs(a - c);
      return std::min(d, kTau - d) < kMinGap;
    });
    if (!nearCorner) angles[n++] = a;
  }
  std::sort(angles, angles + n);

  // Each crack carries its own ring crossings, drawn in order, ending on the edge: row i of `rays`.
  const size_t perRay = size_t(rings) + 1;
  Vec2 rays[kMaxAngles * (kMaxRings + 1)];
  for (size_t i = 0; i < n; ++i) {
    const Vec2 edge = rayToEdge(o, {std::cos(angles[i]), std::sin(angles[i])}, h);
    for (int j = 1; j <= rings; ++j) rays[i * perRay + size_t(j - 1)] = o + (float(j) + rng.range(-0.3f, 0.3f)) / float(rings + 1) * (edge - o);
    rays[i * perRay + size_t(rings)] = edge;
  }

  shards.clear();
  shards.reserve(n * size_t(2 * rings + 1));
  for (size_t i = 0; i < n; ++i) {
    const Vec2* a = rays + i * perRay;
    const Vec2* b = rays + ((i + 1) % n) * perRay;
    shards.push_back({o, a[0], b[0]});
    for (size_t j = 0; j + 1 < perRay; ++j) {
      shards.push_back({a[j], a[j + 1], b[j + 1]});
      shards.push_back({a[j], b[j + 1], b[j]});
    }
  }
}

}  // namespace eng
