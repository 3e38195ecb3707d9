// The frame loop: cost per object with a frame hook, and heap allocations per frame in steady state.
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <new>

#include "platform/engine/Engine.h"
#include "platform/scene/Scene.h"
#include "platform/scene/TypeRegistry.h"

namespace {
std::atomic<long> allocations{0};
}

// Counting replacement of the global allocator; the pairs below match each other.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(std::size_t n) {
  ++allocations;
  if (void* p = std::malloc(n ? n : 1)) return p;
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

namespace {

struct Spinner : eng::Component {
  float angle = 0;
  static void describe(eng::TypeBuilder<Spinner>&) {}
  void onFrame(float dt) override {
    angle += 90.f * dt;
    placement().setLocalEulerDeg({0.f, angle, 0.f});
  }
};

void BM_FrameWithObjects(benchmark::State& state) {
  eng::TypeRegistry::global().add<Spinner>("Spinner");
  eng::Engine engine;
  const int n = int(state.range(0));
  for (int i = 0; i < n; ++i) engine.scene().create("o").add<Spinner>();
  for (int i = 0; i < 10; ++i) engine.runFrame(1.0 / 60);  // warm: starts, pools
  long before = allocations.load();
  long frames = 0;
  for (auto _ : state) {
    engine.runFrame(1.0 / 60);
    ++frames;
  }
  state.counters["ns_per_object"] = benchmark::Counter(double(n) * double(frames), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  state.counters["allocs_per_frame"] = double(allocations.load() - before) / double(frames);
}
BENCHMARK(BM_FrameWithObjects)->Arg(1000)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
