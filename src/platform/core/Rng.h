// The engine's one random source: seeded, platform-independent (xoshiro128**).
#pragma once
#include <cstdint>

namespace eng {

class Rng {
 public:
  explicit Rng(uint64_t seed = 1) { reseed(seed); }
  void reseed(uint64_t seed);
  uint64_t seed() const { return seed_; }

  uint32_t next();
  // [lo, hi): never returns hi; returns lo when hi <= lo.
  int32_t range(int32_t lo, int32_t hi);
  // [lo, hi]: both ends can be returned; returns lo when hi <= lo.
  float range(float lo, float hi);
  float value01() { return range(0.f, 1.f); }

 private:
  uint64_t seed_ = 1;
  uint32_t s_[4]{};
};

}  // namespace eng
