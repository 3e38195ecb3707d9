// Tween system costs: per active position tween per frame, and heap use of making and completing tweens
// once the pools are warm (counted with a replaced global operator new).
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <vector>

#include "platform/engine/Engine.h"
#include "platform/scene/Scene.h"
#include "platform/tween/TweenSystem.h"

namespace {
std::atomic<size_t> gAllocations{0};
}  // namespace

// The replacements pair malloc with free by design; the compiler cannot see that through operator new.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

void* operator new(std::size_t n) {
  gAllocations.fetch_add(1, std::memory_order_relaxed);
  if (void* p = std::malloc(n ? n : 1)) return p;
  throw std::bad_alloc();
}
void* operator new[](std::size_t n) { return operator new(n); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }

namespace {

using namespace eng;

// N objects at the scene root, each moved by a long tween with the default ease.
void BM_PositionTweensPerFrame(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  Engine engine;
  std::vector<SceneObject*> objects;
  for (int i = 0; i < n; ++i) objects.push_back(&engine.scene().create("O"));
  TweenSystem& tw = engine.tweens();
  for (int i = 0; i < n; ++i) tw.move(*objects[i], Vec3(float(i), 1.f, 2.f), 1e6f);
  tw.update(0.016f);
  const size_t before = gAllocations.load();
  for (auto _ : state) tw.update(0.016f);
  state.counters["allocs"] = double(gAllocations.load() - before);
  state.counters["per_tween"] = benchmark::Counter(double(n), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
  benchmark::DoNotOptimize(objects.back()->placement().position());
}
BENCHMARK(BM_PositionTweensPerFrame)->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond);

// Each iteration makes a burst of tweens with identifiers, eases and a completion callback, and one frame
// completes and frees them all. After warm-up the pools are reused and nothing touches the heap.
void BM_MakeAndCompleteWarm(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  Engine engine;
  std::vector<SceneObject*> objects;
  for (int i = 0; i < n; ++i) objects.push_back(&engine.scene().create("O"));
  TweenSystem& tw = engine.tweens();
  int completions = 0;
  auto burst = [&] {
    for (int i = 0; i < n; ++i) {
      tw.move(*objects[i], Vec3(1.f), 0.01f).ease(Ease::InOutSine).id("Burst").delay(0.f).onComplete([&completions] { ++completions; });
      tw.counter([] { return 0; }, [&completions](int32_t v) { completions += v & 0; }, 10, 0.f).id("Count");
    }
    tw.update(0.02f);
  };
  burst();  // warm: pools grow to their size, identifiers are interned
  const size_t before = gAllocations.load();
  for (auto _ : state) burst();
  const size_t allocs = gAllocations.load() - before;
  state.counters["allocs"] = double(allocs);
  state.counters["per_tween"] = benchmark::Counter(double(2 * n), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
  if (allocs != 0) state.SkipWithError("heap allocations with warm pools");
  if (tw.liveCount() != 0) state.SkipWithError("tweens left alive");
}
BENCHMARK(BM_MakeAndCompleteWarm)->Arg(1000)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
