// libFuzzer target: any bytes as a scene file and the files it includes must give errors, never a crash.
// The input is the scene, then, each after a line "@@", the text of levels/a.json, levels/b.json and
// templates/t.json (those not given keep a small level of their own). Each input is checked by the validator,
// then loaded as the game loads it: lazy includes made when they come up. The first byte picks what happens
// to levels/a.json between the load and switching on every object (kept, changed, removed, garbage); the
// scene is then loaded again (built from its compiled form where the files are unchanged) and switched on.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "GameRegistration.h"
#include "platform/engine/Engine.h"
#include "platform/scene/Scene.h"
#include "platform/scene/SceneLoader.h"

namespace {

namespace fs = std::filesystem;

const char* const kFiles[] = {"scene.json", "levels/a.json", "levels/b.json", "templates/t.json"};
const char* const kDefaults[] = {
    "",
    R"({"name": "A", "active": false, "children": [{"name": "B", "children": [{"name": "C"}]},
      {"include": "levels/b.json", "name": "Inner", "lazy": true}]})",
    R"({"name": "Bee", "active": false, "components": [{"type": "Material"}], "children": [{"name": "Leg"},
      {"include": "templates/t.json"}]})",
    R"({"name": "T", "children": [{"name": "Tip"}]})",
};

void write(const fs::path& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(text.data(), static_cast<std::streamsize>(text.size()));
}

// Every object switched on, parents first, as a level coming up is; bounded, as hooks may make more.
void switchOn(eng::SceneObject& o, size_t& budget) {
  if (budget == 0) return;
  --budget;
  o.setActive(true);
  for (size_t i = 0; i < o.childCount() && budget; ++i) switchOn(*o.children()[i], budget);
}

void switchAllOn(eng::Engine& e) {
  size_t budget = 4000;
  auto& roots = e.scene().roots();
  for (size_t i = 0; i < roots.size() && budget; ++i) switchOn(*roots[i], budget);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const fs::path dir = [] {
    auto d = fs::temp_directory_path() / ("fuzz-scene-" + std::to_string(::getpid()));
    fs::create_directories(d / "levels");
    fs::create_directories(d / "templates");
    game::registerTypes();
    eng::SceneLoader::install(d.string());
    return d;
  }();
  const std::string input(reinterpret_cast<const char*>(data), size);
  std::vector<std::string> parts;
  for (size_t from = 0;;) {
    const size_t at = input.find("\n@@\n", from);
    parts.push_back(input.substr(from, at == std::string::npos ? std::string::npos : at - from));
    if (at == std::string::npos || parts.size() == 4) break;
    from = at + 4;
  }
  for (size_t i = 0; i < 4; ++i) write(dir / kFiles[i], i < parts.size() ? parts[i] : kDefaults[i]);
  (void)eng::SceneLoader::validate("scene.json", dir.string());

  eng::EngineConfig cfg;
  cfg.memoryStore = true;
  cfg.assetDir = dir.string();
  cfg.captureLog = true;
  eng::Engine engine(cfg);
  engine.setSceneFile("scene.json");
  (void)engine.loadScene();
  switch (size ? data[0] % 4 : 0) {
    case 1: write(dir / kFiles[1], R"({"name": "A2", "children": [{"name": "Z", "colour": 1}, {"include": "levels/a.json"}]})"); break;
    case 2: fs::remove(dir / kFiles[1]); break;
    case 3: write(dir / kFiles[1], "{\"name\": "); break;
    default: break;
  }
  switchAllOn(engine);
  engine.runFrame(1.0 / 60);
  (void)engine.loadScene();
  switchAllOn(engine);
  engine.runFrame(1.0 / 60);
  return 0;
}
