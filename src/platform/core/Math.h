// Vector math on glm, with the game's conventions: degrees for Euler angles, clamped interpolation.
#pragma once
#include <cstdint>
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

namespace eng {

using Vec2 = glm::vec2;
using Vec3 = glm::vec3;
using Vec4 = glm::vec4;
using Quat = glm::quat;
using Mat4 = glm::mat4;
using Color = glm::vec4;

inline constexpr Vec3 kVecZero{0.f, 0.f, 0.f};
inline constexpr Vec3 kVecOne{1.f, 1.f, 1.f};
inline constexpr Vec3 kVecUp{0.f, 1.f, 0.f};
inline constexpr Vec3 kVecForward{0.f, 0.f, 1.f};
inline constexpr Vec3 kVecRight{1.f, 0.f, 0.f};
inline const Quat kQuatIdentity{1.f, 0.f, 0.f, 0.f};

// Defined for lo > hi too: below lo gives lo, else above hi gives hi, else v.
template <class T>
constexpr T clamp(T v, T lo, T hi) {
  if (v < lo) return lo;
  if (v > hi) return hi;
  return v;
}
inline float clamp01(float v) { return clamp(v, 0.f, 1.f); }

// Interpolation with the factor clamped to 0..1, so a long step cannot overshoot.
float lerp(float a, float b, float t);
Vec3 lerp(const Vec3& a, const Vec3& b, float t);
Quat slerp(const Quat& a, const Quat& b, float t);
float moveTowards(float current, float target, float maxDelta);
Vec3 moveTowards(const Vec3& current, const Vec3& target, float maxDelta);

// Euler angles in degrees, applied Z, then X, then Y (yaw last), as scene files give them.
Quat fromEulerDeg(const Vec3& deg);
Vec3 toEulerDeg(const Quat& q);

// Rotation whose forward (+Z) axis points along dir. A zero dir keeps `current` (never NaN).
Quat lookRotation(const Vec3& dir, const Vec3& up, const Quat& current);
Quat lookRotation(const Vec3& dir, const Quat& current);

float length(const Vec3& v);
float distance(const Vec3& a, const Vec3& b);
Vec3 normalizeOrZero(const Vec3& v);
float angleDeg(const Quat& a, const Quat& b);

// Integer arithmetic that content or stored values can push far: done in 64 bits, saturated.
int32_t saturate32(int64_t v);
int32_t addSat(int32_t a, int32_t b);
int32_t mulAddSat(int32_t a, int32_t mul, int32_t add);
// Float to int conversions that saturate (NaN gives 0), truncating toward zero.
int32_t truncSat(float v);
int64_t truncSat64(double v);
int32_t roundSat(float v);

}  // namespace eng
