// The program's own sin, cos, tan, asin, acos, atan, atan2, exp, log and pow: the C library's answers at
// their edges, close to the true values (long double's, which are not ours), and the same bits as pinned
// here, so a change of the implementation or of the flags that shows on one platform shows on all.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>

namespace {

// Measures how far a double result lies from a long double reference, counted in steps between the
// reference rounded to double and the next double above its magnitude. The accuracy test keeps the
// worst such distance per function over random points, while the other two tests compare bits: one
// against a table of special values, one by folding a grid of results into a single hash. An exact
// match returns 0 before the division, which also covers equal infinities, whose step would be inf
// - inf, a NaN. Near 1.0 the step is 2^-52.
double ulps(double got, long double truth) {
  const double t = double(truth);
  if (got == t) return 0;
  const double ulp = std::nextafter(std::fabs(t), std::numeric_limits<double>::infinity()) - std::fabs(t);
  return double(std::fabs((long double)got - truth) / ulp);
}

TEST(PortableMath, TheEdgesAreTheCLibrarys) {
  const double inf = std::numeric_limits<double>::infinity(), nan = std::numeric_limits<double>::quiet_NaN();
  const double pi = 3.141592653589793;
  struct Row {
    const char* what;
    double got, want;
  } rows[] = {
      {"atan2(+0, -0)", std::atan2(0.0, -0.0), pi},
      {"atan2(-0, -1)", std::atan2(-0.0, -1.0), -pi},
      {"atan2(-0, +1)", std::atan2(-0.0, 1.0), -0.0},
      {"atan2(1, 0)", std::atan2(1.0, 0.0), pi / 2},
      {"atan2(inf, -inf)", std::atan2(inf, -inf), 3 * pi / 4},
      {"atan2(-1, inf)", std::atan2(-1.0, inf), -0.0},
      {"atan2(1, -inf)", std::atan2(1.0, -inf), pi},
      {"atan(-inf)", std::atan(-inf), -pi / 2},
      {"acos(1)", std::acos(1.0), 0.0},
      {"acos(-1)", std::acos(-1.0), pi},
      {"asin(-0)", std::asin(-0.0), -0.0},
      {"sin(-0)", std::sin(-0.0), -0.0},
      {"tan(0)", std::tan(0.0), 0.0},
      {"exp(0)", std::exp(0.0), 1.0},
      {"exp(-inf)", std::exp(-inf), 0.0},
      {"exp(1000)", std::exp(1000.0), inf},
      {"exp(-1000)", std::exp(-1000.0), 0.0},
      {"log(1)", std::log(1.0), 0.0},
      {"log(0)", std::log(0.0), -inf},
      {"log(inf)", std::log(inf), inf},
      {"pow(nan, 0)", std::pow(nan, 0.0), 1.0},
      {"pow(1, nan)", std::pow(1.0, nan), 1.0},
      {"pow(-2, 3)", std::pow(-2.0, 3.0), -8.0},
      {"pow(-2, -2)", std::pow(-2.0, -2.0), 0.25},
      {"pow(-0, -1)", std::pow(-0.0, -1.0), -inf},
      {"pow(-0, 2)", std::pow(-0.0, 2.0), 0.0},
      {"pow(-1, inf)", std::pow(-1.0, inf), 1.0},
      {"pow(0.5, inf)", std::pow(0.5, inf), 0.0},
      {"pow(2, -inf)", std::pow(2.0, -inf), 0.0},
      {"pow(-inf, 3)", std::pow(-inf, 3.0), -inf},
      {"pow(-inf, -3)", std::pow(-inf, -3.0), -0.0},
      {"pow(2, 10)", std::pow(2.0, 10.0), 1024.0},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    // Bits are compared because -0.0 == 0.0 holds: a +0 from atan2(-0, +1) would pass as a value,
    // yet it has the wrong sign. NaN results are tested apart with isnan, as their sign and
    // payload bits may vary.
    EXPECT_EQ(std::bit_cast<uint64_t>(r.got), std::bit_cast<uint64_t>(r.want)) << r.got << " for " << r.want;
  }
  for (double x : {nan, inf, -inf}) {
    EXPECT_TRUE(std::isnan(std::sin(x)));
    EXPECT_TRUE(std::isnan(std::cos(x)));
  }
  EXPECT_TRUE(std::isnan(std::acos(1.5)));
  EXPECT_TRUE(std::isnan(std::log(-1.0)));
  // 1.0 / 3 is a double close to a third, not an integer, so a negative base has no real power
  // here and the answer is NaN, not the cube root -2.
  EXPECT_TRUE(std::isnan(std::pow(-8.0, 1.0 / 3)));
  EXPECT_TRUE(std::isnan(std::atan2(nan, 1.0)));
}

TEST(PortableMath, WithinAFewUnitsInTheLastPlace) {
  std::mt19937_64 rng(5);
  std::uniform_real_distribution<double> u(-1.0, 1.0);
  double worst[9] = {};
  for (int i = 0; i < 20000; ++i) {
    // The declarators are evaluated left to right, so the draws keep one order. The ranges suit
    // the functions: a stays in the domain of acos and asin, p is not negative for log and pow,
    // and big stays within 400 either way, short of where exp overflows, near 709.
    const double x = u(rng) * 40, y = u(rng) * 40, a = u(rng), p = std::fabs(u(rng)) * 8, big = x * 10, small = y * 0.1;
    // These widen the doubles exactly, so the reference functions get the same arguments and the
    // distance holds the error of the function alone.
    const long double lx = x, ly = y, la = a, lp = p, lbig = big, lsmall = small;
    const double e[] = {ulps(std::sin(x), sinl(lx)),        ulps(std::cos(x), cosl(lx)),       ulps(std::tan(x), tanl(lx)),
                        ulps(std::atan2(y, x), atan2l(ly, lx)), ulps(std::acos(a), acosl(la)),  ulps(std::asin(a), asinl(la)),
                        ulps(std::exp(big), expl(lbig)),  ulps(std::log(p), logl(lp)),    ulps(std::pow(p, small), powl(lp, lsmall))};
    for (int k = 0; k < 9; ++k) worst[k] = std::max(worst[k], e[k]);
  }
  const char* names[] = {"sin", "cos", "tan", "atan2", "acos", "asin", "exp", "log", "pow"};
  // Index 8 is pow, which may be off by 32 units where the others get 3; the order of names has to
  // match that of e.
  for (int k = 0; k < 9; ++k) EXPECT_LE(worst[k], k == 8 ? 32.0 : 3.0) << names[k];
  // The float forms are the double results rounded: within one unit of float.
  for (float x : {0.1f, 1.f, 2.5f, -3.75f, 100.f, 1e-6f}) {
    EXPECT_LE(std::fabs(double(std::sin(x)) - double(sinl(x))), std::nextafter(std::fabs(float(sinl(x))), 1e30f) - std::fabs(float(sinl(x))));
    EXPECT_LE(std::fabs(double(std::atan2(x, 1.5f)) - double(atan2l(x, 1.5L))), 2e-7 * std::fabs(double(atan2l(x, 1.5L))));
  }
}

// The bits of a grid of inputs, pinned: every platform computes these same values.
TEST(PortableMath, TheSameBitsAsPinned) {
  uint64_t h = 1469598103934665603ull;
  // Takes the bytes from the lowest up by shifting, so the byte order of the machine does not
  // matter. A float's 32 bits are widened first, and the four zero bytes still multiply the hash.
  // The result depends on the order of the calls, so moving or adding one changes the pinned
  // value.
  auto mix = [&h](uint64_t v) {
    for (int i = 0; i < 8; ++i) {
      h ^= (v >> (8 * i)) & 0xff;
      h *= 1099511628211ull;
    }
  };
  for (int i = -2000; i <= 2000; ++i) {
    const float f = float(i) * 0.0137f;
    const double d = double(i) * 0.00731;
    mix(std::bit_cast<uint32_t>(std::sin(f)));
    mix(std::bit_cast<uint32_t>(std::cos(f)));
    mix(std::bit_cast<uint32_t>(std::tan(f)));
    mix(std::bit_cast<uint32_t>(std::atan2(f, 0.7f)));
    // f reaches about 27.4 at the ends of the grid, so dividing by 28 keeps the argument within
    // 0.98 of zero, inside the domain of acos.
    mix(std::bit_cast<uint32_t>(std::acos(f / 28.f)));
    mix(std::bit_cast<uint32_t>(std::exp(f)));
    mix(std::bit_cast<uint32_t>(std::pow(std::fabs(f), 0.37f)));
    mix(std::bit_cast<uint64_t>(std::sin(d)));
    mix(std::bit_cast<uint64_t>(std::cos(d)));
    mix(std::bit_cast<uint64_t>(std::atan2(d, -0.3)));
    mix(std::bit_cast<uint64_t>(std::exp(d)));
    mix(std::bit_cast<uint64_t>(std::pow(std::fabs(d) + 0.5, 1.7)));
  }
  EXPECT_EQ(h, 0x52007c951656121eull) << std::hex << h;
}

}  // namespace
