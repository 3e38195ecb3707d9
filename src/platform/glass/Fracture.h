// The crack pattern of a shattered rectangular pane: radial cracks from an impact point crossed by rings,
// cut into triangles that tile the pane exactly. Pure geometry, in the pane's local plane.
#pragma once
#include <cstddef>
#include <vector>

#include "platform/core/Math.h"

namespace eng {

class Rng;

struct Shard {
  Vec2 a, b, c;  // counter-clockwise
  Vec2 centroid() const { return (a + b + c) / 3.f; }
  float area() const;
};

struct FractureParams {
  Vec2 size{1.f, 1.f};  // the pane's width and height; centred on the origin
  Vec2 impact{0.f, 0.f};  // kept inside the pane
  int cracks = 6;        // radial cracks besides the four towards the corners
  int rings = 1;         // crack rings between the impact and the edges
};

// Draws from rng in a fixed order, so a seeded engine gives the same pattern every time.
std::vector<Shard> fracturePane(const FractureParams& params, Rng& rng);
// The same into `out` (cleared first), which allocates nothing once it holds maxShards(params).
void fracturePane(const FractureParams& params, Rng& rng, std::vector<Shard>& out);
// The most shards a pane of these parameters can break into.
size_t maxShards(const FractureParams& params);

}  // namespace eng
