// Draws the UI's icons as signed-distance images: one 64 x 64 greyscale PNG an icon layer, 128 on the
// outline and brighter inside (6 pixels of field either side), so the UI tints them and draws them sharp at
// any size from the same atlas as its text. Multi-colour icons are layers drawn over one another (a face
// and its features, a gem and its facets).
//   icongen <output folder>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb/stb_image_write.h>

namespace {

constexpr int kSize = 64;
constexpr float kSpread = 6.f;
constexpr float kPi = 3.14159265f;

struct P {
  float x, y;
};
P operator-(P a, P b) { return {a.x - b.x, a.y - b.y}; }
float dot(P a, P b) { return a.x * b.x + a.y * b.y; }
float len(P a) { return std::sqrt(dot(a, a)); }

// Signed distances, negative inside; image pixels, y down.
using Sdf = std::function<float(P)>;

Sdf circle(P c, float r) {
  return [=](P p) { return len(p - c) - r; };
}
Sdf segment(P a, P b, float halfWidth) {
  return [=](P p) {
    P pa = p - a, ba = b - a;
    float h = std::clamp(dot(pa, ba) / dot(ba, ba), 0.f, 1.f);
    return len(P{pa.x - ba.x * h, pa.y - ba.y * h}) - halfWidth;
  };
}
Sdf box(P c, P half, float round) {
  return [=](P p) {
    float dx = std::fabs(p.x - c.x) - half.x + round, dy = std::fabs(p.y - c.y) - half.y + round;
    float outside = len(P{std::max(dx, 0.f), std::max(dy, 0.f)});
    return outside + std::min(std::max(dx, dy), 0.f) - round;
  };
}
// A convex or concave polygon (even-odd inside test).
Sdf polygon(std::vector<P> v) {
  return [=](P p) {
    float d = 1e9f;
    bool inside = false;
    for (size_t i = 0, j = v.size() - 1; i < v.size(); j = i++) {
      P e = v[j] - v[i], w = p - v[i];
      float h = std::clamp(dot(w, e) / dot(e, e), 0.f, 1.f);
      d = std::min(d, len(P{w.x - e.x * h, w.y - e.y * h}));
      if ((v[i].y > p.y) != (v[j].y > p.y) && p.x < (v[j].x - v[i].x) * (p.y - v[i].y) / (v[j].y - v[i].y) + v[i].x) inside = !inside;
    }
    return inside ? -d : d;
  };
}
// An arc of a ring: centre, radius, half thickness, from angle a0 to a1 (radians, y down, 0 = right).
Sdf arc(P c, float r, float halfWidth, float a0, float a1) {
  P s{c.x + r * std::cos(a0), c.y + r * std::sin(a0)}, e{c.x + r * std::cos(a1), c.y + r * std::sin(a1)};
  return [=](P p) {
    float a = std::atan2(p.y - c.y, p.x - c.x);
    auto within = [&](float x) {
      float t = x;
      while (t < a0) t += 2 * kPi;
      return t <= a1;
    };
    if (within(a) || within(a + 2 * kPi)) return std::fabs(len(p - c) - r) - halfWidth;
    return std::min(len(p - s), len(p - e)) - halfWidth;
  };
}
Sdf unite(std::vector<Sdf> parts) {
  return [=](P p) {
    float d = 1e9f;
    for (auto& f : parts) d = std::min(d, f(p));
    return d;
  };
}
Sdf cut(Sdf a, Sdf b) {
  return [=](P p) { return std::max(a(p), -b(p)); };
}
Sdf intersect(Sdf a, Sdf b) {
  return [=](P p) { return std::max(a(p), b(p)); };
}
// A five-pointed star, point up.
Sdf star(P c, float outer, float inner) {
  std::vector<P> v;
  for (int i = 0; i < 10; ++i) {
    float a = -kPi / 2 + float(i) * kPi / 5;
    float r = i % 2 ? inner : outer;
    v.push_back({c.x + r * std::cos(a), c.y + r * std::sin(a)});
  }
  return polygon(v);
}

bool write(const std::string& dir, const std::string& name, const Sdf& f) {
  std::vector<unsigned char> px(kSize * kSize);
  for (int y = 0; y < kSize; ++y)
    for (int x = 0; x < kSize; ++x) {
      // Samples at pixel centres, so a shape centred on 32 comes out symmetric across the 64
      // pixels.
      float d = f(P{x + 0.5f, y + 0.5f});
      // The sign flips here, as distances are negative inside: -6 gives 255, 0 gives 128 and 6
      // gives 1. The clamp keeps values farther out from wrapping in the byte.
      px[size_t(y) * kSize + x] = (unsigned char)std::lround(std::clamp(128.f - d * (127.f / kSpread), 0.f, 255.f));
    }
  std::string path = dir + "/" + name + ".png";
  // The folder must exist already, because the PNG writer doesn't create it.
  if (!stbi_write_png(path.c_str(), kSize, kSize, 1, px.data(), kSize)) {
    std::fprintf(stderr, "icongen: cannot write %s\n", path.c_str());
    return false;
  }
  std::printf("icongen: %s\n", path.c_str());
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: icongen <output folder>\n");
    return 2;
  }
  const std::string dir = argv[1];
  std::vector<std::pair<std::string, Sdf>> icons;
  icons.push_back({"tick", unite({segment({14, 34}, {27, 47}, 5.5f), segment({27, 47}, {51, 17}, 5.5f)})});
  icons.push_back({"cross", unite({segment({17, 17}, {47, 47}, 5.5f), segment({47, 17}, {17, 47}, 5.5f)})});
  // A cog: a disc with eight teeth and a hole.
  {
    std::vector<Sdf> teeth{circle({32, 32}, 19.f)};
    for (int i = 0; i < 8; ++i) {
      float a = i * kPi / 4;
      teeth.push_back(segment({32 + 14 * std::cos(a), 32 + 14 * std::sin(a)}, {32 + 24 * std::cos(a), 32 + 24 * std::sin(a)}, 4.5f));
    }
    icons.push_back({"cog", cut(unite(teeth), circle({32, 32}, 7.5f))});
  }
  icons.push_back({"gem", polygon({{32, 6}, {56, 24}, {32, 58}, {8, 24}})});
  icons.push_back({"gem-facets", unite({segment({10, 24}, {54, 24}, 1.4f), segment({21, 24}, {32, 56}, 1.4f), segment({43, 24}, {32, 56}, 1.4f),
                                        segment({21, 24}, {32, 8}, 1.4f), segment({43, 24}, {32, 8}, 1.4f)})});
  icons.push_back({"key", unite({cut(circle({20, 32}, 13.f), circle({20, 32}, 6.5f)), segment({30, 32}, {57, 32}, 4.f),
                                 segment({49, 32}, {49, 43}, 3.5f), segment({56, 32}, {56, 41}, 3.5f)})});
  icons.push_back({"sound", unite({polygon({{8, 24}, {19, 24}, {32, 12}, {32, 52}, {19, 40}, {8, 40}}), arc({34, 32}, 11.f, 2.5f, -0.8f, 0.8f),
                                   arc({34, 32}, 20.f, 2.5f, -0.8f, 0.8f)})});
  icons.push_back({"music", unite({circle({21, 48}, 8.f), segment({28, 46}, {28, 12}, 3.f), segment({28, 12}, {48, 20}, 3.5f),
                                   segment({48, 20}, {48, 40}, 3.f), circle({41, 42}, 7.f)})});
  icons.push_back({"face", circle({32, 32}, 28.f)});
  icons.push_back({"face-happy", unite({circle({22, 25}, 4.5f), circle({42, 25}, 4.5f), arc({32, 30}, 15.f, 3.2f, 0.45f, kPi - 0.45f)})});
  icons.push_back({"face-angry", unite({circle({22, 29}, 4.f), circle({42, 29}, 4.f), segment({14, 18}, {27, 23}, 3.f), segment({50, 18}, {37, 23}, 3.f),
                                        arc({32, 56}, 14.f, 3.2f, kPi + 0.6f, 2 * kPi - 0.6f)})});
  // Emoji layers, each tinted by the UI and drawn over the face (see the scene's face_icon): a darker rim,
  // a shine, and the features of a laugh, starry eyes, anger and tears.
  {
    const Sdf grin = cut(circle({32, 37}, 15.f), box({32, 26}, {17, 11}, 0.f));
    icons.push_back({"face-rim", circle({32, 32}, 31.f)});
    icons.push_back({"face-shine", cut(circle({27, 24}, 19.f), circle({31, 29}, 19.f))});
    icons.push_back({"face-laugh-eyes", unite({arc({21, 28}, 6.5f, 2.6f, kPi + 0.35f, 2 * kPi - 0.35f),
                                               arc({43, 28}, 6.5f, 2.6f, kPi + 0.35f, 2 * kPi - 0.35f)})});
    icons.push_back({"face-grin", grin});
    icons.push_back({"face-teeth", intersect(box({32, 39.5f}, {14, 2.6f}, 0.5f), grin)});
    icons.push_back({"face-tongue", intersect(circle({32, 50}, 7.f), grin)});
    icons.push_back({"face-cheeks", unite({circle({13, 40}, 5.f), circle({51, 40}, 5.f)})});
    icons.push_back({"face-star-eyes", unite({star({21, 26}, 9.f, 4.f), star({43, 26}, 9.f, 4.f)})});
    icons.push_back({"face-smile", arc({32, 33}, 15.f, 3.4f, 0.35f, kPi - 0.35f)});
    icons.push_back({"face-angry-brows", unite({segment({13, 18}, {27, 25}, 3.2f), segment({51, 18}, {37, 25}, 3.2f)})});
    icons.push_back({"face-angry-eyes", unite({cut(circle({22, 31}, 5.f), segment({10, 22}, {30, 30}, 2.5f)),
                                               cut(circle({42, 31}, 5.f), segment({54, 22}, {34, 30}, 2.5f))})});
    icons.push_back({"face-gritted", box({32, 46}, {13, 6}, 3.5f)});
    icons.push_back({"face-gritted-teeth", box({32, 46}, {11, 3.6f}, 1.8f)});
    icons.push_back({"face-gritted-lines", unite({segment({20, 46}, {44, 46}, 0.9f), segment({26.5f, 42}, {26.5f, 50}, 0.9f),
                                                  segment({32, 42}, {32, 50}, 0.9f), segment({37.5f, 42}, {37.5f, 50}, 0.9f)})});
    icons.push_back({"face-sad-eyes", unite({circle({22, 30}, 4.5f), circle({42, 30}, 4.5f), segment({14, 22}, {26, 18}, 2.2f),
                                             segment({50, 22}, {38, 18}, 2.2f)})});
    icons.push_back({"face-eye-shine", unite({circle({23.5f, 28.5f}, 1.6f), circle({43.5f, 28.5f}, 1.6f)})});
    icons.push_back({"face-sad-mouth", arc({32, 53}, 11.f, 3.f, kPi + 0.55f, 2 * kPi - 0.55f)});
    icons.push_back({"face-tear", unite({circle({16, 44}, 4.5f), polygon({{16, 33}, {20.2f, 42}, {11.8f, 42}})})});
  }
  icons.push_back({"chest", unite({box({32, 44}, {24, 13}, 3.f), box({32, 25}, {26, 9}, 6.f)})});
  icons.push_back({"chest-bands", unite({box({18, 38}, {3, 20}, 1.f), box({46, 38}, {3, 20}, 1.f), box({32, 36}, {5, 6}, 2.f)})});
  icons.push_back({"triangle", polygon({{32, 8}, {58, 54}, {6, 54}})});
  icons.push_back({"square", box({32, 32}, {23, 23}, 2.f)});
  icons.push_back({"circle", circle({32, 32}, 25.f)});
  // The quiz's other shapes (its star is the complete card's, below): regular polygons point up, a diamond, a half disc.
  auto regular = [](int n) {
    std::vector<P> v;
    for (int i = 0; i < n; ++i) {
      float a = -kPi / 2 + float(i) * 2.f * kPi / float(n);
      v.push_back({32 + 26 * std::cos(a), 33 + 26 * std::sin(a)});
    }
    return polygon(v);
  };
  icons.push_back({"pentagon", regular(5)});
  icons.push_back({"hexagon", regular(6)});
  icons.push_back({"heptagon", regular(7)});
  icons.push_back({"octagon", regular(8)});
  icons.push_back({"diamond", polygon({{32, 4}, {54, 32}, {32, 60}, {10, 32}})});
  icons.push_back({"semicircle", intersect(circle({32, 44}, 27.f), box({32, 30}, {30, 14}, 0.f))});
  // The shop's upgrades: a lightning bolt for power, a clock for the reward that grows while away.
  // The end screen's rating.
  icons.push_back({"star", star({32, 34}, 28.f, 12.f)});
  icons.push_back({"bolt", polygon({{38, 4}, {14, 36}, {30, 36}, {24, 60}, {50, 26}, {34, 26}})});
  icons.push_back({"clock", unite({cut(circle({32, 32}, 26.f), circle({32, 32}, 20.f)), segment({32, 32}, {32, 17}, 3.2f),
                                   segment({32, 32}, {43, 38}, 3.2f), circle({32, 32}, 4.f)})});
  for (auto& [name, f] : icons)
    if (!write(dir, name, f)) return 1;
  return 0;
}
