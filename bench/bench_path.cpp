// Course path costs: a follower's per-frame queries, the re-projection after a change, and a rebuild.
#include <benchmark/benchmark.h>

#include <cmath>

#include "platform/engine/Engine.h"
#include "platform/engine/EngineRegistration.h"
#include "platform/path/CoursePath.h"
#include "platform/scene/Scene.h"
#include "platform/scene/TypeRegistry.h"

using namespace eng;

namespace {

// A winding course of n control points, about 300 world units long for 60 points.
CoursePath& makeCourse(Engine& engine, int n) {
  registerPathTypes(TypeRegistry::global());
  auto& path = engine.scene().create("Course").add<CoursePath>();
  // z runs from 0 to 5 * (n - 1), so 60 points end at z = 295, while x swings up to 6 units to
  // either side.
  for (int i = 0; i < n; ++i) path.points.push_back({6.f * std::sin(0.7f * float(i)), 0.f, 5.f * float(i)});
  return path;
}

void BM_PointAndRotation(benchmark::State& state) {
  Engine engine;
  CoursePath& path = makeCourse(engine, int(state.range(0)));
  // Read before the timed loop, so the loop holds only the two queries and the wrap.
  const float len = path.length();
  float d = 0.f;
  for (auto _ : state) {
    d += 0.137f;
    // The step is far shorter than the course, so one subtraction brings d back into range and the
    // queries never run past the end.
    if (d > len) d -= len;
    benchmark::DoNotOptimize(path.pointAtDistance(d, EndOfPath::Stop));
    benchmark::DoNotOptimize(path.rotationAtDistance(d, EndOfPath::Stop));
  }
}
BENCHMARK(BM_PointAndRotation)->Arg(8)->Arg(60)->Arg(400);

void BM_ClosestDistance(benchmark::State& state) {
  Engine engine;
  CoursePath& path = makeCourse(engine, int(state.range(0)));
  float z = 0.f;
  for (auto _ : state) {
    // The wrap comes only once z has passed 5 * n, beyond the last point: with 8 points that point
    // is at z = 35 and the limit is 40, so a few queries lie past the end.
    z = z > 5.f * float(state.range(0)) ? 0.f : z + 1.3f;
    benchmark::DoNotOptimize(path.closestDistance({1.f, 0.5f, z}));
  }
}
BENCHMARK(BM_ClosestDistance)->Arg(8)->Arg(60)->Arg(400);

void BM_RebuildAfterMove(benchmark::State& state) {
  Engine engine;
  CoursePath& path = makeCourse(engine, int(state.range(0)));
  float x = 0.f;
  for (auto _ : state) {
    x += 0.01f;
    // x differs on every pass, so the length asked for next always follows a real move; the cost
    // of setPosition is timed with it.
    path.placement().setPosition({x, 0.f, 0.f});
    benchmark::DoNotOptimize(path.length());
  }
}
BENCHMARK(BM_RebuildAfterMove)->Arg(8)->Arg(60)->Arg(400);

}  // namespace

BENCHMARK_MAIN();
