// Our tweens against Debian's libtweeny, side by side in one process: the same workload (N live tweens,
// out-quadratic, one frame of 1/60 s per update), each iteration updating ours and then theirs once, so both
// see the same machine load. Reported per tween per frame, with the ratio theirs / ours (above 1: ours faster).
#include <benchmark/benchmark.h>
#include <tweeny/tweeny.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <vector>

#include "platform/engine/Engine.h"
#include "platform/scene/Scene.h"
#include "platform/tween/TweenSystem.h"

namespace {

using namespace eng;
using Clock = std::chrono::steady_clock;

constexpr float kFrame = 1.f / 60.f;
// libtweeny keeps a duration in 16 bits (during(1e9) became 51,712 and its tweens ended after 4 frames): it
// counts frames here, 65,535 of them, and ours last as long, so both run all through a benchmark.
constexpr uint16_t kFrames = 65535;
constexpr int32_t kTheirFrame = 1;
constexpr float kSeconds = float(kFrames) / 60.f;

double seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

void report(benchmark::State& state, int n, double ours, double theirs) {
  const double frames = double(state.iterations()) * n;
  state.counters["ours_ns"] = ours / frames * 1e9;
  state.counters["tweeny_ns"] = theirs / frames * 1e9;
  state.counters["ratio"] = ours > 0 ? theirs / ours : 0;
}

// Both sides must still be running at the end and show the same values: else they did not do the same work.
bool sameWork(benchmark::State& state, float ours, float theirs, float progress) {
  if (progress >= 1.f) {
    state.SkipWithError("libtweeny's tweens ended inside the run");
    return false;
  }
  // libtweeny's value trails its own count by one frame (what its step returns is where that step began), so
  // one frame's change is allowed on top: early in the run that is a thousandth of the value or more.
  const float oneFrame = std::fabs(theirs) / std::max(1.f, progress * float(kFrames) - 1.f);
  if (std::fabs(ours - theirs) > 1e-3f * std::max(1.f, std::fabs(theirs)) + oneFrame) {
    state.SkipWithError("the two sides' values disagree at the end");
    return false;
  }
  return true;
}

// One frame of ours, then one of theirs, each iteration, after a first frame of each that settles ours;
// reports both.
template <class OurFrame, class TheirFrame>
void sideBySide(benchmark::State& state, int n, OurFrame ourFrame, TheirFrame theirFrame) {
  ourFrame();
  theirFrame();
  double ours = 0, other = 0;
  for (auto _ : state) {
    const auto a = Clock::now();
    ourFrame();
    const auto b = Clock::now();
    theirFrame();
    const auto c = Clock::now();
    ours += seconds(b - a);
    other += seconds(c - b);
  }
  report(state, n, ours, other);
}

template <class TheirFrame>
void sideBySide(benchmark::State& state, int n, TweenSystem& tw, TheirFrame theirFrame) {
  sideBySide(state, n, [&] { tw.update(kFrame); }, theirFrame);
}

// libtweeny's side of the position workloads: N root objects of the same kind as ours, each moved by a
// tween stepped as three floats and set on the object.
struct TheirPositions {
  TheirPositions(Engine& engine, int n) {
    tweens.reserve(n);
    for (int i = 0; i < n; ++i) objects.push_back(&engine.scene().create("T"));
    for (int i = 0; i < n; ++i)
      tweens.push_back(tweeny::from(0.f, 0.f, 0.f).to(float(i), 1.f, 2.f).during(kFrames).via(tweeny::easing::quadraticOut));
  }
  void frame() {
    for (size_t i = 0; i < tweens.size(); ++i) {
      const auto& v = tweens[i].step(kTheirFrame);
      objects[i]->placement().setLocalPosition(Vec3(v[0], v[1], v[2]));
    }
  }
  std::vector<SceneObject*> objects;
  std::vector<tweeny::tween<float, float, float>> tweens;
};

// libtweeny's side of the float benchmarks: the same N floats, out-quadratic, stepped and stored each frame.
void floatsSideBySide(benchmark::State& state, int n, TweenSystem& tw, std::vector<float>& ourValues) {
  std::vector<float> theirValues(n, 0.f);
  std::vector<tweeny::tween<float>> theirs;
  theirs.reserve(n);
  for (int i = 0; i < n; ++i) theirs.push_back(tweeny::from(0.f).to(float(i)).during(kFrames).via(tweeny::easing::quadraticOut));
  sideBySide(state, n, tw, [&] {
    for (int i = 0; i < n; ++i) theirValues[i] = theirs[i].step(kTheirFrame);
  });
  benchmark::DoNotOptimize(ourValues.data());
  benchmark::DoNotOptimize(theirValues.data());
  sameWork(state, ourValues[n - 1], theirValues[n - 1], theirs[n - 1].progress());
}

// Value tweens: a float each, ours bound to the float, theirs stepped and its value stored.
void BM_FloatSideBySide(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  Engine engine;
  TweenSystem& tw = engine.tweens();
  std::vector<float> ourValues(n, 0.f);
  for (int i = 0; i < n; ++i) tw.value(ourValues[i], float(i), kSeconds);
  floatsSideBySide(state, n, tw, ourValues);
}
BENCHMARK(BM_FloatSideBySide)->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond);

// Value tweens through a getter and a setter (the form callbacks use), against the same libtweeny loop.
void BM_FloatFunctionSideBySide(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  Engine engine;
  TweenSystem& tw = engine.tweens();
  std::vector<float> ourValues(n, 0.f);
  for (int i = 0; i < n; ++i) {
    float* v = &ourValues[i];
    tw.value([v] { return *v; }, [v](float x) { *v = x; }, float(i), kSeconds);
  }
  floatsSideBySide(state, n, tw, ourValues);
}
BENCHMARK(BM_FloatFunctionSideBySide)->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond);

// Position tweens: N root objects moved; theirs are stepped as three floats and set on the same kind of objects.
void BM_PositionSideBySide(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  Engine engine;
  TweenSystem& tw = engine.tweens();
  std::vector<SceneObject*> ourObjects;
  for (int i = 0; i < n; ++i) ourObjects.push_back(&engine.scene().create("O"));
  TheirPositions theirs(engine, n);
  for (int i = 0; i < n; ++i) tw.move(*ourObjects[i], Vec3(float(i), 1.f, 2.f), kSeconds);
  sideBySide(state, n, tw, [&] { theirs.frame(); });
  benchmark::DoNotOptimize(ourObjects.back()->placement().localPosition());
  benchmark::DoNotOptimize(theirs.objects.back()->placement().localPosition());
  sameWork(state, ourObjects.back()->placement().localPosition().x, theirs.objects.back()->placement().localPosition().x,
           theirs.tweens.back().progress());
}
BENCHMARK(BM_PositionSideBySide)->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond);

// The floor under position tweens: the same objects, and in place of our tween pass only the store of a
// position where a move writes it (each placement's dense slot, in the order the objects were made), against
// the same libtweeny pass. No tween layout can go below what this costs.
void BM_PositionStoreOnlySideBySide(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  Engine engine;
  std::vector<SceneObject*> ourObjects;
  for (int i = 0; i < n; ++i) ourObjects.push_back(&engine.scene().create("O"));
  std::vector<PoseSlot*> slots;
  for (SceneObject* o : ourObjects) slots.push_back(&o->placement().poseSlot());
  TheirPositions theirs(engine, n);
  float x = 0.f;
  auto store = [&] {
    x += 1.f;
    for (int i = 0; i < n; ++i) slots[i]->pos = Vec3(x, 1.f, 2.f);
  };
  sideBySide(state, n, store, [&] { theirs.frame(); });
  benchmark::DoNotOptimize(ourObjects.back()->placement().localPosition());
  if (theirs.tweens.back().progress() >= 1.f) state.SkipWithError("libtweeny's tweens ended inside the run");
}
BENCHMARK(BM_PositionStoreOnlySideBySide)->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
