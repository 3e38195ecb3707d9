#include "platform/render/Particles.h"

#include <algorithm>
#include <cmath>

#include <glm/gtc/quaternion.hpp>

#include "platform/core/Rng.h"
#include "platform/render/FontAtlas.h"
#include "platform/render/UiBatch.h"

namespace eng {

void ParticleSystem::burst(const BurstSettings& s) {
  Rng rng(s.seed);
  for (int i = 0; i < s.count && particles_.size() < kMaxParticles; ++i) {
    // A direction spread over the sphere, biased upwards so bursts read as bursts on the ground.
    const float dx = rng.range(-1.f, 1.f);  // one draw a statement, in a fixed order
    const float dy = rng.range(0.f, 1.f);
    const float dz = rng.range(-1.f, 1.f);
    Vec3 d{dx, dy, dz};
    d = normalizeOrZero(d);
    if (d == kVecZero) d = kVecUp;
    float life = std::max(0.05f, s.lifetime * rng.range(0.6f, 1.f));
    Vec3 v = d * (s.speed * rng.range(0.4f, 1.f));
    // A burst asked for a while before it is drawn (a frame that took long, a screenshot after a fast run)
    // starts where its particles are by now; those already gone are not made.
    const float age = std::max(0.f, s.age);
    if (!s.confetti) {
      if (age >= life) continue;
      Vec3 at = s.position + v * age;
      at.y -= 0.5f * s.gravity * age * age;
      v.y -= s.gravity * age;
      particles_.push_back({at, v, s.color, age, life, s.size, s.gravity});
      continue;
    }
    // A strip: its own tumbling axis and rate, and a flutter of its own (drawn after the shared draws, so
    // plain bursts draw what they always drew).
    const float ax = rng.range(-1.f, 1.f);
    const float ay = rng.range(-1.f, 1.f);
    const float az = rng.range(-1.f, 1.f);
    Particle p{s.position, v, s.color, 0.f, life, s.size, s.gravity, true};
    p.axis = normalizeOrZero(Vec3(ax, ay, az));
    if (p.axis == kVecZero) p.axis = kVecRight;
    p.spin = rng.range(6.f, 14.f) * (rng.range(0.f, 1.f) < 0.5f ? -1.f : 1.f);
    p.turn = rng.range(0.f, 6.2832f);
    p.flutter = rng.range(2.f, 4.f);
    p.sway = rng.range(0.6f, 1.4f);
    if (age >= life) continue;
    // A late burst is flown on in short steps to where it is by now: the air's drag has no closed form here.
    for (float t = 0.f; t < age;) {
      const float dt = std::min(1.f / 60.f, age - t);
      step(p, dt);
      t += dt;
    }
    particles_.push_back(p);
  }
}

void ParticleSystem::step(Particle& p, float dt) {
  p.age += dt;
  p.velocity.y -= p.gravity * dt;
  if (p.confetti) {
    p.velocity *= std::exp(-kAirDrag * dt);
    // The side-to-side swing of paper in the air, across the view and along it.
    const float w = p.flutter * p.age + p.turn;
    p.position += Vec3(std::cos(w), 0.f, std::sin(0.7f * w)) * (p.sway * dt);
  }
  p.position += p.velocity * dt;
}

void ParticleSystem::stripCorners(const Particle& p, Vec3 out[4]) {
  // A strip twice as long as it is wide, turned about its own axis as it tumbles.
  const Quat q = glm::angleAxis(p.turn + p.spin * p.age, p.axis);
  const Vec3 along = q * Vec3(p.size * 0.5f, 0.f, 0.f), across = q * Vec3(0.f, 0.f, p.size * 0.25f);
  out[0] = p.position - along - across;
  out[1] = p.position + along - across;
  out[2] = p.position + along + across;
  out[3] = p.position - along + across;
}

void ParticleSystem::update(float dt) {
  if (dt <= 0.f) return;
  for (size_t i = 0; i < particles_.size();) {
    Particle& p = particles_[i];
    if (p.age + dt >= p.life) {
      p = particles_.back();  // order does not matter: they blend the same
      particles_.pop_back();
      continue;
    }
    step(p, dt);
    ++i;
  }
}

void ParticleSystem::build(const Vec3& right, const Vec3& up, const FontAtlas& atlas, std::vector<SpriteVertex>& out) const {
  Vec4 d = atlas.discUv();
  const Vec2 white = atlas.whiteUv();
  const Vec3 toEye = -normalizeOrZero(glm::cross(right, up));
  for (const Particle& p : particles_) {
    float t = clamp01(p.age / p.life);
    if (p.confetti) {
      // Full size all its life, fading only at the end; a face turned to the eye is lit, one edge-on is dark,
      // so the tumble glints.
      Vec3 c4[4];
      stripCorners(p, c4);
      const Vec3 n = normalizeOrZero(glm::cross(c4[1] - c4[0], c4[3] - c4[0]));
      const float lit = 0.55f + 0.45f * std::abs(glm::dot(n, toEye));
      Color c(Vec3(p.color) * lit, p.color.a * clamp01((1.f - t) * 5.f));
      uint32_t rgba = packColor(c);
      SpriteVertex a{c4[0], white.x, white.y, rgba}, b{c4[1], white.x, white.y, rgba};
      SpriteVertex cc{c4[2], white.x, white.y, rgba}, e{c4[3], white.x, white.y, rgba};
      out.insert(out.end(), {a, b, cc, a, cc, e});
      continue;
    }
    float half = p.size * 0.5f * (1.f - t);
    Color c = p.color;
    c.a *= 1.f - t * t;
    uint32_t rgba = packColor(c);
    Vec3 r = right * half, u = up * half;
    SpriteVertex a{p.position - r - u, d.x, d.w, rgba}, b{p.position + r - u, d.z, d.w, rgba};
    SpriteVertex cc{p.position + r + u, d.z, d.y, rgba}, e{p.position - r + u, d.x, d.y, rgba};
    out.insert(out.end(), {a, b, cc, a, cc, e});
  }
}

}  // namespace eng
