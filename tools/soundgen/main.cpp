// Synthesises the game's sounds as 16-bit mono WAV files (the sounds target then encodes them to Ogg Vorbis). Every noise source is seeded, so
// running it again writes the same bytes.
//   soundgen <output folder> [name...]      (no names: all of them)
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/audio/Clip.h"

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kTau = 2.0 * kPi;

using Buffer = std::vector<double>;

// splitmix64: small, fast and the same everywhere.
class Noise {
 public:
  explicit Noise(uint64_t seed) : s_(seed) {}
  uint64_t bits() {
    uint64_t z = (s_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  double uniform() { return double(bits() >> 11) * (1.0 / 9007199254740992.0); }  // [0, 1)
  double white() { return uniform() * 2.0 - 1.0; }

 private:
  uint64_t s_;
};

// One-pole low-pass; the cutoff may change every sample.
struct LowPass {
  double y = 0;
  double run(double x, double cutoff, double rate) {
    double a = 1.0 - std::exp(-kTau * cutoff / rate);
    y += a * (x - y);
    return y;
  }
};

// Band-pass biquad (constant 0 dB peak), transposed direct form II.
struct BandPass {
  double z1 = 0, z2 = 0;
  double run(double x, double centre, double q, double rate) {
    double w = kTau * centre / rate;
    double alpha = std::sin(w) / (2.0 * q);
    double a0 = 1.0 + alpha;
    double b0 = alpha / a0, b2 = -alpha / a0, a1 = -2.0 * std::cos(w) / a0, a2 = (1.0 - alpha) / a0;
    double y = b0 * x + z1;
    z1 = -a1 * y + z2;
    z2 = b2 * x - a2 * y;
    return y;
  }
};

// A tone whose frequency may glide: the phase is the running sum of the frequency.
struct Osc {
  double phase = 0;
  double sine(double freq, double rate) {
    double v = std::sin(phase);
    phase = std::fmod(phase + kTau * freq / rate, kTau);
    return v;
  }
  // A soft buzz: the first harmonics below a ceiling, falling off as 1/k.
  double buzz(double freq, double rate, int harmonics) {
    double v = 0;
    for (int k = 1; k <= harmonics && k * freq < rate * 0.45; ++k) v += std::sin(phase * k) / k;
    phase = std::fmod(phase + kTau * freq / rate, kTau);
    return v * 0.6;
  }
};

double decay(double t, double tau) { return t < 0 ? 0 : std::exp(-t / tau); }
double attackDecay(double t, double attack, double tau) {
  if (t < 0) return 0;
  if (t < attack) return t / attack;
  return std::exp(-(t - attack) / tau);
}
double glide(double from, double to, double t, double length) {  // exponential sweep
  double k = std::fmin(std::fmax(t / length, 0.0), 1.0);
  return from * std::pow(to / from, k);
}
double hump(double t, double length, double peakAt) {  // 0 → 1 → 0, smooth
  if (t <= 0 || t >= length) return 0;
  double p = peakAt * length;
  double k = t < p ? t / p : 1.0 - (t - p) / (length - p);
  return std::sin(k * kPi * 0.5) * std::sin(k * kPi * 0.5);
}
double softClip(double x) { return std::tanh(x); }

// Bell partials: inharmonic ratios, the higher ones fading sooner.
double bell(double t, double freq, double tau) {
  static const double ratio[] = {1.0, 2.0, 2.76, 5.4};
  static const double level[] = {1.0, 0.35, 0.22, 0.08};
  if (t < 0) return 0;
  double v = 0;
  for (int i = 0; i < 4; ++i) v += level[i] * std::sin(kTau * freq * ratio[i] * t) * std::exp(-t * std::sqrt(ratio[i]) / tau);
  return v * std::fmin(1.0, t / 0.002);
}

struct Effect {
  const char* name;
  int rate;
  double seconds;
  bool loop;
  double peak;  // loudness of the finished file, 0..1
  std::function<double(double t, double rate)> sample;  // one call per sample, in order
};

// A seamless loop: filters run twice round the buffer and the second pass is kept, so the last
// sample flows into the first.
Buffer water(int rate, double seconds) {
  const size_t n = size_t(rate * seconds);
  Noise noise(0x57A7E5u);
  Buffer white(n);
  for (auto& w : white) w = noise.white();
  Buffer out(n);
  LowPass lp1, lp2, rumble;
  for (int pass = 0; pass < 2; ++pass)
    for (size_t i = 0; i < n; ++i) {
      double phase = kTau * double(i) / double(n);  // whole cycles per loop keep the seam invisible
      double swell = 0.72 + 0.2 * std::sin(phase) + 0.08 * std::sin(2.0 * phase + 1.3);
      double cutoff = 420.0 + 380.0 * swell;
      double x = lp2.run(lp1.run(white[i], cutoff, rate), cutoff * 1.4, rate);
      x -= rumble.run(x, 60.0, rate);  // no sub rumble
      out[i] = x * swell;
    }
  return out;
}

std::vector<Effect> effects() {
  std::vector<Effect> list;

  // A falling sting: three notes down, the last sliding away.
  list.push_back({"Lose", 44100, 1.1, false, 0.85, [o1 = Osc{}, o2 = Osc{}, o3 = Osc{}](double t, double rate) mutable {
                    // Each note rings on under the next and fades by itself: cutting one off where the next
                    // starts would click.
                    double u = t - 0.32;
                    double f3 = glide(261.6, 150.0, u, 0.7) * (1.0 + 0.012 * std::sin(kTau * 6.0 * std::fmax(u, 0.0)));
                    double v = o1.buzz(392.0, rate, 4) * attackDecay(t, 0.005, 0.12) +
                               o2.buzz(329.6, rate, 4) * attackDecay(t - 0.16, 0.005, 0.12);
                    return v + o3.buzz(f3, rate, 4) * attackDecay(u, 0.005, 0.45);
                  }});

  // A short rising jingle: C E G C, ringing over one another.
  list.push_back({"Win", 44100, 1.0, false, 0.85, [](double t, double) {
                    static const double notes[] = {523.25, 659.25, 783.99, 1046.5};
                    double v = 0;
                    for (int i = 0; i < 4; ++i) {
                      double u = t - 0.09 * i;
                      double tau = i == 3 ? 0.45 : 0.18;
                      if (u >= 0) v += (std::sin(kTau * notes[i] * u) + 0.3 * std::sin(kTau * 2 * notes[i] * u)) * attackDecay(u, 0.004, tau);
                    }
                    return v;
                  }});

  // A blip: a quick upward sweep.
  list.push_back({"Pick", 44100, 0.16, false, 0.8, [osc = Osc{}](double t, double rate) mutable {
                    double f = glide(880.0, 1760.0, t, 0.08);
                    return (osc.sine(f, rate) * 0.85 + 0.15 * std::sin(kTau * 3 * f * t)) * attackDecay(t, 0.002, 0.04);
                  }});

  // A pass: a bright two-note ping over a short whoosh sweeping up; both start at once, so the pass is heard
  // the moment it happens.
  list.push_back({"DoorPass", 44100, 0.5, false, 0.8, [noise = Noise(0xD0025u), bp = BandPass{}](double t, double rate) mutable {
                    double centre = glide(900.0, 3200.0, t, 0.25);
                    double whoosh = bp.run(noise.white(), centre, 1.6, rate) * attackDecay(t, 0.003, 0.09) * 2.2;
                    double ping = (std::sin(kTau * 1318.5 * t) + 0.4 * std::sin(kTau * 2637.0 * t)) * attackDecay(t, 0.002, 0.09) +
                                  (std::sin(kTau * 1975.5 * (t - 0.07)) + 0.3 * std::sin(kTau * 3951.0 * (t - 0.07))) *
                                      attackDecay(t - 0.07, 0.002, 0.14);
                    return whoosh + 0.7 * ping;
                  }});

  // An explosion: a noise burst darkening as it fades, a falling sub thump and early crackle.
  list.push_back({"Explosion", 44100, 1.4, false, 0.9,
                  [noise = Noise(0xB00Du), lp = LowPass{}, lp2 = LowPass{}, grit = LowPass{}, osc = Osc{}](double t, double rate) mutable {
                    double cutoff = 150.0 + 2800.0 * std::exp(-t / 0.18);
                    double rumble = lp2.run(lp.run(noise.white(), cutoff, rate), cutoff, rate) * attackDecay(t, 0.003, 0.38) * 3.0;
                    double thump = osc.sine(glide(75.0, 32.0, t, 0.5), rate) * attackDecay(t, 0.002, 0.22);
                    double spark = (t < 0.6 && noise.uniform() < 0.004) ? noise.white() * 6.0 * decay(t, 0.25) : 0.0;
                    double crackle = grit.run(spark, 2500.0, rate);  // rounded pops, not single-sample spikes
                    return softClip(1.6 * (rumble + thump + crackle));
                  }});

  // A chime: two bell strikes, the second a fifth higher.
  list.push_back({"StageChange", 44100, 1.3, false, 0.8, [](double t, double) { return bell(t, 1046.5, 0.5) + 0.8 * bell(t - 0.12, 1568.0, 0.55); }});

  // A bite: a snap of the jaws over a short growl.
  list.push_back({"Attack", 44100, 0.45, false, 0.85, [noise = Noise(0xA77Au), bp = BandPass{}, osc = Osc{}](double t, double rate) mutable {
                    double snap = bp.run(noise.white(), 1300.0, 1.2, rate) * (decay(t, 0.015) + 0.8 * decay(t - 0.12, 0.012)) * 3.0;
                    double f = glide(95.0, 55.0, t, 0.45);
                    double growl = osc.buzz(f, rate, 12) * (0.6 + 0.4 * std::sin(kTau * 28.0 * t)) * attackDecay(t, 0.01, 0.18);
                    return softClip(snap + growl);
                  }});

  // Screams: a buzzing voice through the formants of an open "ah", pitch rising, wavering, falling.
  auto scream = [](const char* name, uint64_t seed, double low, double high, double f1, double f2, double f3) {
    return Effect{name, 44100, 0.9, false, 0.85,
                  [noise = Noise(seed), osc = Osc{}, b1 = BandPass{}, b2 = BandPass{}, b3 = BandPass{}, low, high, f1, f2, f3](double t,
                                                                                                                            double rate) mutable {
                    double f0 = t < 0.15 ? glide(low, high, t, 0.15) : glide(high, low * 1.05, t - 0.55, 0.35);
                    if (t >= 0.15 && t < 0.55) f0 = high;
                    f0 *= 1.0 + 0.035 * std::sin(kTau * 7.0 * t) + 0.004 * noise.white();
                    double src = osc.buzz(f0, rate, 40) + 0.05 * noise.white();
                    double v = b1.run(src, f1, 5.0, rate) + 0.6 * b2.run(src, f2, 6.0, rate) + 0.25 * b3.run(src, f3, 8.0, rate);
                    double env = std::fmin(1.0, t / 0.006) * (t > 0.75 ? std::fmax(0.0, 1.0 - (t - 0.75) / 0.15) : 1.0);
                    return v * env * 4.0;
                  }};
  };
  list.push_back(scream("MaleScream", 0x3A1Eu, 160.0, 250.0, 700.0, 1150.0, 2600.0));
  list.push_back(scream("FemaleScream", 0xFE3Au, 340.0, 520.0, 900.0, 1450.0, 3000.0));

  // A crunch: four bites of crackling, band-passed noise.
  list.push_back({"Eat", 44100, 0.45, false, 0.85, [noise = Noise(0xEA7u), lo = BandPass{}, hi = BandPass{}](double t, double rate) mutable {
                    static const double at[] = {0.0, 0.1, 0.2, 0.31};
                    static const double level[] = {1.0, 0.8, 0.9, 0.6};
                    double env = 0;
                    for (int i = 0; i < 4; ++i) env += level[i] * hump(t - at[i], 0.06, 0.15);
                    double grit = noise.uniform() < 0.25 ? noise.white() * 2.0 : noise.white() * 0.3;
                    return (lo.run(grit, 1800.0, 1.5, rate) + 0.7 * hi.run(grit, 3600.0, 2.0, rate)) * env * 2.5;
                  }});

  // A thud: a low knock with a dull click on top.
  list.push_back({"Captured", 44100, 0.4, false, 0.9, [noise = Noise(0xCA97u), lp = LowPass{}, osc = Osc{}](double t, double rate) mutable {
                    double body = osc.sine(glide(95.0, 40.0, t, 0.25), rate) * attackDecay(t, 0.002, 0.09);
                    double click = lp.run(noise.white(), 400.0, rate) * decay(t, 0.012) * 4.0;
                    return softClip(1.4 * (body + click));
                  }});

  // A dodge bump: a short rounded knock.
  list.push_back({"Dotch", 44100, 0.22, false, 0.8, [osc = Osc{}](double t, double rate) mutable {
                    double f = glide(210.0, 130.0, t, 0.12);
                    return (osc.sine(f, rate) + 0.3 * std::sin(kTau * 2.3 * f * t) * decay(t, 0.015)) * attackDecay(t, 0.003, 0.045);
                  }});

  // A tick: a bright, very short click.
  list.push_back({"Counting", 44100, 0.06, false, 0.75, [noise = Noise(0xC0u), lp = LowPass{}](double t, double rate) mutable {
                    double n = noise.white();
                    double hiss = (n - lp.run(n, 3000.0, rate)) * decay(t, 0.003);
                    return std::sin(kTau * 2200.0 * t) * attackDecay(t, 0.0005, 0.008) + 0.4 * hiss;
                  }});
  return list;
}

// Short fades so nothing clicks, a peak at `peak` of full scale, then 16-bit samples.
std::vector<int16_t> finish(Buffer b, const Effect& e) {
  if (!e.loop) {
    size_t in = size_t(e.rate * 0.002), out = size_t(e.rate * 0.012);
    for (size_t i = 0; i < in && i < b.size(); ++i) b[i] *= double(i) / double(in);
    for (size_t i = 0; i < out && i < b.size(); ++i) b[b.size() - 1 - i] *= double(i) / double(out);
  }
  double top = 0;
  for (double v : b) top = std::fmax(top, std::fabs(v));
  double gain = top > 0 ? e.peak / top : 0;
  std::vector<int16_t> s(b.size());
  for (size_t i = 0; i < b.size(); ++i) s[i] = int16_t(std::lround(std::fmax(-1.0, std::fmin(1.0, b[i] * gain)) * 32767.0));
  return s;
}

// The music: a bright 64 s loop at 120 beats a minute, 32 bars in four sections that never repeat inside the
// loop (an intro on C G Am F, a verse with the main tune, a chorus on Am F C G with a busier beat and a
// counter-line, a breakdown on F G Em Am with pads and no kick), with bass, plucked arpeggios, a lead, pads,
// kick, snare, claps and hats. Every note is written at its time round the loop, so a tail that runs past the
// end sounds at the start: the loop has no seam.
struct Section {
  int bars;
  int roots[4];   // chord roots in semitones from A4, one chord a bar
  int thirds[4];  // 4 major, 3 minor
  int tune[16];   // the lead: four notes a bar as steps of the pentatonic (-1 rests, 99 holds the last)
  bool kick, busy, pad, counter;
  double lead;    // the lead's level
};

Buffer music(int rate, double seconds) {
  const size_t n = size_t(rate * seconds);
  Buffer out(n, 0.0);
  const double beat = 0.5;
  auto add = [&](double start, double length, const std::function<double(double)>& voice) {
    const auto first = size_t(std::llround(start * rate));
    const auto count = size_t(length * rate);
    for (size_t i = 0; i < count; ++i) out[(first + i) % n] += voice(double(i) / rate);
  };
  auto note = [](int semitonesFromA4) { return 440.0 * std::pow(2.0, semitonesFromA4 / 12.0); };
  const int C = -9, G = -2, A = 0, F = -4, E = -5;
  // The song, fixed: the same loop every build.
  const Section song[] = {
      {8, {C, G, A, F}, {4, 4, 3, 4}, {-1, -1, -1, -1, 4, 99, 3, 99, 2, 99, 3, 99, 4, 99, 99, 99}, true, false, true, false, 0.16},
      {8, {C, G, A, F}, {4, 4, 3, 4}, {4, 5, 6, 5, 4, 3, 2, 3, 4, 6, 7, 6, 5, 4, 3, 1}, true, false, false, false, 0.22},
      {8, {A, F, C, G}, {3, 4, 4, 4}, {6, 7, 8, 7, 6, 5, 4, 99, 5, 6, 7, 99, 8, 7, 6, 5}, true, true, false, true, 0.22},
      {8, {F, G, E, A}, {4, 4, 3, 3}, {7, 99, 6, 99, 5, 99, 4, 99, 3, 99, 4, 5, 6, 99, 99, 99}, false, false, true, false, 0.18},
  };
  const int scale[] = {-9, -7, -5, -2, 0, 3, 5, 7, 10, 12};  // C major pentatonic from C4
  Noise noise(0x5EEDu);
  Buffer hatNoise(size_t(0.06 * rate)), snareNoise(size_t(0.22 * rate));
  for (auto& v : hatNoise) v = noise.white();
  for (auto& v : snareNoise) v = noise.white();
  auto pluck = [](double f, double level, double tau) {
    return [f, level, tau](double u) {
      double v = std::sin(kTau * f * u) + 0.3 * std::sin(kTau * 2 * f * u) + 0.12 * std::sin(kTau * 3 * f * u);
      return v * attackDecay(u, 0.003, tau) * level;
    };
  };
  int bar = 0;
  for (const Section& sec : song) {
    for (int sb = 0; sb < sec.bars; ++sb, ++bar) {
      const int c = sb % 4;
      const double t0 = bar * 4 * beat;
      const int root = sec.roots[c], third = sec.thirds[c];
      const double fRoot = note(root - 24), fThird = note(root + third), fFifth = note(root + 7), fTop = note(root + 12);
      const bool lastBar = sb == sec.bars - 1;
      // A section's second half grows: the intro's beat comes in, the tune gains a harmony below it.
      const bool second = sb >= sec.bars / 2;
      const bool kick = sec.kick && (second || bar >= 8);
      // Bass: root on the beats and a fifth on the off-beats of 2 and 4; the chorus walks in eighths.
      for (int e = 0; e < (sec.busy ? 8 : 4); ++e) {
        double step = sec.busy ? beat / 2 : beat;
        double f = (e % 2) ? fRoot * (sec.busy ? 2.0 : 1.5) : fRoot;
        add(t0 + e * step, 0.45, [f, step](double u) {
          return (std::sin(kTau * f * u) + 0.35 * std::sin(kTau * 2 * f * u) + 0.1 * std::sin(kTau * 3 * f * u)) *
                 attackDecay(u, 0.004, step * 0.32) * 0.5;
        });
      }
      // Plucked chord arpeggio in eighths (sixteenths in the chorus's second half).
      const double arp[4] = {fThird, fFifth, fTop, fFifth};
      const int plucks = (sec.busy && sb >= 4) ? 16 : 8;
      for (int e = 0; e < plucks; ++e) add(t0 + e * 4 * beat / plucks, 0.4, pluck(arp[e % 4], 0.14, 0.08));
      // Pads: the triad held through the bar, soft chorused saws through a gentle low-pass.
      if (sec.pad) {
        const double fs[3] = {note(root - 12), note(root - 12 + third), note(root - 12 + 7)};
        add(t0, 4 * beat + 0.4, [fs, beat](double u) {
          double v = 0;
          for (double f : fs)
            for (double detune : {0.997, 1.003}) {
              double ph = std::fmod(f * detune * u, 1.0);
              v += (2.0 * ph - 1.0) * 0.5 + std::sin(kTau * f * detune * u);
            }
          double env = std::fmin(1.0, u / 0.25) * (u < 4 * beat ? 1.0 : std::exp(-(u - 4 * beat) / 0.1));
          return v * env * 0.028;
        });
      }
      // The lead: notes of the pentatonic, each held until the next note or rest.
      for (int k = 0; k < 4; ++k) {
        const int idx = sec.tune[c * 4 + k];
        if (idx < 0 || idx == 99) continue;
        int len = 1;
        while (k + len < 4 && sec.tune[c * 4 + k + len] == 99) ++len;
        const double held = beat * len * 0.92;
        auto lead = [held](double f, double level) {
          return [f, held, level](double u) {
            double vib = 1.0 + 0.005 * std::sin(kTau * 5.5 * u) * std::fmin(1.0, u / 0.3);
            double env = attackDecay(u, 0.008, held * 0.9) * (u < held ? 1.0 : std::exp(-(u - held) / 0.06));
            double ph = kTau * f * vib * u;
            return (std::sin(ph) + 0.25 * std::sin(2 * ph) + 0.12 * std::sin(3 * ph)) * env * level;
          };
        };
        add(t0 + k * beat, held + 0.3, lead(note(scale[idx] + 12), sec.lead));
        if (second && bar >= 8 && idx >= 2) add(t0 + k * beat, held + 0.3, lead(note(scale[idx - 2] + 12), sec.lead * 0.45));
      }
      // The chorus's counter-line: a high bell on the first and third beats.
      if (sec.counter)
        for (int k = 0; k < 4; k += 2) add(t0 + k * beat + beat / 2, 0.9, [f = note(root + 24 + (k ? 7 : third))](double u) { return bell(u, f, 0.25) * 0.05; });
      // Drums: kick on 1 and 3 (and the and of 4 in the chorus), snare or clap on 2 and 4, hats on the eighths.
      for (int b = 0; b < 4; ++b) {
        const double at = t0 + b * beat;
        if (kick && (b % 2 == 0))
          add(at, 0.3, [](double u) { return std::sin(kTau * glide(120.0, 45.0, u, 0.12) * u) * attackDecay(u, 0.002, 0.09) * 0.7; });
        if (kick && sec.busy && b == 3)
          add(at + beat / 2, 0.3, [](double u) { return std::sin(kTau * glide(120.0, 45.0, u, 0.12) * u) * attackDecay(u, 0.002, 0.08) * 0.5; });
        if (b % 2 == 1) {
          auto lp = std::make_shared<LowPass>();
          const double level = kick ? 0.35 : 0.18;
          add(at, 0.22, [&, lp, level](double u) {
            size_t i = std::min(snareNoise.size() - 1, size_t(u * rate));
            return (lp->run(snareNoise[i], 5000.0, rate) * 0.8 + 0.3 * std::sin(kTau * 190.0 * u)) * attackDecay(u, 0.001, 0.05) * level;
          });
        }
        const int hats = (sec.busy || (lastBar && b == 3)) ? 4 : 2;
        for (int h = 0; h < hats; ++h) {
          auto lp = std::make_shared<LowPass>();
          const double level = (h % 2 ? 0.12 : 0.18) * (kick ? 1.0 : 0.6);
          add(at + h * beat / hats, 0.06, [&, lp, level](double u) {
            size_t i = std::min(hatNoise.size() - 1, size_t(u * rate));
            double x = hatNoise[i];
            return (x - lp->run(x, 6000.0, rate)) * attackDecay(u, 0.0005, 0.012) * level;
          });
        }
      }
      // A snare roll into the next section.
      if (lastBar && sec.kick)
        for (int r = 0; r < 4; ++r) {
          auto lp = std::make_shared<LowPass>();
          add(t0 + 3 * beat + r * beat / 4, 0.12, [&, lp, r](double u) {
            size_t i = std::min(snareNoise.size() - 1, size_t(u * rate));
            return lp->run(snareNoise[i], 4000.0, rate) * attackDecay(u, 0.001, 0.035) * (0.12 + 0.05 * r);
          });
        }
    }
  }
  for (auto& v : out) v = softClip(v * 1.2);
  return out;
}

bool write(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  return bool(out);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: soundgen <output folder> [name...]\n");
    return 2;
  }
  const std::string dir = argv[1];
  std::vector<std::string> wanted(argv + 2, argv + argc);
  std::vector<Effect> list = effects();
  list.insert(list.begin(), Effect{"Water", 44100, 2.0, true, 0.6, nullptr});
  // Its peak puts it about 6 dB under the effects (RMS), played at full volume.
  list.push_back(Effect{"Music", 44100, 64.0, true, 0.42, nullptr});
  int made = 0;
  for (auto& e : list) {
    if (!wanted.empty() && std::find(wanted.begin(), wanted.end(), e.name) == wanted.end()) continue;
    Buffer b;
    if (e.sample) {
      b.resize(size_t(e.rate * e.seconds));
      for (size_t i = 0; i < b.size(); ++i) b[i] = e.sample(double(i) / e.rate, e.rate);
    } else {
      b = std::string(e.name) == "Music" ? music(e.rate, e.seconds) : water(e.rate, e.seconds);
    }
    auto clip = eng::Clip::fromSamples(finish(std::move(b), e), 1, e.rate, e.name);
    std::vector<uint8_t> bytes = clip->encodeWav();
    std::string path = dir + "/" + e.name + ".wav";
    if (!write(path, bytes)) {
      std::fprintf(stderr, "soundgen: cannot write %s\n", path.c_str());
      return 1;
    }
    std::printf("%-13s %5d Hz %5.2f s %7zu bytes\n", e.name, e.rate, clip->length(), bytes.size());
    ++made;
  }
  if (made == 0) {
    std::fprintf(stderr, "soundgen: no sound of that name\n");
    return 2;
  }
  return 0;
}
