/*
 * Turns a 64-bit seed into a repeatable stream of numbers. reseed spreads the seed over four state
 * words, next advances them, and both range functions draw from next, so the order of calls
 * decides later results. An empty range returns lo without drawing.
 */
#include "platform/core/Rng.h"

namespace eng {

namespace {
uint64_t splitmix(uint64_t& x) {
  uint64_t z = (x += 0x9E3779B97F4A7C15ull);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  return z ^ (z >> 31);
}
uint32_t rotl(uint32_t x, int k) { return (x << k) | (x >> (32 - k)); }
}  // namespace

void Rng::reseed(uint64_t seed) {
  seed_ = seed;
  uint64_t x = seed;
  uint64_t a = splitmix(x), b = splitmix(x);
  s_[0] = uint32_t(a);
  s_[1] = uint32_t(a >> 32);
  s_[2] = uint32_t(b);
  s_[3] = uint32_t(b >> 32);
  // next only shifts, rotates and xors the state, so all zeros would stay zero forever.
  if ((s_[0] | s_[1] | s_[2] | s_[3]) == 0) s_[0] = 1;
}

uint32_t Rng::next() {
  uint32_t result = rotl(s_[1] * 5, 7) * 9;
  uint32_t t = s_[1] << 9;
  s_[2] ^= s_[0];
  s_[3] ^= s_[1];
  s_[1] ^= s_[2];
  s_[0] ^= s_[3];
  s_[2] ^= t;
  s_[3] = rotl(s_[3], 11);
  return result;
}

int32_t Rng::range(int32_t lo, int32_t hi) {
  if (hi <= lo) return lo;
  uint64_t span = uint64_t(int64_t(hi) - int64_t(lo));
  // Lemire's multiply-shift with rejection: unbiased.
  uint64_t m = uint64_t(next()) * span;
  uint32_t low = uint32_t(m);
  if (low < span) {
    // This is 2^32 mod span, the count of low values to redraw. For a span of 6 it is 4, so a low
    // of 0 to 3 draws again.
    uint32_t threshold = uint32_t((0x100000000ull - span) % span);
    while (low < threshold) {
      m = uint64_t(next()) * span;
      low = uint32_t(m);
    }
  }
  return int32_t(int64_t(lo) + int64_t(m >> 32));
}

float Rng::range(float lo, float hi) {
  if (!(hi > lo)) return lo;
  // 24 random bits over [0, 2^24] inclusive so both ends occur.
  uint32_t r = next() % ((1u << 24) + 1u);
  float t = float(r) / float(1u << 24);
  float v = lo + (hi - lo) * t;
  return v > hi ? hi : v;
}

}  // namespace eng
