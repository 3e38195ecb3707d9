// The runner: command line, picks a backend, runs the loop.
#include <cstdio>

#include "app/Options.h"
#include "app/Script.h"
#include "app/Session.h"
#include "game_types.h"
#include "platform/engine/EngineTypes.h"
#include "platform/scene/SceneLoader.h"

namespace {

int validate(const app::Options& o) {
  eng::registerEngineTypes();
  game::registerTypes();
  std::string assets = o.assets.empty() ? app::defaultAssetDir() : o.assets;
  int bad = 0;
  for (auto& f : o.validate) {
    auto errors = eng::SceneLoader::validate(f, assets);
    for (auto& e : errors) std::fprintf(stderr, "%s\n", e.text().c_str());
    if (errors.empty()) std::printf("%s: ok\n", f.c_str());
    bad += !errors.empty();
  }
  return bad ? 1 : 0;
}

}  // namespace

int main(int argc, char** argv) {
  app::Options options;
  std::string error;
  if (!app::parseOptions(argc, argv, options, error)) {
    std::fprintf(stderr, "runner: %s\n", error.c_str());
    return 2;
  }
  if (options.help) {
    std::fputs(app::usageText(), stdout);
    return 0;
  }
  if (options.validateMode) return validate(options);

  // Scripts name component types: register them before parsing.
  eng::registerEngineTypes();
  game::registerTypes();
  app::Script script;
  bool haveScript = !options.script.empty();
  if (haveScript && !app::loadScript(options.script, script, error)) {
    std::fprintf(stderr, "%s\n", error.c_str());
    return 2;
  }
  if (!options.headless) {
    std::fprintf(stderr, "runner: no window backend in this build yet; running headless\n");
    options.headless = true;
  }
  // The demo: with nothing to follow, the autopilot plays three levels to win.
  if (options.autopilot.empty() && !haveScript && !options.frames && !options.seconds) {
    options.autopilot = "win";
    if (!options.levels) options.levels = 3;
  }
  auto session = app::Session::open(options, error);
  if (!session) {
    std::fprintf(stderr, "runner: %s\n", error.c_str());
    return 2;
  }
  if (!session->options().autopilot.empty()) return session->runAutopilot(stdout);
  return session->runHeadless(haveScript ? &script : nullptr);
}
