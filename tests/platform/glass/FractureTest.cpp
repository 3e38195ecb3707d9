/*
 * Checks that fracturePane cuts a pane, centred on the origin, into counter-clockwise triangles
 * that cover it once, and that a seed fixes the pattern. The first test runs a table of panes
 * through bounds, total area and a point count. The second compares patterns from fresh
 * generators, since a generator already drawn from would give another sequence.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "platform/core/Rng.h"
#include "platform/glass/Fracture.h"

using namespace eng;

namespace {

TEST(FractureTest, ShardsTileThePaneWithoutOverlapOrSlivers) {
  struct Row {
    Vec2 size, impact;
    int cracks, rings;
  };
  const Row rows[] = {
      {{1.f, 1.f}, {0.f, 0.f}, 6, 1},
      {{2.f, 3.f}, {0.7f, -1.2f}, 9, 2},
      {{1.5f, 2.5f}, {5.f, 5.f}, 3, 1},  // an impact outside is kept inside
      {{0.8f, 2.f}, {-0.1f, 0.4f}, 0, 0},  // too few cracks and rings are raised
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(testing::Message() << row.size.x << "x" << row.size.y << " cracks " << row.cracks);
    Rng rng(42);
    auto shards = fracturePane({row.size, row.impact, row.cracks, row.rings}, rng);
    ASSERT_GE(shards.size(), 12u);
    float area = 0.f;
    for (const Shard& s : shards) {
      EXPECT_GT(s.area(), 1e-5f);  // counter-clockwise, not degenerate
      for (Vec2 p : {s.a, s.b, s.c}) {
        EXPECT_LE(std::fabs(p.x), 0.5f * row.size.x + 1e-5f);
        EXPECT_LE(std::fabs(p.y), 0.5f * row.size.y + 1e-5f);
      }
      area += s.area();
    }
    // Area alone could hide an overlap that cancels a gap, hence the point count below. The
    // tolerance is relative: 6e-4 for the 2 x 3 pane.
    EXPECT_NEAR(area, row.size.x * row.size.y, 1e-4f * row.size.x * row.size.y);
    // Every point of the pane lies in exactly one shard (an off-grid lattice misses the crack lines).
    auto inside = [](const Shard& s, Vec2 p) {
      auto side = [](Vec2 a, Vec2 b, Vec2 q) { return (b.x - a.x) * (q.y - a.y) - (b.y - a.y) * (q.x - a.x); };
      // The strict signs put a point on a shared edge in no shard at all.
      return side(s.a, s.b, p) > 0.f && side(s.b, s.c, p) > 0.f && side(s.c, s.a, p) > 0.f;
    };
    for (int i = 0; i < 37; ++i)
      for (int j = 0; j < 41; ++j) {
        // Samples stay inside the pane: i = 0 gives 0.5137 / 37 - 0.5 = -0.486 of the width, i =
        // 36 gives 0.487.
        Vec2 p = (Vec2((float(i) + 0.5137f) / 37.f, (float(j) + 0.4719f) / 41.f) - 0.5f) * row.size;
        int hits = 0;
        for (const Shard& s : shards) hits += inside(s, p) ? 1 : 0;
        ASSERT_EQ(hits, 1) << "at " << p.x << ", " << p.y;
      }
  }
}

TEST(FractureTest, SameSeedSamePatternOtherSeedOther) {
  auto pattern = [](uint64_t seed) {
    Rng rng(seed);
    return fracturePane({{1.2f, 2.f}, {0.1f, 0.2f}, 7, 2}, rng);
  };
  auto a = pattern(7), b = pattern(7), c = pattern(8);
  ASSERT_EQ(a.size(), b.size());
  for (size_t i = 0; i < a.size(); ++i) {
    EXPECT_EQ(a[i].a, b[i].a);
    EXPECT_EQ(a[i].b, b[i].b);
    EXPECT_EQ(a[i].c, b[i].c);
  }
  bool differs = a.size() != c.size();
  // Unequal sizes already settle it, so c is not indexed past its end.
  for (size_t i = 0; !differs && i < a.size(); ++i) differs = a[i].b != c[i].b;
  EXPECT_TRUE(differs);
}

}  // namespace
