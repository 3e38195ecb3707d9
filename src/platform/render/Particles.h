// Short bursts of camera-facing particles: spawned at a point, flung outwards, pulled down, fading out.
#pragma once
#include <cstdint>
#include <vector>

#include "platform/core/Math.h"

namespace eng {

class FontAtlas;

struct BurstSettings {
  Vec3 position{0.f};
  Color color{1.f};
  int count = 24;
  float speed = 4.f;      // metres per second, each particle a random share of it
  float lifetime = 0.8f;  // seconds
  float size = 0.25f;     // metres across at birth; shrinks to nothing
  float gravity = 9.8f;
  uint64_t seed = 1;
  float age = 0.f;  // seconds the burst has already flown (asked for before the frame that draws it)
};

struct SpriteVertex {
  Vec3 position;
  float u, v;
  uint32_t rgba;
  float edge = 0.5f, soft = 0.f;  // as UiVertex's
};

class ParticleSystem {
 public:
  static constexpr size_t kMaxParticles = 4096;

  void burst(const BurstSettings& settings);
  void update(float dt);
  void clear() { particles_.clear(); }
  size_t alive() const { return particles_.size(); }
  // Appends two triangles per particle facing the camera.
  void build(const Vec3& cameraRight, const Vec3& cameraUp, const FontAtlas& atlas, std::vector<SpriteVertex>& out) const;

 private:
  struct Particle {
    Vec3 position, velocity;
    Color color;
    float age, life, size, gravity;
  };
  std::vector<Particle> particles_;
};

}  // namespace eng
