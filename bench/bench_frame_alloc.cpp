// Heap allocations per frame in steady play of the game scene: the autopilot plays real levels (running,
// steering, gates, pickups, quiz windows shattering, end screens, profile writes) and every malloc the
// process makes inside Engine::runFrame is counted, C++, Bullet and SQLite alike (malloc itself is
// replaced). Frames that load a scene, and the first seconds after each load, are warm-up and not counted.
//
// ALLOC_SITES=N prints the N busiest allocating call sites of the counted frames, with backtraces
// (ALLOC_SITES_LATER=1: of the levels after the first only; ALLOC_SITES_MIN=K: of frames with K or more;
// ALLOC_RAW=1: every frame of ours, not only those in src/).
#include <benchmark/benchmark.h>

#include <dlfcn.h>
#include <cxxabi.h>
#include <execinfo.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "app/Autopilot.h"
#include "GameRegistration.h"
#include "platform/engine/Engine.h"
#include "platform/core/RecyclingHeap.h"
#include "platform/engine/EngineRegistration.h"
#include "platform/glass/BreakablePane.h"
#include "platform/scene/Scene.h"
#include "platform/scene/SceneLoader.h"

extern "C" {
void* __libc_malloc(size_t);
void* __libc_calloc(size_t, size_t);
void* __libc_realloc(void*, size_t);
void __libc_free(void*);
void* __libc_memalign(size_t, size_t);
}

namespace {

// What the counting hook sees. Only the thread that plays counts, and never from inside the hook itself.
struct Counter {
  bool on = false;
  long count = 0;
  long bytes = 0;
};
Counter gCount;
thread_local bool tInHook = false;
thread_local bool tPlayer = false;

// Call sites, when asked for: a fixed table, so recording one allocation allocates nothing.
constexpr int kDepth = 14;
constexpr int kSkip = 2;  // the hook and the malloc wrapper
struct Site {
  void* frames[kDepth];
  int depth = 0;
  long count = 0, bytes = 0;
  long frameCount = 0, frameBytes = 0;  // this frame's, kept only if the frame is counted
};
constexpr size_t kSites = 4096;
Site* gSites = nullptr;
bool gRecordSites = false;
size_t* gTouched = nullptr;  // the sites this frame reached
size_t gTouchedCount = 0;

// Ends a frame: its sites join the totals when the frame counts, and are dropped otherwise.
void endFrameSites(bool keep) {
  for (size_t i = 0; i < gTouchedCount; ++i) {
    Site& s = gSites[gTouched[i]];
    if (keep) {
      s.count += s.frameCount;
      s.bytes += s.frameBytes;
    }
    s.frameCount = s.frameBytes = 0;
  }
  gTouchedCount = 0;
}

void recordSite(size_t n) {
  void* raw[kDepth + kSkip];
  int depth = backtrace(raw, kDepth + kSkip) - kSkip;
  if (depth <= 0) return;
  uint64_t h = 1469598103934665603ull;
  for (int i = 0; i < depth; ++i) h = (h ^ uint64_t(reinterpret_cast<uintptr_t>(raw[i + kSkip]))) * 1099511628211ull;
  for (size_t probe = 0; probe < kSites; ++probe) {
    const size_t at = (h + probe) % kSites;
    Site& s = gSites[at];
    if (s.depth == 0) {
      s.depth = depth;
      std::memcpy(s.frames, raw + kSkip, sizeof(void*) * size_t(depth));
    } else if (s.depth != depth || std::memcmp(s.frames, raw + kSkip, sizeof(void*) * size_t(depth)) != 0) {
      continue;
    }
    if (s.frameCount == 0 && gTouchedCount < kSites) gTouched[gTouchedCount++] = at;
    ++s.frameCount;
    s.frameBytes += long(n);
    return;
  }
}

inline void counted(size_t n) {
  if (!gCount.on || !tPlayer || tInHook) return;
  tInHook = true;
  ++gCount.count;
  gCount.bytes += long(n);
  if (gRecordSites) recordSite(n);
  tInHook = false;
}

}  // namespace

// The process's allocator, counted. operator new reaches malloc, so C++ allocations are counted here too.
extern "C" {
void* malloc(size_t n) {
  counted(n);
  return __libc_malloc(n);
}
void* calloc(size_t k, size_t n) {
  counted(k * n);
  return __libc_calloc(k, n);
}
void* realloc(void* p, size_t n) {
  counted(n);
  return __libc_realloc(p, n);
}
void free(void* p) { __libc_free(p); }
void* memalign(size_t a, size_t n) {
  counted(n);
  return __libc_memalign(a, n);
}
void* aligned_alloc(size_t a, size_t n) {
  counted(n);
  return __libc_memalign(a, n);
}
int posix_memalign(void** out, size_t a, size_t n) {
  counted(n);
  void* p = __libc_memalign(a, n);
  if (!p) return 12;  // ENOMEM
  *out = p;
  return 0;
}
}

namespace {

// "file+offset" of one return address, for addr2line; shared libraries give their exported name.
void printSites() {
  const char* env = std::getenv("ALLOC_SITES");
  if (!env || !gSites) return;
  const long top = std::max(1L, std::strtol(env, nullptr, 10));
  std::vector<const Site*> sites;
  for (size_t i = 0; i < kSites; ++i)
    if (gSites[i].count) sites.push_back(&gSites[i]);
  std::sort(sites.begin(), sites.end(), [](const Site* a, const Site* b) { return a->count > b->count; });
  for (long k = 0; k < top && k < long(sites.size()); ++k) {
    const Site& s = *sites[size_t(k)];
    std::fprintf(stderr, "\n== site %ld: %ld allocations, %ld bytes\n", k + 1, s.count, s.bytes);
    for (int i = 0; i < s.depth; ++i) {
      Dl_info info{};
      auto* at = static_cast<char*>(s.frames[i]) - 1;  // inside the call, not after it
      if (!dladdr(at, &info) || !info.dli_fname) {
        std::fprintf(stderr, "  %p\n", s.frames[i]);
        continue;
      }
      if (!std::strstr(info.dli_fname, "bench_frame_alloc")) {  // a library: its exported name is enough
        int status = 0;
        char* name = info.dli_sname ? abi::__cxa_demangle(info.dli_sname, nullptr, nullptr, &status) : nullptr;
        std::string shown = name ? name : (info.dli_sname ? info.dli_sname : "?");
        std::free(name);
        const char* base = std::strrchr(info.dli_fname, '/');
        std::fprintf(stderr, "  %-50s (%s)\n", shown.substr(0, shown.find('(')).c_str(), base ? base + 1 : info.dli_fname);
        continue;
      }
      const uintptr_t offset = uintptr_t(at) - uintptr_t(info.dli_fbase);
      std::string cmd = "addr2line -C -f -i -p -e '" + std::string(info.dli_fname) + "' " + fmt::format("{:#x}", offset) + " 2>/dev/null";
      std::string line;
      if (FILE* p = popen(cmd.c_str(), "r")) {
        char buf[1024];
        while (std::fgets(buf, sizeof buf, p)) line += buf;
        pclose(p);
      }
      if (line.empty() || line.find("??") == 0) {
        std::fprintf(stderr, "  %s (%s)\n", info.dli_sname ? info.dli_sname : "?", info.dli_fname);
        continue;
      }
      // Our own frames only, each as "function at file:line" without its argument list.
      size_t from = 0;
      while (from < line.size()) {
        size_t to = line.find('\n', from);
        if (to == std::string::npos) to = line.size();
        std::string one = line.substr(from, to - from);
        from = to + 1;
        const size_t file = one.rfind(" at ");
        if (file == std::string::npos || (one.find("/src/", file) == std::string::npos && !std::getenv("ALLOC_RAW"))) continue;
        const size_t inlined = one.find("(inlined by) ");
        const size_t start = inlined == std::string::npos ? one.find_first_not_of(' ') : inlined + 13;
        const std::string name = one.substr(start, std::min(one.find('(', start), file) - start);
        const size_t src = one.rfind("/src/");  // frames outside our sources (ALLOC_RAW) print their whole place
        std::fprintf(stderr, "  %-50s %s\n", name.c_str(), one.substr(src == std::string::npos ? file + 4 : src).c_str());
      }
    }
  }
}

struct Tally {
  long frames = 0, allocatingFrames = 0, count = 0, bytes = 0, worst = 0;
  long shatters = 0, shatterCount = 0, shatterBytes = 0;
  long recycled = 0;  // blocks the recycling heap handed out again (Bullet, SQLite): no system heap, but churn
  void add(long n, long bytes, bool shatter, long recycledBlocks) {
    ++frames;
    count += n;
    recycled += recycledBlocks;
    this->bytes += bytes;
    allocatingFrames += n > 0;
    worst = std::max(worst, n);
    if (shatter) {
      ++shatters;
      shatterCount += n;
      shatterBytes += bytes;
    }
  }
};

// The whole run, and the levels after the first: by then the process has met every kind of frame once, and
// what is left is what play itself allocates (the pools' first growth is over).
struct Figures {
  Tally all, later;
  int levels = 0;
};

// Plays `levels` levels at `fps` and counts what each frame allocates.
Figures play(app::Autopilot::Mode mode, int levels, double fps, double warmSeconds) {
  eng::registerEngineTypes();
  game::registerTypes();
  auto dir = std::filesystem::temp_directory_path() / ("bench-alloc-" + std::to_string(::getpid()));
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  eng::SceneLoader::install(GAME_ASSET_DIR);
  eng::EngineConfig cfg;
  cfg.seed = 7;
  cfg.profileDir = dir.string();  // a real store on file: play writes preferences
  cfg.assetDir = GAME_ASSET_DIR;
  cfg.clock = "2026-12-23T10:00:00+01:00";
  Figures f;
  {
    eng::Engine engine(cfg);
    engine.setSceneFile("scenes/game.json");
    engine.loadScene();
    app::Autopilot pilot(engine, mode, nullptr);
    const double dt = 1.0 / fps;
    const long limit = std::lround(levels * 180.0 * fps);
    std::vector<eng::BreakablePane*> panes;
    uint64_t panesVersion = ~uint64_t(0);
    double sinceLoad = 0.0;
    tPlayer = true;
    for (long frame = 0; frame < limit && int(pilot.results().size()) < levels && !engine.quitting(); ++frame) {
      pilot.beforeFrame();  // the player's finger: not the game's own frame
      if (engine.scene().componentsVersion() != panesVersion) {
        panesVersion = engine.scene().componentsVersion();
        panes.clear();
        for (auto* c : engine.scene().components())
          if (auto* p = dynamic_cast<eng::BreakablePane*>(c); p && !p->broken()) panes.push_back(p);
      }
      size_t whole = 0;
      for (auto* p : panes) whole += !p->broken();
      const double sceneTimeBefore = engine.time().sceneTime;
      const Counter before = gCount;
      const size_t takesBefore = eng::heap::stats().takes;
      gCount.on = true;
      engine.runFrame(dt);
      gCount.on = false;
      const long n = gCount.count - before.count, bytes = gCount.bytes - before.bytes;
      // Takes that reached the system heap are among the n counted above; the rest were recycled.
      const long recycled = long(eng::heap::stats().takes - takesBefore);
      const bool loaded = engine.time().sceneTime < sceneTimeBefore;
      sinceLoad = loaded ? 0.0 : sinceLoad + dt;
      const bool counts = !loaded && sinceLoad >= warmSeconds;
      if (gRecordSites) {
        const char* least = std::getenv("ALLOC_SITES_MIN");
        endFrameSites(counts && (!std::getenv("ALLOC_SITES_LATER") || !pilot.results().empty()) &&
                      (!least || n >= std::strtol(least, nullptr, 10)));
      }
      if (!counts) continue;
      size_t wholeAfter = 0;
      for (auto* p : panes) wholeAfter += !p->broken();
      const bool shatter = wholeAfter < whole;
      f.all.add(n, bytes, shatter, recycled);
      if (!pilot.results().empty()) f.later.add(n, bytes, shatter, recycled);
    }
    tPlayer = false;
    f.levels = int(pilot.results().size());
  }
  std::filesystem::remove_all(dir);
  return f;
}

void BM_SteadyPlayAllocations(benchmark::State& state) {
  const auto mode = state.range(0) ? app::Autopilot::Mode::Win : app::Autopilot::Mode::Lose;
  const int levels = int(state.range(1));
  const double fps = double(state.range(2));
  if (std::getenv("ALLOC_SITES") && !gSites) {
    gSites = new Site[kSites];
    gTouched = new size_t[kSites];
    void* warm[4];
    backtrace(warm, 4);  // loads the unwinder now, not inside the hook
    gRecordSites = true;
  }
  if (gSites)
    for (size_t i = 0; i < kSites; ++i) gSites[i] = Site{};
  Figures f;
  for (auto _ : state) f = play(mode, levels, fps, 2.0);
  state.counters["levels"] = f.levels;
  auto report = [&](const char* prefix, const Tally& t) {
    const std::string p = prefix;
    const double frames = double(std::max(1L, t.frames));
    state.counters[p + "frames"] = double(t.frames);
    state.counters[p + "allocs_per_frame"] = double(t.count) / frames;
    state.counters[p + "bytes_per_frame"] = double(t.bytes) / frames;
    state.counters[p + "allocating_frames"] = double(t.allocatingFrames);
    state.counters[p + "worst_frame_allocs"] = double(t.worst);
    state.counters[p + "shatters"] = double(t.shatters);
    state.counters[p + "shatter_frame_allocs"] = t.shatters ? double(t.shatterCount) / double(t.shatters) : 0.0;
    state.counters[p + "shatter_frame_bytes"] = t.shatters ? double(t.shatterBytes) / double(t.shatters) : 0.0;
    state.counters[p + "recycled_per_frame"] = double(t.recycled) / frames;
  };
  report("", f.all);
  report("later_", f.later);
  printSites();
}
// Win and lose runs (their courses break different windows and show different screens), and 120 fps.
BENCHMARK(BM_SteadyPlayAllocations)
    ->ArgNames({"win", "levels", "fps"})
    ->Args({1, 3, 60})
    ->Args({0, 2, 60})
    ->Args({1, 2, 120})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
