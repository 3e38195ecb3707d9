// Loading a scene file of 2,000 objects with components, references and a nested include.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include <nlohmann/json.hpp>

#include "GameRegistration.h"
#include "platform/engine/Engine.h"
#include "platform/engine/EngineRegistration.h"
#include "platform/services/PrefStore.h"
#include "platform/scene/Scene.h"
#include "platform/scene/SceneLoader.h"

namespace {

// Writes two files under a folder named after the process id, so runs side by side do not share
// one, and returns that folder for use as the asset root. The include path in scene.json is
// relative to it.
std::string writeScene() {
  auto dir = std::filesystem::temp_directory_path() / ("bench-scene-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir / "levels");
  std::ofstream out(dir / "levels" / "big.json");
  out << R"({"name": "Big", "children": [)";
  // With the enclosing Big object, 1999 children make the 2,000.
  for (int i = 0; i < 1999; ++i) {
    if (i) out << ",";
    // Object 9, for example, gets position [2, 0, 9]. Each object names Materials/M twice, as its
    // renderer's material and as its binding's target, so the file holds 3,998 references.
    out << R"({"name": "o)" << i << R"(", "position": [)" << (i % 7) << ", 0, " << i << R"(], "components": [)"
        << R"({"type": "MeshRenderer", "mesh": "Box", "material": "Materials/M"},)"
        << R"({"type": "BoxCollider", "size": [1, 2, 0.5], "isTrigger": true},)"
        << R"({"type": "TriggerBinding", "calls": [{"target": "Materials/M", "activate": true}]}]})";
  }
  out << "]}";
  out.close();
  // The temporary stream is flushed and closed at the end of this statement, so the file is
  // complete before the path is returned.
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
    // This untimed first load makes each timed one a reload over an existing scene.
    if (!engine.loadScene()) state.SkipWithError("load failed");
    int n = 0;
    for (auto _ : state) {
      state.PauseTiming();
      // The growing counter makes each write a new value, not a repeat of the stored one.
      engine.prefs().setInt("benchReloads", ++n);
      engine.runFrame(1.0 / 60.0);
      state.ResumeTiming();
      if (!engine.loadScene()) state.SkipWithError("load failed");
    }
    state.counters["objects"] = double(engine.scene().objectCount());
  }
  // The engine ended with the block above; the folder must not go while the engine still has its
  // profile files in use.
  std::filesystem::remove_all(dir);
}
BENCHMARK(BM_ReloadGameScene)->Unit(benchmark::kMillisecond);

// The game's assets seen through a folder of links, with a scene of `count` levels beside the game's own: the
// game's scene with its level includes and AllLevels made `count`, the game's level files again and again under
// new names, lazy (made when each comes up, as the game's scene has them) or not (all made at load). What the
// game loads for forty levels, whatever the number of level files written so far.
std::filesystem::path writeLevels(int count, bool lazy) {
  namespace fs = std::filesystem;
  const fs::path assets = fs::path(GAME_ASSET_DIR);
  const fs::path dir = fs::temp_directory_path() / ("bench-levels-" + std::to_string(::getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir / "scenes");
  for (auto& e : fs::directory_iterator(assets))
    if (e.path().filename() != "scenes") fs::create_directory_symlink(e.path(), dir / e.path().filename());
  std::ifstream in(assets / "scenes/game.json");
  nlohmann::json scene = nlohmann::json::parse(in);
  nlohmann::json* levels = nullptr;
  nlohmann::json* all = nullptr;
  for (auto& o : scene["objects"]) {
    if (o.value("name", "") == "Levels") levels = &o;
    if (o.contains("components"))
      for (auto& c : o["components"])
        if (c.value("type", "") == "GameManager") all = &c["AllLevels"];
  }
  if (!levels || !all) return {};
  const nlohmann::json files = (*levels)["children"];
  nlohmann::json kids = nlohmann::json::array(), paths = nlohmann::json::array();
  for (int i = 0; i < count; ++i) {
    nlohmann::json inc = files[size_t(i) % files.size()];
    inc["name"] = "Level" + std::to_string(i + 1);
    if (lazy) inc["lazy"] = true;
    else inc.erase("lazy");
    kids.push_back(inc);
    paths.push_back("Levels/Level" + std::to_string(i + 1));
  }
  (*levels)["children"] = kids;
  *all = paths;
  std::ofstream(dir / "scenes/levels.json") << scene.dump();
  std::ofstream(dir / "scenes/levels.txt") << scene.dump();  // kept to write the scene anew (cold loads)
  return dir;
}

// Reloading a scene of N levels as between levels, each reload bringing up the next level: what a level costs
// to load and bring up. Arguments: the number of levels, 1 when they are lazy (the game's way) or 0 when every
// level is made at each load (the game's way before), and 1 for a cold load: the scene file written anew before
// each, so nothing is built from an earlier load's compiled form (the files' parsed text is still kept, as
// in a session's first load of each level). /8/0/0 is what BM_ReloadGameScene measured before.
void BM_ReloadLevels(benchmark::State& state) {
  eng::registerEngineTypes();
  game::registerTypes();
  const int count = int(state.range(0));
  const auto assets = writeLevels(count, state.range(1) != 0);
  if (assets.empty()) {
    state.SkipWithError("the game's scene has no Levels or no AllLevels");
    return;
  }
  auto dir = std::filesystem::temp_directory_path() / ("bench-levels-profile-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  eng::SceneLoader::install(assets.string());
  eng::EngineConfig cfg;
  cfg.profileDir = dir.string();
  cfg.assetDir = assets.string();
  {
    eng::Engine engine(cfg);
    engine.setSceneFile("scenes/levels.json");
    if (!engine.loadScene()) state.SkipWithError("load failed");
    std::string text;
    if (state.range(2)) {
      std::ifstream kept(assets / "scenes/levels.txt");
      text.assign(std::istreambuf_iterator<char>(kept), std::istreambuf_iterator<char>());
    }
    int n = 0;
    for (auto _ : state) {
      state.PauseTiming();
      engine.prefs().setInt("currentLevel", ++n % count);
      engine.runFrame(1.0 / 60.0);
      // Another name each time: other bytes, so the scene is read and built again.
      if (state.range(2)) std::ofstream(assets / "scenes/levels.json") << text.substr(0, text.size() - 1) << ", \"comment\": \"" << n << "\"}";
      state.ResumeTiming();
      if (!engine.loadScene()) state.SkipWithError("load failed");
    }
    state.counters["objects"] = double(engine.scene().objectCount());
  }
  std::filesystem::remove_all(dir);
  std::filesystem::remove_all(assets);
}
BENCHMARK(BM_ReloadLevels)
    ->Args({8, 0, 0})
    ->Args({8, 1, 0})
    ->Args({40, 0, 0})
    ->Args({40, 1, 0})
    ->Args({8, 0, 1})
    ->Args({40, 1, 1})
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
