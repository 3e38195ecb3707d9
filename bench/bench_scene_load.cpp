// Loading a scene file of 2,000 objects with components, references and a nested include.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "GameRegistration.h"
#include "platform/engine/Engine.h"
#include "platform/engine/EngineRegistration.h"
#include "platform/services/PrefStore.h"
#include "platform/scene/Scene.h"
#include "platform/scene/SceneLoader.h"

namespace {

std::string writeScene() {
  auto dir = std::filesystem::temp_directory_path() / ("bench-scene-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir / "levels");
  std::ofstream out(dir / "levels" / "big.json");
  out << R"({"name": "Big", "children": [)";
  for (int i = 0; i < 1999; ++i) {
    if (i) out << ",";
    out << R"({"name": "o)" << i << R"(", "position": [)" << (i % 7) << ", 0, " << i << R"(], "components": [)"
        << R"({"type": "MeshRenderer", "mesh": "Box", "material": "Materials/M"},)"
        << R"({"type": "BoxCollider", "size": [1, 2, 0.5], "isTrigger": true},)"
        << R"({"type": "TriggerBinding", "calls": [{"target": "Materials/M", "activate": true}]}]})";
  }
  out << "]}";
  out.close();
  std::ofstream(dir / "scene.json") << R"({"objects": [{"name": "Materials", "children": [{"name": "M", "components": [{"type": "Material"}]}]},
    {"include": "levels/big.json"}]})";
  return dir.string();
}

void BM_LoadScene2000(benchmark::State& state) {
  game::registerTypes();
  std::string dir = writeScene();
  eng::SceneLoader::install(dir);
  eng::EngineConfig cfg;
  cfg.memoryStore = true;
  cfg.assetDir = dir;
  eng::Engine engine(cfg);
  engine.setSceneFile("scene.json");
  for (auto _ : state) {
    if (!engine.loadScene()) state.SkipWithError("load failed");
    benchmark::DoNotOptimize(engine.scene().objectCount());
  }
  state.counters["objects"] = double(engine.scene().objectCount());
  std::filesystem::remove_all(dir);
}
BENCHMARK(BM_LoadScene2000)->Unit(benchmark::kMillisecond);

// Reloading the game's own scene headless, as between levels: a profile store on file, a few values written
// and committed in the frame before (a level's end writes some), then the reload alone is timed.
void BM_ReloadGameScene(benchmark::State& state) {
  eng::registerEngineTypes();
  game::registerTypes();
  auto dir = std::filesystem::temp_directory_path() / ("bench-reload-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  eng::SceneLoader::install(GAME_ASSET_DIR);
  eng::EngineConfig cfg;
  cfg.profileDir = dir.string();
  cfg.assetDir = GAME_ASSET_DIR;
  {
    eng::Engine engine(cfg);
    engine.setSceneFile("scenes/game.json");
    if (!engine.loadScene()) state.SkipWithError("load failed");
    int n = 0;
    for (auto _ : state) {
      state.PauseTiming();
      engine.prefs().setInt("benchReloads", ++n);
      engine.runFrame(1.0 / 60.0);
      state.ResumeTiming();
      if (!engine.loadScene()) state.SkipWithError("load failed");
    }
    state.counters["objects"] = double(engine.scene().objectCount());
  }
  std::filesystem::remove_all(dir);
}
BENCHMARK(BM_ReloadGameScene)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
