// Bursts asked for before the frame that draws them start part-way through their lives, so a late first
// drawing (a screenshot after a headless run) shows them as they would be by then, or not at all.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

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

// Confetti are paper strips: slowed by the air to a gentle fall, tumbling about their own axes and swinging
// from side to side on the way down; a late burst is where a fresh one flown as long would be.
TEST(Particles, ConfettiStripsTumbleFlutterAndFallSlowly) {
  BurstSettings b;
  b.count = 20;
  b.speed = 7.f;
  b.lifetime = 5.f;  // 3 s at the least: all live through the 2.5 s watched
  b.gravity = 4.5f;
  b.size = 0.3f;
  ParticleSystem discs, strips;
  discs.burst(b);
  b.confetti = true;
  strips.burst(b);
  ASSERT_EQ(strips.alive(), 20u);
  std::vector<Vec3> start;
  std::vector<Vec3> startNormal;
  auto normalOf = [](const ParticleSystem::Particle& p) {
    Vec3 c[4];
    ParticleSystem::stripCorners(p, c);
    EXPECT_NEAR(glm::length(c[1] - c[0]), 2.f * glm::length(c[3] - c[0]), 1e-4f) << "twice as long as wide";
    EXPECT_NEAR(glm::length(c[1] - c[0]), p.size, 1e-4f);
    return glm::normalize(glm::cross(c[1] - c[0], c[3] - c[0]));
  };
  for (const auto& p : strips.particles()) startNormal.push_back(normalOf(p));
  std::vector<int> turnsOfX(20, 0);
  std::vector<float> lastDx(20, 0.f), lastX(20, 0.f);
  for (size_t i = 0; i < 20; ++i) lastX[i] = strips.particles()[i].position.x;
  for (int f = 0; f < 150; ++f) {  // 2.5 s
    discs.update(1.f / 60.f);
    strips.update(1.f / 60.f);
    if (f < 60) continue;  // the throw's own speed is spent by now
    for (size_t i = 0; i < strips.particles().size(); ++i) {
      const float dx = strips.particles()[i].position.x - lastX[i];
      if (dx * lastDx[i] < 0.f) ++turnsOfX[i];
      lastDx[i] = dx;
      lastX[i] = strips.particles()[i].position.x;
    }
  }
  ASSERT_EQ(strips.alive(), 20u) << "all still in the air";
  const float terminal = b.gravity / ParticleSystem::kAirDrag;
  for (size_t i = 0; i < 20; ++i) {
    const auto& p = strips.particles()[i];
    EXPECT_LT(p.velocity.y, 0.f) << i << ": falling";
    EXPECT_GT(p.velocity.y, -terminal - 0.05f) << i << ": no faster than the air lets it";
    EXPECT_LT(std::abs(glm::dot(normalOf(p), startNormal[i])), 0.9999f) << i << ": it turned";
    EXPECT_GE(turnsOfX[i], 1) << i << ": it swung back at least once";
  }
  float fastestDisc = 0.f;
  for (const auto& p : discs.particles()) fastestDisc = std::min(fastestDisc, p.velocity.y);
  EXPECT_LT(fastestDisc, -2.f * terminal) << "a disc has no air to slow it";
  // Late: flown on to where a fresh burst is after the same time.
  ParticleSystem fresh, late;
  b.age = 0.f;
  fresh.burst(b);
  for (int f = 0; f < 30; ++f) fresh.update(1.f / 60.f);
  b.age = 0.5f;
  late.burst(b);
  ASSERT_EQ(late.alive(), fresh.alive());
  for (size_t i = 0; i < late.alive(); ++i)
    EXPECT_LT(glm::length(late.particles()[i].position - fresh.particles()[i].position), 1e-3f) << i;
}
