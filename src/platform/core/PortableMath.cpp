// The C library's sin, cos, tan, asin, acos, atan, atan2, exp, log and pow (float and double, and sincos),
// written with nothing but IEEE's exactly rounded operations, so every platform computes the same bits:
// glibc on the desktop and the browser build's C library return different bits for the same input, and
// the same seed must play the same game on both. The functions take the C library's names, so every caller
// uses them: game code, glm's inline rotations and Bullet's btSin, btCos, btAtan2, btAcos and the rest
// (their calls resolve to these definitions in the program before the C library's). The C library's
// fmod and sqrt are exact already and stay.
//
// No <cmath> here: its declarations of these names would clash with the definitions. Accuracy: within
// a few units in the last place of a double; the float forms are the double result rounded.
#include <bit>
#include <cstdint>

namespace {

constexpr double kPi = 3.141592653589793;
constexpr double kPiOver2 = 1.5707963267948966;
constexpr double kPiOver4 = 0.7853981633974483;
constexpr double kPiOver6 = 0.5235987755982989;
constexpr double kTwoOverPi = 0.6366197723675814;
// pi/2 in three parts, the first two with 33 significant bits, so k * part is exact for |k| < 2^20.
constexpr double kPio2a = 1.57079632673412561417e+00;
constexpr double kPio2b = 6.07710050630396597660e-11;
constexpr double kPio2c = 2.02226624879595063154e-21;
constexpr double kLn2Hi = 6.93147180369123816490e-01;  // 32 significant bits
constexpr double kLn2Lo = 1.90821492927058770002e-10;
constexpr double kInvLn2 = 1.4426950408889634;
constexpr double kSqrt3 = 1.7320508075688772;
constexpr double kTanPiOver12 = 0.2679491924311227;

double nan() { return std::bit_cast<double>(0x7ff8000000000000ull); }
double inf() { return std::bit_cast<double>(0x7ff0000000000000ull); }
bool isNan(double x) { return x != x; }
bool isInf(double x) { return x == inf() || x == -inf(); }
double absv(double x) { return std::bit_cast<double>(std::bit_cast<uint64_t>(x) & 0x7fffffffffffffffull); }
bool negative(double x) { return std::bit_cast<uint64_t>(x) >> 63; }
double withSign(double magnitude, bool neg) {
  const uint64_t b = std::bit_cast<uint64_t>(magnitude) & 0x7fffffffffffffffull;
  return std::bit_cast<double>(neg ? b | 0x8000000000000000ull : b);
}
// The nearest whole number, halves away from zero; |v| < 2^52.
double nearest(double v) { return double(int64_t(v + (v >= 0 ? 0.5 : -0.5))); }
// floor for |v| < 2^52.
double floorSmall(double v) {
  double t = double(int64_t(v));
  return t > v ? t - 1 : t;
}
// x * 2^k, exact unless the result is subnormal (then rounded once or twice, the same everywhere).
double scale(double x, int k) {
  while (k > 1023) {
    x *= std::bit_cast<double>(uint64_t(2046) << 52);  // 2^1023
    k -= 1023;
  }
  while (k < -1022) {
    x *= std::bit_cast<double>(uint64_t(1) << 52);  // 2^-1022
    k += 1022;
  }
  return x * std::bit_cast<double>(uint64_t(k + 1023) << 52);
}

// sin and cos of r, |r| <= pi/4 (a little more is fine): Taylor series to the 17th and 18th power.
double sinCore(double r) {
  const double z = r * r;
  const double p = -0.16666666666666666 +
                   z * (0.008333333333333333 +
                        z * (-0.0001984126984126984 +
                             z * (2.7557319223985893e-06 +
                                  z * (-2.505210838544172e-08 +
                                       z * (1.6059043836821613e-10 + z * (-7.647163731819816e-13 + z * 2.8114572543455206e-15))))));
  return r + r * z * p;
}
double cosCore(double r) {
  const double z = r * r;
  const double p =
      0.041666666666666664 +
      z * (-0.001388888888888889 +
           z * (2.48015873015873e-05 +
                z * (-2.755731922398589e-07 +
                     z * (2.08767569878681e-09 + z * (-1.1470745597729725e-11 + z * (4.779477332387385e-14 + z * -1.5619206968586225e-16))))));
  return 1.0 - 0.5 * z + z * z * p;
}

// x reduced by multiples of pi/2: x = k * pi/2 + r with |r| <= about pi/4; returns k mod 4.
int reduce(double x, double& r) {
  if (absv(x) > 823549.0) {
    // Far beyond any angle the game turns: fmod is exact, so this is the same everywhere, if not accurate.
    x = __builtin_fmod(x, 2 * kPi);
  }
  const double k = nearest(x * kTwoOverPi);
  r = ((x - k * kPio2a) - k * kPio2b) - k * kPio2c;
  return int(int64_t(k) & 3);
}

double pSin(double x) {
  if (x == 0) return x;  // the sign of zero stays
  if (isNan(x) || isInf(x)) return nan();
  if (absv(x) <= kPiOver4) return sinCore(x);
  double r;
  switch (reduce(x, r)) {
    case 0: return sinCore(r);
    case 1: return cosCore(r);
    case 2: return -sinCore(r);
    default: return -cosCore(r);
  }
}

double pCos(double x) {
  if (isNan(x) || isInf(x)) return nan();
  if (absv(x) <= kPiOver4) return cosCore(x);
  double r;
  switch (reduce(x, r)) {
    case 0: return cosCore(r);
    case 1: return -sinCore(r);
    case 2: return -cosCore(r);
    default: return sinCore(r);
  }
}

void pSinCos(double x, double& s, double& c) {
  if (isNan(x) || isInf(x)) {
    s = c = nan();
    return;
  }
  double r = x;
  const int q = absv(x) <= kPiOver4 ? 0 : reduce(x, r);
  const double sr = x == 0 ? x : sinCore(r), cr = cosCore(r);
  switch (q) {
    case 0: s = sr, c = cr; break;
    case 1: s = cr, c = -sr; break;
    case 2: s = -sr, c = -cr; break;
    default: s = -cr, c = sr; break;
  }
}

double pTan(double x) {
  if (x == 0) return x;
  if (isNan(x) || isInf(x)) return nan();
  double r = x;
  const int q = absv(x) <= kPiOver4 ? 0 : reduce(x, r);
  const double sr = sinCore(r), cr = cosCore(r);
  return (q & 1) ? -cr / sr : sr / cr;
}

// atan of 0 <= t <= 1.
double atanUnit(double t) {
  double base = 0;
  if (t > kTanPiOver12) {
    // atan(t) = pi/6 + atan((t*sqrt3 - 1) / (t + sqrt3)), which lies within tan(pi/12) of zero.
    t = (t * kSqrt3 - 1.0) / (t + kSqrt3);
    base = kPiOver6;
  }
  const double z = t * t;
  double p = -0.03225806451612903;
  const double c[] = {0.034482758620689655, -0.037037037037037035, 0.04, -0.043478260869565216, 0.047619047619047616,
                      -0.05263157894736842, 0.058823529411764705, -0.06666666666666667, 0.07692307692307693,
                      -0.09090909090909091, 0.1111111111111111, -0.14285714285714285, 0.2, -0.3333333333333333};
  for (double k : c) p = k + z * p;
  return base + (t + t * z * p);
}

double pAtan(double x) {
  if (isNan(x)) return x;
  const double a = absv(x);
  double r;
  if (isInf(a)) r = kPiOver2;
  else if (a > 1.0) r = kPiOver2 - atanUnit(1.0 / a);
  else r = atanUnit(a);
  return withSign(r, negative(x));
}

double pAtan2(double y, double x) {
  if (isNan(x) || isNan(y)) return nan();
  const bool ny = negative(y), nx = negative(x);
  if (y == 0) return withSign(nx ? kPi : 0.0, ny);
  if (x == 0) return withSign(kPiOver2, ny);
  if (isInf(x)) {
    if (isInf(y)) return withSign(nx ? 3 * kPiOver4 : kPiOver4, ny);
    return withSign(nx ? kPi : 0.0, ny);
  }
  if (isInf(y)) return withSign(kPiOver2, ny);
  const double z = pAtan(absv(y / x));
  return withSign(nx ? kPi - z : z, ny);
}

double pAsin(double x) {
  if (isNan(x) || absv(x) > 1.0) return nan();
  return pAtan2(x, __builtin_sqrt((1.0 - x) * (1.0 + x)));
}

double pAcos(double x) {
  if (isNan(x) || absv(x) > 1.0) return nan();
  return pAtan2(__builtin_sqrt((1.0 - x) * (1.0 + x)), x);
}

double pExp(double x) {
  if (isNan(x)) return x;
  if (x > 709.782712893384) return inf();
  if (x < -745.1332191019412) return 0.0;
  const double k = nearest(x * kInvLn2);
  const double r = (x - k * kLn2Hi) - k * kLn2Lo;
  double p = 1.1470745597729725e-11;
  const double c[] = {1.6059043836821613e-10, 2.08767569878681e-09, 2.505210838544172e-08, 2.755731922398589e-07,
                      2.7557319223985893e-06, 2.48015873015873e-05, 0.0001984126984126984, 0.001388888888888889,
                      0.008333333333333333, 0.041666666666666664, 0.16666666666666666, 0.5};
  for (double ck : c) p = ck + r * p;
  return scale(1.0 + (r + r * r * p), int(k));
}

double pLog(double x) {
  if (isNan(x) || x < 0) return nan();
  if (x == 0) return -inf();
  if (isInf(x)) return x;
  int e = 0;
  if (x < std::bit_cast<double>(uint64_t(1) << 52)) {  // subnormal
    x *= std::bit_cast<double>(uint64_t(1023 + 54) << 52);
    e -= 54;
  }
  const uint64_t b = std::bit_cast<uint64_t>(x);
  e += int((b >> 52) & 0x7ff) - 1023;
  double m = std::bit_cast<double>((b & 0x000fffffffffffffull) | (uint64_t(1023) << 52));  // [1, 2)
  if (m > 1.4142135623730951) {
    m *= 0.5;
    ++e;
  }
  const double s = (m - 1.0) / (m + 1.0);
  const double z = s * s;
  double p = 0.07407407407407407;
  const double c[] = {0.08, 0.08695652173913043, 0.09523809523809523, 0.10526315789473684, 0.11764705882352941,
                      0.13333333333333333, 0.15384615384615385, 0.18181818181818182, 0.2222222222222222,
                      0.2857142857142857, 0.4, 0.6666666666666666};
  for (double ck : c) p = ck + z * p;
  const double logm = 2.0 * s + s * z * p;
  return e * kLn2Hi + (logm + e * kLn2Lo);
}

bool isWhole(double y) { return absv(y) >= 4503599627370496.0 || floorSmall(y) == y; }
bool isOdd(double y) {
  if (absv(y) >= 9007199254740992.0) return false;
  return isWhole(y) && floorSmall(y * 0.5) * 2.0 != y;
}

double pPow(double x, double y) {
  if (y == 0) return 1.0;
  if (x == 1.0) return 1.0;
  if (isNan(x) || isNan(y)) return nan();
  if (x == -1.0 && isInf(y)) return 1.0;
  if (x == 0) {
    const bool odd = isOdd(y);
    if (y < 0) return withSign(inf(), odd && negative(x));
    return withSign(0.0, odd && negative(x));
  }
  bool flip = false;
  if (x < 0) {
    if (isInf(x)) {
      const bool odd = isOdd(y);
      return withSign(y < 0 ? 0.0 : inf(), odd);
    }
    if (!isWhole(y)) return nan();
    flip = isOdd(y);
    x = -x;
  }
  if (isInf(y)) return (x < 1.0) == (y > 0) ? 0.0 : inf();
  double r;
  if (absv(y) <= 1024.0 && isWhole(y)) {
    // Whole powers by squaring: exact where the result is (2^10, 3^3), and close elsewhere.
    uint64_t n = uint64_t(absv(y));
    double base = x, acc = 1.0;
    while (n) {
      if (n & 1) acc *= base;
      base *= base;
      n >>= 1;
    }
    r = y < 0 ? 1.0 / acc : acc;
  } else {
    r = pExp(y * pLog(x));
  }
  return flip ? -r : r;
}

}  // namespace

extern "C" {
double sin(double x) { return pSin(x); }
double cos(double x) { return pCos(x); }
void sincos(double x, double* s, double* c) { pSinCos(x, *s, *c); }
double tan(double x) { return pTan(x); }
double asin(double x) { return pAsin(x); }
double acos(double x) { return pAcos(x); }
double atan(double x) { return pAtan(x); }
double atan2(double y, double x) { return pAtan2(y, x); }
double exp(double x) { return pExp(x); }
double log(double x) { return pLog(x); }
double pow(double x, double y) { return pPow(x, y); }

float sinf(float x) { return float(pSin(x)); }
float cosf(float x) { return float(pCos(x)); }
void sincosf(float x, float* s, float* c) {
  double sd, cd;
  pSinCos(x, sd, cd);
  *s = float(sd);
  *c = float(cd);
}
float tanf(float x) { return float(pTan(x)); }
float asinf(float x) { return float(pAsin(x)); }
float acosf(float x) { return float(pAcos(x)); }
float atanf(float x) { return float(pAtan(x)); }
float atan2f(float y, float x) { return float(pAtan2(y, x)); }
float expf(float x) { return float(pExp(x)); }
float logf(float x) { return float(pLog(x)); }
float powf(float x, float y) { return float(pPow(x, y)); }
}
