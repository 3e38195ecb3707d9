/*
 * Pins down the edge behaviour of the math, random and index helpers: reversed bounds, zero
 * vectors, integer limits, NaN and empty ranges. The tests call the helpers directly, with no
 * engine or scene. Generators are local and seeded with constants, so their draws are the same on
 * each run and the statistical bounds cannot fail by chance.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "platform/core/ContentFault.h"
#include "platform/core/Math.h"
#include "platform/core/Rng.h"

using namespace eng;

TEST(Clamp, DefinedForEveryOrderOfBounds) {
  struct Row {
    float v, lo, hi, expect;
  } rows[] = {
      {5, 0, 10, 5}, {-1, 0, 10, 0}, {11, 0, 10, 10}, {0.9f, 0.9f, 0.9f, 0.9f},
      // lo > hi: below lo gives lo, else above hi gives hi.
      {5, 10, 0, 10}, {11, 10, 0, 0}, {-3, 10, 0, 10},
  };
  for (auto& r : rows) EXPECT_EQ(clamp(r.v, r.lo, r.hi), r.expect) << r.v << " in " << r.lo << ".." << r.hi;
}

TEST(Interpolation, FactorIsClampedSoLongStepsCannotOvershoot) {
  EXPECT_FLOAT_EQ(lerp(0.f, 10.f, 3.f), 10.f);
  EXPECT_FLOAT_EQ(lerp(0.f, 10.f, -1.f), 0.f);
  EXPECT_FLOAT_EQ(lerp(Vec3(0), Vec3(2, 4, 6), 0.5f).y, 2.f);
  Quat a = fromEulerDeg({0, 0, 0}), b = fromEulerDeg({0, 90, 0});
  // The factor 7 is treated as 1, so the result is b itself and not a turn past 90 degrees.
  EXPECT_NEAR(angleDeg(slerp(a, b, 7.f), b), 0.f, 1e-2f);
}

TEST(LookRotation, ZeroDirectionKeepsCurrentRotation) {
  Quat current = fromEulerDeg({0, 30, 0});
  // A zero vector has no heading, and normalising it would divide by zero, so the second argument
  // is the answer for that case.
  Quat q = lookRotation(Vec3(0), current);
  EXPECT_FALSE(std::isnan(q.w));
  EXPECT_NEAR(angleDeg(q, current), 0.f, 1e-3f);
  Quat right = lookRotation(Vec3(1, 0, 0), current);
  Vec3 f = right * kVecForward;
  EXPECT_NEAR(f.x, 1.f, 1e-5f);
  // A positive yaw turns forward towards +x: 90 degrees takes it exactly there.
  EXPECT_NEAR(toEulerDeg(right).y, 90.f, 1e-3f);
}

TEST(EulerDegrees, RoundTrip) {
  for (Vec3 e : {Vec3(0, 90, 0), Vec3(30, 45, 0), Vec3(10, 200, 15), Vec3(0, 0, 270)}) {
    Quat q = fromEulerDeg(e);
    // Compares the rotations and not the angles, because several Euler triples describe one turn:
    // 270 about z is the same as -90.
    EXPECT_NEAR(angleDeg(fromEulerDeg(toEulerDeg(q)), q), 0.f, 1e-2f) << e.x << "," << e.y << "," << e.z;
  }
}

TEST(Saturation, FarIntegerArithmeticStaysInRange) {
  const int32_t max = std::numeric_limits<int32_t>::max(), min = std::numeric_limits<int32_t>::min();
  EXPECT_EQ(addSat(max, 1), max);
  EXPECT_EQ(mulAddSat(max, 10, 100), max);
  EXPECT_EQ(mulAddSat(min, 25, 100), min);
  // The form is a * b + c: 3 * 10 + 100 = 130.
  EXPECT_EQ(mulAddSat(3, 10, 100), 130);
  // In C++ a plain cast of NaN or of a float beyond the int range is undefined, so these values
  // need an explicit answer.
  EXPECT_EQ(truncSat(1e20f), max);
  EXPECT_EQ(truncSat(-1e20f), min);
  EXPECT_EQ(truncSat(std::nanf("")), 0);
  EXPECT_EQ(truncSat(-2.7f), -2);
  EXPECT_EQ(roundSat(2.5f), 2);  // nearest, ties to even
}

TEST(Rng, IntegerDrawsExcludeTheUpperBound) {
  Rng rng(42);
  int seen[3] = {0, 0, 0};
  for (int i = 0; i < 3000; ++i) {
    int v = rng.range(0, 3);
    ASSERT_GE(v, 0);
    ASSERT_LT(v, 3);
    ++seen[v];
  }
  // 3000 draws over three values average 1000 each, so 800 leaves wide room.
  for (int n : seen) EXPECT_GT(n, 800);
  EXPECT_EQ(rng.range(5, 5), 5);
  EXPECT_EQ(rng.range(7, 2), 7);  // empty range gives its lower bound
  EXPECT_EQ(rng.range(std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::min() + 1),
            std::numeric_limits<int32_t>::min());
}

TEST(Rng, FloatDrawsReachBothEnds) {
  Rng rng(7);
  // Over a range one float step wide every draw rounds to an end: both must occur.
  const float lo = 1.f, hi = std::nextafter(1.f, 2.f);
  bool seenLo = false, seenHi = false;
  for (int i = 0; i < 1000; ++i) {
    float v = rng.range(lo, hi);
    ASSERT_TRUE(v == lo || v == hi);
    seenLo |= v == lo;
    seenHi |= v == hi;
  }
  EXPECT_TRUE(seenLo && seenHi);
  for (int i = 0; i < 1000; ++i) {
    float v = rng.range(-2.f, 5.f);
    ASSERT_GE(v, -2.f);
    ASSERT_LE(v, 5.f);
  }
  EXPECT_EQ(rng.range(3.f, 3.f), 3.f);
  EXPECT_EQ(rng.range(3.f, 1.f), 3.f);
}

TEST(Rng, SameSeedSameSequence) {
  Rng a(99), b(99), c(100);
  bool differs = false;
  for (int i = 0; i < 100; ++i) {
    uint32_t x = a.next();
    EXPECT_EQ(x, b.next());
    differs |= x != c.next();
  }
  // One differing draw in the hundred is enough, since single values of two seeds may coincide.
  EXPECT_TRUE(differs);
}

TEST(CheckedIndex, OutOfRangeIsAContentFault) {
  std::vector<int> v{1, 2, 3};
  EXPECT_EQ(at(v, 2), 3);
  EXPECT_THROW(at(v, 3), ContentFault);
  EXPECT_THROW(at(v, -1), ContentFault);
}
