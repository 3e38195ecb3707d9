// The preference store and the analytics outbox on a real file (WAL, synchronous=NORMAL): the cost of
// one write (its own transaction), of one read, and of the checkpoint done at scene loads.
// The file lives in $BENCH_DIR if set, else in the system's temporary folder.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "platform/engine/Engine.h"
#include "platform/services/Analytics.h"
#include "platform/services/PrefStore.h"

using namespace eng;

namespace {

// Writes between checkpoints in the write benchmarks: a generous level's worth, as a scene load would do.
constexpr int kWritesPerScene = 1000;

struct Fixture {
  std::filesystem::path dir;
  std::unique_ptr<Engine> engine;

  explicit Fixture(bool memory = false) {
    const char* base = std::getenv("BENCH_DIR");
    std::string pattern =
        ((base ? std::filesystem::path(base) : std::filesystem::temp_directory_path()) / "bench-store-XXXXXX").string();
    if (char* made = mkdtemp(pattern.data())) dir = made;
    EngineConfig c;
    c.profileDir = dir.string();
    c.memoryStore = memory;
    c.clock = "2026-12-23T10:00:00+01:00";
    engine = std::make_unique<Engine>(c);
    PrefStore& s = engine->prefs();
    // A profile's worth of keys, so lookups walk a realistic tree.
    for (int i = 0; i < 16; ++i) s.setInt("key" + std::to_string(i), i);
    s.setInt("currentLevel", 7);
    s.setFloat("totalGems", 1234.5f);
    s.setText("Music", "On");
    s.checkpoint();
  }
  ~Fixture() {
    engine.reset();
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
  }
};

template <class Write>
void runWrites(benchmark::State& state, bool memory, Write write) {
  Fixture f(memory);
  PrefStore& s = f.engine->prefs();
  int n = 0;
  for (auto _ : state) {
    write(s, n);
    if (++n % kWritesPerScene == 0) {
      state.PauseTiming();
      s.checkpoint();
      state.ResumeTiming();
    }
  }
  state.SetItemsProcessed(state.iterations());
}

void BM_WriteInt(benchmark::State& state) {
  runWrites(state, false, [](PrefStore& s, int n) { s.setInt("currentLevel", n); });
}
void BM_WriteFloat(benchmark::State& state) {
  runWrites(state, false, [](PrefStore& s, int n) { s.setFloat("totalGems", float(n) * 0.5f); });
}
void BM_WriteText(benchmark::State& state) {
  runWrites(state, false, [](PrefStore& s, int n) { s.setText("OfflineTimer", n % 2 ? "-8585921476854775808" : "-8585921476854775807"); });
}
void BM_WriteIntInMemory(benchmark::State& state) {
  runWrites(state, true, [](PrefStore& s, int n) { s.setInt("currentLevel", n); });
}

void BM_ReadInt(benchmark::State& state) {
  Fixture f;
  PrefStore& s = f.engine->prefs();
  for (auto _ : state) benchmark::DoNotOptimize(s.getInt("currentLevel"));
}
void BM_ReadFloat(benchmark::State& state) {
  Fixture f;
  PrefStore& s = f.engine->prefs();
  for (auto _ : state) benchmark::DoNotOptimize(s.getFloat("totalGems"));
}
void BM_ReadText(benchmark::State& state) {
  Fixture f;
  PrefStore& s = f.engine->prefs();
  for (auto _ : state) benchmark::DoNotOptimize(s.getText("Music", "On"));
}
void BM_ReadMissing(benchmark::State& state) {
  Fixture f;
  PrefStore& s = f.engine->prefs();
  for (auto _ : state) benchmark::DoNotOptimize(s.getInt("noSuchKey"));
}

// The checkpoint after a scene's worth of writes: what a scene load pays.
void BM_CheckpointAfterWrites(benchmark::State& state) {
  Fixture f;
  PrefStore& s = f.engine->prefs();
  for (auto _ : state) {
    state.PauseTiming();
    for (int i = 0; i < state.range(0); ++i) s.setInt("key" + std::to_string(i % 16), i);
    state.ResumeTiming();
    s.checkpoint();
  }
}

void BM_AnalyticsAppend(benchmark::State& state) {
  Fixture f;
  Analytics& a = f.engine->analytics();
  a.initialize();
  int n = 0;
  for (auto _ : state) {
    a.progression(ProgressionStatus::Complete, "7", "7", "95.5");
    if (++n % kWritesPerScene == 0) {
      state.PauseTiming();
      a.acknowledge(INT64_MAX);
      f.engine->prefs().checkpoint();
      state.ResumeTiming();
    }
  }
  state.SetItemsProcessed(state.iterations());
}

}  // namespace

BENCHMARK(BM_WriteInt);
BENCHMARK(BM_WriteFloat);
BENCHMARK(BM_WriteText);
BENCHMARK(BM_WriteIntInMemory);
BENCHMARK(BM_ReadInt);
BENCHMARK(BM_ReadFloat);
BENCHMARK(BM_ReadText);
BENCHMARK(BM_ReadMissing);
BENCHMARK(BM_CheckpointAfterWrites)->Arg(10)->Arg(100)->Arg(1000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_AnalyticsAppend);

BENCHMARK_MAIN();
