/*
 * Provides the engine's vector, rotation and saturating number math on top of glm. Interpolation
 * factors pass through clamp01, and the Euler and look functions normalize their quaternions.
 * Integer sums are made in 64 bits and float conversions are range-checked before the cast, so
 * extremes stop at the limits instead of wrapping.
 */
#include "platform/core/Math.h"

#include <cmath>
#include <limits>

namespace eng {

float lerp(float a, float b, float t) { return a + (b - a) * clamp01(t); }
Vec3 lerp(const Vec3& a, const Vec3& b, float t) { return a + (b - a) * clamp01(t); }
Quat slerp(const Quat& a, const Quat& b, float t) { return glm::slerp(a, b, clamp01(t)); }

float moveTowards(float current, float target, float maxDelta) {
  if (std::fabs(target - current) <= maxDelta) return target;
  return current + (target > current ? maxDelta : -maxDelta);
}

Vec3 moveTowards(const Vec3& current, const Vec3& target, float maxDelta) {
  Vec3 d = target - current;
  float len = glm::length(d);
  if (len <= maxDelta || len == 0.f) return target;
  return current + d / len * maxDelta;
}

Quat fromEulerDeg(const Vec3& deg) {
  Vec3 r = glm::radians(deg);
  Quat qx = glm::angleAxis(r.x, kVecRight);
  Quat qy = glm::angleAxis(r.y, kVecUp);
  Quat qz = glm::angleAxis(r.z, kVecForward);
  return glm::normalize(qy * qx * qz);
}

Vec3 toEulerDeg(const Quat& qin) {
  Quat q = glm::normalize(qin);
  // Inverse of Y * X * Z.
  float sx = 2.f * (q.w * q.x - q.y * q.z);
  sx = clamp(sx, -1.f, 1.f);
  float x = std::asin(sx);
  float y, z;
  if (std::fabs(sx) < 0.9999f) {
    y = std::atan2(2.f * (q.x * q.z + q.w * q.y), 1.f - 2.f * (q.x * q.x + q.y * q.y));
    z = std::atan2(2.f * (q.x * q.y + q.w * q.z), 1.f - 2.f * (q.x * q.x + q.z * q.z));
  } else {
    // With x near 90 or -90 degrees, y and z turn about the same axis, so y takes the whole turn
    // and z is zero.
    y = std::atan2(-2.f * (q.x * q.z - q.w * q.y), 1.f - 2.f * (q.y * q.y + q.z * q.z));
    z = 0.f;
  }
  Vec3 deg = glm::degrees(Vec3{x, y, z});
  for (int i = 0; i < 3; ++i)
    if (deg[i] < 0.f) deg[i] += 360.f;
  return deg;
}

Quat lookRotation(const Vec3& dir, const Vec3& up, const Quat& current) {
  float len = glm::length(dir);
  // Written as a negation so that a NaN length also returns current.
  if (!(len > 1e-6f) || !std::isfinite(len)) return current;
  Vec3 f = dir / len;
  Vec3 u = up;
  // An up almost parallel to f would make the cross product vanish. Looking along +Y with up +Y
  // gives f.z = 0, so forward stands in.
  if (std::fabs(glm::dot(f, glm::normalize(u))) > 0.9999f) u = std::fabs(f.z) < 0.9f ? kVecForward : kVecRight;
  Vec3 r = glm::normalize(glm::cross(u, f));
  Vec3 u2 = glm::cross(f, r);
  glm::mat3 m(r, u2, f);
  return glm::normalize(glm::quat_cast(m));
}
Quat lookRotation(const Vec3& dir, const Quat& current) { return lookRotation(dir, kVecUp, current); }

float length(const Vec3& v) { return glm::length(v); }
float distance(const Vec3& a, const Vec3& b) { return glm::length(a - b); }
Vec3 normalizeOrZero(const Vec3& v) {
  float len = glm::length(v);
  return len > 1e-6f ? v / len : kVecZero;
}
float angleDeg(const Quat& a, const Quat& b) {
  // atan2 keeps precision near zero, where acos of a dot product does not.
  Quat d = glm::inverse(glm::normalize(a)) * glm::normalize(b);
  double v = std::sqrt(double(d.x) * d.x + double(d.y) * d.y + double(d.z) * d.z);
  // q and -q are the same rotation, so fabs keeps the result within 0 to 180. For a quarter turn
  // atan2 gives 45 degrees, doubled to 90.
  return float(2.0 * std::atan2(v, std::fabs(double(d.w))) * 180.0 / 3.14159265358979323846);
}

int32_t saturate32(int64_t v) {
  if (v > std::numeric_limits<int32_t>::max()) return std::numeric_limits<int32_t>::max();
  if (v < std::numeric_limits<int32_t>::min()) return std::numeric_limits<int32_t>::min();
  return static_cast<int32_t>(v);
}
int32_t addSat(int32_t a, int32_t b) { return saturate32(int64_t{a} + b); }
// The product is at most 2^62 in size, so adding a 32-bit value cannot overflow.
int32_t mulAddSat(int32_t a, int32_t mul, int32_t add) { return saturate32(int64_t{a} * mul + add); }

int32_t truncSat(float v) {
  if (std::isnan(v)) return 0;
  // The int32 maximum has no exact float; 2^31 does, and casting it would be undefined, hence >=.
  if (v >= 2147483648.f) return std::numeric_limits<int32_t>::max();
  if (v <= -2147483648.f) return std::numeric_limits<int32_t>::min();
  return static_cast<int32_t>(v);
}
int64_t truncSat64(double v) {
  if (std::isnan(v)) return 0;
  if (v >= 9223372036854775808.0) return std::numeric_limits<int64_t>::max();
  if (v <= -9223372036854775808.0) return std::numeric_limits<int64_t>::min();
  return static_cast<int64_t>(v);
}
// By default nearbyint sends halves to the even neighbour: 2.5 gives 2, 3.5 gives 4.
int32_t roundSat(float v) { return truncSat(std::nearbyint(v)); }

}  // namespace eng
