// Short bursts of particles: spawned at a point, flung outwards, pulled down, fading out. Plain ones are
// camera-facing discs that shrink; confetti are paper strips that tumble about their own axes, are slowed by
// the air to a gentle fall and flutter from side to side as they come down.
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
  bool confetti = false;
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

  struct Particle {
    Vec3 position, velocity;
    Color color;
    float age, life, size, gravity;
    bool confetti = false;
    Vec3 axis{0.f, 1.f, 0.f};  // a strip's tumbling axis, its turn per second and its turn at birth
    float spin = 0.f, turn = 0.f;
    float flutter = 0.f, sway = 0.f;  // its side-to-side swing: per second, and metres per second across
  };
  const std::vector<Particle>& particles() const { return particles_; }
  // A strip's corners as drawn now (its long side along the first two, its short side along the last two).
  static void stripCorners(const Particle& p, Vec3 out[4]);

  static constexpr float kAirDrag = 2.6f;  // per second: a strip falls at about gravity / kAirDrag

 private:
  static void step(Particle& p, float dt);
  std::vector<Particle> particles_;
};

}  // namespace eng
