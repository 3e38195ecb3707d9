#include "platform/render/Particles.h"

#include <cmath>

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
    if (age >= life) continue;
    Vec3 at = s.position + v * age;
    at.y -= 0.5f * s.gravity * age * age;
    v.y -= s.gravity * age;
    particles_.push_back({at, v, s.color, age, life, s.size, s.gravity});
  }
}

void ParticleSystem::update(float dt) {
  if (dt <= 0.f) return;
  for (size_t i = 0; i < particles_.size();) {
    Particle& p = particles_[i];
    p.age += dt;
    if (p.age >= p.life) {
      p = particles_.back();  // order does not matter: they blend the same
      particles_.pop_back();
      continue;
    }
    p.velocity.y -= p.gravity * dt;
    p.position += p.velocity * dt;
    ++i;
  }
}

void ParticleSystem::build(const Vec3& right, const Vec3& up, const FontAtlas& atlas, std::vector<SpriteVertex>& out) const {
  Vec4 d = atlas.discUv();
  for (const Particle& p : particles_) {
    float t = clamp01(p.age / p.life);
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
