// libFuzzer target: any bytes as a scene file must give errors, never a crash.
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "GameRegistration.h"
#include "platform/scene/SceneLoader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::string dir = [] {
    auto d = std::filesystem::temp_directory_path() / ("fuzz-scene-" + std::to_string(::getpid()));
    std::filesystem::create_directories(d / "levels");
    std::ofstream(d / "levels" / "a.json") << R"({"name": "A", "children": [{"name": "B"}]})";
    game::registerTypes();
    return d.string();
  }();
  {
    std::ofstream out(dir + "/scene.json", std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  }
  auto errors = eng::SceneLoader::validate("scene.json", dir);
  (void)errors;
  return 0;
}
