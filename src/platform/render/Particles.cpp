#include "platform/render/Particles.h"

#include <cmath>

#include "platform/core/Rng.h"
#include "platform/render/FontAtlas.h"
#include "platform/render/UiBatch.h"

namespace eng {

void ParticleSystem::burst(const BurstSettings& s) {
  if (!(s.age >= 0.f) || s.age >= s.lifetime) return;  // over before it is seen (NaN too)
  const size_t first = particles_.size();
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
    particles_.push_back({s.position, d * (s.speed * rng.range(0.4f, 1.f)), s.color, 0.f, life, s.size, s.gravity});
  }
  if (s.age <= 0.f) return;
  // Where each would be by now, along its own fall.
  for (size_t i = first; i < particles_.size();) {
    Particle& p = particles_[i];
    if (s.age >= p.life) {
      p = particles_.back();
      particles_.pop_back();
      continue;
    }
    p.age = s.age;
    p.position += p.velocity * s.age - Vec3(0.f, 0.5f * p.gravity * s.age * s.age, 0.f);
    p.velocity.y -= p.gravity * s.age;
    ++i;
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
