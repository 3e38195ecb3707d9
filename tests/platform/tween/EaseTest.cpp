/*
 * Compares easing curves with a table of expected values, exact at 0 and 1 and within 1e-6 at the
 * quarters, and checks that the enum name tables are as long as their enums.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "platform/tween/Ease.h"

using namespace eng;

namespace {

struct EaseCase {
  Ease ease;
  float quarter, half, threeQuarters;
};

TEST(EaseTest, CurvesAtSamplePointsWithExactEnds) {
  // Sine and cosine of 45 degrees, which the sine curves need; the other angles are 22.5 and 67.5
  // degrees in radians.
  const float s = std::sqrt(0.5f);
  const EaseCase cases[] = {
      {Ease::Linear, 0.25f, 0.5f, 0.75f},
      {Ease::InQuad, 0.0625f, 0.25f, 0.5625f},
      {Ease::OutQuad, 0.4375f, 0.75f, 0.9375f},
      {Ease::InOutQuad, 0.125f, 0.5f, 0.875f},
      {Ease::InSine, 1.f - std::cos(0.3926991f), 1.f - s, 1.f - std::cos(1.1780972f)},
      {Ease::OutSine, std::sin(0.3926991f), s, std::sin(1.1780972f)},
      {Ease::InOutSine, 0.5f * (1.f - s), 0.5f, 0.5f * (1.f + s)},
  };
  for (const EaseCase& c : cases) {
    // The null pointer only selects the overload by enum type; the value then indexes the names,
    // so a failure names its curve.
    SCOPED_TRACE(enumNames(static_cast<Ease*>(nullptr))[size_t(c.ease)]);
    EXPECT_EQ(applyEase(c.ease, 0.f), 0.f);
    EXPECT_NEAR(applyEase(c.ease, 0.25f), c.quarter, 1e-6f);
    EXPECT_NEAR(applyEase(c.ease, 0.5f), c.half, 1e-6f);
    EXPECT_NEAR(applyEase(c.ease, 0.75f), c.threeQuarters, 1e-6f);
    EXPECT_EQ(applyEase(c.ease, 1.f), 1.f);
    // Outside 0..1 (a long step) and NaN stay on the ends.
    EXPECT_EQ(applyEase(c.ease, -0.5f), 0.f);
    EXPECT_EQ(applyEase(c.ease, 1.5f), 1.f);
    EXPECT_EQ(applyEase(c.ease, std::numeric_limits<float>::quiet_NaN()), 0.f);
  }
  EXPECT_EQ(kDefaultEase, Ease::OutQuad);
}

TEST(EaseTest, EveryEaseAndLoopTypeHasAFileName) {
  // Holds only while InOutQuad is the last enumerator and the values run from 0 without gaps.
  EXPECT_EQ(enumNames(static_cast<Ease*>(nullptr)).size(), size_t(Ease::InOutQuad) + 1);
  EXPECT_EQ(enumNames(static_cast<LoopType*>(nullptr)).size(), size_t(LoopType::Yoyo) + 1);
}

}  // namespace
