// libFuzzer target: `runner --validate` on any bytes as a level file and as a template file, each checked
// against a small scene that uses it, must give errors, never a crash.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "app/Options.h"
#include "app/Validate.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  namespace fs = std::filesystem;
  static const fs::path dir = [] {
    auto d = fs::temp_directory_path() / ("fuzz-validate-" + std::to_string(::getpid()));
    for (const char* sub : {"scenes", "levels", "templates"}) fs::create_directories(d / sub);
    std::ofstream(d / "scenes" / "game.json") << R"({"objects": [{"name": "Levels", "children": [{"name": "A"}]},
      {"name": "Materials", "children": [{"name": "Fade", "components": [{"type": "Material"}]}]}]})";
    std::ofstream(d / "templates" / "spark.json") << R"({"name": "Spark", "components": [{"type": "MeshRenderer", "mesh": "Sphere"}]})";
    return d;
  }();
  static std::FILE* sink = std::fopen("/dev/null", "w");
  for (const char* name : {"levels/fuzz.json", "templates/fuzz.json"}) {
    std::ofstream out(dir / name, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  }
  app::Options o;
  o.assets = dir.string();
  o.validate = {(dir / "levels" / "fuzz.json").string(), (dir / "templates" / "fuzz.json").string()};
  (void)app::validateFiles(o, sink, sink);
  return 0;
}
