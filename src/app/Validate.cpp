#include "app/Validate.h"

#include <filesystem>
#include <string>
#include <utility>

#include "GameRegistration.h"
#include "app/Options.h"
#include "app/Session.h"
#include "platform/engine/EngineRegistration.h"
#include "platform/scene/SceneLoader.h"

namespace app {

namespace {

// A file to check as the shell gave it: a path from the current folder, whose assets folder is the one it
// lies in (above its scenes/, levels/ or templates/ folder); a path that names no file here is taken as a
// name inside the assets folder. Returns the assets folder and the file's name there.
std::pair<std::string, std::string> locate(const std::string& arg, const std::string& assetsOption) {
  namespace fs = std::filesystem;
  std::string assets = assetsOption.empty() ? defaultAssetDir() : assetsOption;
  std::error_code ec;
  if (!fs::is_regular_file(arg, ec)) return {assets, arg};
  fs::path file = fs::weakly_canonical(fs::absolute(arg), ec);
  if (!assetsOption.empty()) {
    fs::path rel = file.lexically_relative(fs::weakly_canonical(fs::absolute(assetsOption), ec));
    if (!rel.empty() && *rel.begin() != "..") return {assetsOption, rel.string()};
  }
  for (fs::path d = file.parent_path(); d.has_relative_path(); d = d.parent_path()) {
    std::string name = d.filename().string();
    if (name == "scenes" || name == "levels" || name == "templates")
      return {d.parent_path().string(), file.lexically_relative(d.parent_path()).string()};
  }
  return {assets, file.string()};
}

}  // namespace

int validateFiles(const Options& o, std::FILE* out, std::FILE* err) {
  eng::registerEngineTypes();
  game::registerTypes();
  int bad = 0;
  for (auto& f : o.validate) {
    auto [assets, name] = locate(f, o.assets);
    auto errors = eng::SceneLoader::validate(name, assets, o.scene);
    for (auto& e : errors) std::fprintf(err, "%s\n", e.text().c_str());
    if (errors.empty()) std::fprintf(out, "%s: ok\n", f.c_str());
    bad += !errors.empty();
  }
  return bad ? 1 : 0;
}

}  // namespace app
