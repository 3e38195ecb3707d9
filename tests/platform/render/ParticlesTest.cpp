// Bursts asked for before the frame that draws them start part-way through their lives, so a late first
// drawing (a screenshot after a headless run) shows them as they would be by then, or not at all.
#include <gtest/gtest.h>

#include "platform/render/Particles.h"

using namespace eng;

TEST(Particles, ALateBurstStartsPartWayAlongItsFallOrNotAtAllOnceOver) {
  BurstSettings b;
  b.count = 30;
  b.lifetime = 0.8f;
  b.gravity = 10.f;
  ParticleSystem fresh, late, over;
  fresh.burst(b);
  EXPECT_EQ(fresh.alive(), 30u);
  b.age = 0.6f;
  late.burst(b);
  // Each lives 60 % to 100 % of the lifetime (0.48 to 0.8 s): those under 0.6 s are already gone.
  EXPECT_LT(late.alive(), 30u);
  EXPECT_GT(late.alive(), 0u);
  b.age = 0.8f;
  over.burst(b);
  EXPECT_EQ(over.alive(), 0u);
}
