// Synthesises the game's short sound effects as 16-bit mono WAV files. Every noise source is seeded, so
// running it again writes the same bytes.
//   soundgen <output folder> [name...]      (no names: all of them)
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <functional>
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

  // A whoosh: band-passed noise sweeping up and back down.
  list.push_back({"DoorPass", 44100, 0.6, false, 0.8, [noise = Noise(0xD0025u), bp = BandPass{}](double t, double rate) mutable {
                    double centre = t < 0.3 ? glide(300.0, 2400.0, t, 0.3) : glide(2400.0, 700.0, t - 0.3, 0.3);
                    return bp.run(noise.white(), centre, 1.4, rate) * hump(t, 0.6, 0.5) * 3.0;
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
                    double env = std::fmin(1.0, t / 0.03) * (t > 0.75 ? std::fmax(0.0, 1.0 - (t - 0.75) / 0.15) : 1.0);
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

// The music: a bright 32 s loop at 120 beats a minute (16 bars of C, G, Am, F) with bass, plucked chords,
// a pentatonic tune, kick, snare and hats. Every note is written at its time round the loop, so a tail
// that runs past the end sounds at the start: the loop has no seam.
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
  // Chord roots from A4 (C4 = -9) and the triads over them.
  const int roots[4] = {-9, -2, 0, -4};  // C G A F
  const int thirds[4] = {4, 4, 3, 4};
  Noise noise(0x5EEDu);
  const int bars = int(seconds / (4 * beat) + 0.5);
  // A tune of the C major pentatonic, fixed: the same loop every build.
  const int scale[] = {-9, -7, -5, -2, 0, 3, 5, 7};
  const int tune[16] = {4, 5, 6, 5, 4, 3, 2, 3, 4, 6, 7, 6, 5, 4, 3, 1};
  for (int bar = 0; bar < bars; ++bar) {
    const int c = bar % 4;
    const double t0 = bar * 4 * beat;
    const double fRoot = note(roots[c] - 24), fThird = note(roots[c] + thirds[c]), fFifth = note(roots[c] + 7), fTop = note(roots[c] + 12);
    // Bass on the beats, a fifth on the off-beats of 2 and 4.
    for (int b = 0; b < 4; ++b) {
      double f = b % 2 ? fRoot * 1.5 : fRoot;
      add(t0 + b * beat, 0.45, [f](double u) {
        return (std::sin(kTau * f * u) + 0.35 * std::sin(kTau * 2 * f * u)) * attackDecay(u, 0.004, 0.16) * 0.5;
      });
    }
    // Plucked chord arpeggio in eighths.
    const double arp[4] = {fThird, fFifth, fTop, fFifth};
    for (int e = 0; e < 8; ++e) {
      double f = arp[e % 4];
      add(t0 + e * beat / 2, 0.4, [f](double u) {
        double v = std::sin(kTau * f * u) + 0.3 * std::sin(kTau * 2 * f * u) + 0.12 * std::sin(kTau * 3 * f * u);
        return v * attackDecay(u, 0.003, 0.09) * 0.16;
      });
    }
    // The tune: two notes a beat for half the loop, then held notes, so it breathes.
    for (int k = 0; k < 4; ++k) {
      const int idx = tune[(bar % 4) * 4 + k];
      const double f = note(scale[idx] + 12);
      const bool busy = (bar / 4) % 2 == 0;
      const double len = busy ? beat * 0.9 : beat * 1.8;
      if (!busy && k % 2) continue;
      add(t0 + k * beat, len + 0.3, [f, len](double u) {
        double vib = 1.0 + 0.004 * std::sin(kTau * 5.5 * u);
        double env = attackDecay(u, 0.01, len * 0.8) * (u < len ? 1.0 : std::exp(-(u - len) / 0.06));
        return (std::sin(kTau * f * vib * u) + 0.2 * std::sin(kTau * 2 * f * u)) * env * 0.22;
      });
    }
    // Drums: kick on 1 and 3, snare on 2 and 4, hats on the eighths.
    for (int b = 0; b < 4; ++b) {
      const double at = t0 + b * beat;
      if (b % 2 == 0) add(at, 0.3, [](double u) { return std::sin(kTau * glide(120.0, 45.0, u, 0.12) * u) * attackDecay(u, 0.002, 0.09) * 0.7; });
      Buffer snare(size_t(0.2 * rate)), hat(size_t(0.06 * rate));
      for (auto& v : snare) v = noise.white();
      for (auto& v : hat) v = noise.white();
      if (b % 2 == 1) {
        LowPass lp;
        add(at, 0.2, [&, rate](double u) {
          size_t i = std::min(snare.size() - 1, size_t(u * rate));
          return (lp.run(snare[i], 5000.0, rate) * 0.8 + 0.3 * std::sin(kTau * 190.0 * u)) * attackDecay(u, 0.001, 0.05) * 0.35;
        });
      }
      for (int h = 0; h < 2; ++h) {
        LowPass lp;
        add(at + h * beat / 2, 0.06, [&, rate](double u) {
          size_t i = std::min(hat.size() - 1, size_t(u * rate));
          double x = hat[i];
          return (x - lp.run(x, 6000.0, rate)) * attackDecay(u, 0.0005, 0.012) * 0.18;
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
  list.push_back(Effect{"Music", 22050, 32.0, true, 0.7, nullptr});  // bass, pads and hats need no more; half the download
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
