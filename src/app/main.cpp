// The runner: command line, picks a backend, runs the loop.
#include <cstdio>
#include <filesystem>
#include <optional>
#include <utility>

#include <stdlib.h>

#include "app/Options.h"
#include "app/Replay.h"
#include "app/Script.h"
#include "app/Session.h"
#include "app/Validate.h"
#include "app/VerifyLevels.h"
#include "GameRegistration.h"
#include "platform/engine/EngineRegistration.h"
#include "platform/scene/SceneLoader.h"
#ifdef HAVE_ENGINE_WINDOW
#include "app/desktop/DesktopRun.h"
#endif

namespace {

// A folder of its own in the system's temporary folder, gone with this object.
struct TempProfile {
  std::filesystem::path path;
  explicit TempProfile(const char* prefix = "runner-replay") {
    std::error_code ec;
    std::filesystem::path dir = std::filesystem::temp_directory_path(ec);
    if (ec) dir = "/tmp";
    std::string pattern = (dir / (std::string(prefix) + "-XXXXXX")).string();
    if (mkdtemp(pattern.data())) path = pattern;
  }
  ~TempProfile() {
    std::error_code ec;
    if (!path.empty()) std::filesystem::remove_all(path, ec);
  }
};

// Plays a replay back: refused when this build's content is not the one it was recorded on (it would play
// another game); always on a temporary profile, never the player's.
int replay(app::Options options) {
  std::string error;
  app::Replay r;
  if (!app::loadReplay(options.replay, r, error)) {
    std::fprintf(stderr, "runner: %s\n", error.c_str());
    return 2;
  }
  const std::string assets = options.assets.empty() ? app::defaultAssetDir() : options.assets;
  const std::string have = app::contentHash(assets);
  if (have != r.content) {
    std::fprintf(stderr,
                 "runner: %s was recorded on content %s, and this build's content is %s: it would play another game, so it "
                 "is not played (record it again)\n",
                 options.replay.c_str(), r.content.c_str(), have.c_str());
    return 2;
  }
  TempProfile profile;
  if (profile.path.empty()) {
    std::fprintf(stderr, "runner: cannot make a temporary profile folder for the replay\n");
    return 1;
  }
  options.profile = profile.path.string();
#ifdef HAVE_ENGINE_WINDOW
  if (!options.screenshot.empty()) return app::renderScreenshot(options, nullptr, &r);
  if (!options.headless && app::displayNamed()) {
    int status = 0;
    std::string reason;
    if (app::playInWindow(options, nullptr, status, reason, &r)) return status;
    std::fprintf(stderr, "runner: %s; playing the replay headless\n", reason.c_str());
  }
#else
  if (!options.screenshot.empty()) {
    std::fprintf(stderr, "runner: this build has no renderer, so no --screenshot\n");
    return 2;
  }
#endif
  int status = 2;
  auto session = app::Session::open(options, error, &status, &r);
  if (!session) {
    std::fprintf(stderr, "runner: %s\n", error.c_str());
    return status;
  }
  status = session->runHeadless(nullptr);
  // A replay that wrote a trace is checked against the recorded run's: a difference means it did not
  // play the same game.
  if (status == 0 && r.traceHash && session->engine().trace().on() && session->engine().trace().hash() != *r.traceHash) {
    std::fprintf(stderr, "runner: the replay's trace differs from the recorded run's\n");
    return 1;
  }
  return status;
}

// Options that test, debug or reproduce a run. A run with any of them plays on a temporary profile unless
// --profile names one: a seed, a clock, an autopilot or a --pref must never change the player's own game.
bool testOptionsGiven(const app::Options& o) {
  return o.seed || o.clock || !o.autopilot.empty() || !o.script.empty() || !o.trace.empty() ||
         !o.physicsHash.empty() || !o.record.empty() || !o.prefs.empty() || !o.screenshot.empty() || o.frames ||
         o.seconds || o.levels || o.fpsGiven;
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
  if (options.validateMode) return app::validateFiles(options, stdout, stderr);
  if (options.verifyLevels) return app::verifyLevels(options, stdout);

  // Scripts name component types: register them before parsing.
  eng::registerEngineTypes();
  game::registerTypes();
  app::Script script;
  bool haveScript = !options.script.empty();
  if (haveScript && !app::loadScript(options.script, script, error)) {
    std::fprintf(stderr, "%s\n", error.c_str());
    return 2;
  }
  const app::Script* scriptPtr = haveScript ? &script : nullptr;
  if (!options.replay.empty()) return replay(options);
  std::optional<TempProfile> testProfile;
  if (options.profile.empty() && testOptionsGiven(options)) {
    testProfile.emplace("runner-test");
    if (testProfile->path.empty()) {
      std::fprintf(stderr, "runner: cannot make a temporary profile folder for this run\n");
      return 1;
    }
    options.profile = testProfile->path.string();
  }
#ifdef HAVE_ENGINE_WINDOW
  if (!options.screenshot.empty()) return app::renderScreenshot(options, scriptPtr);
  if (!options.headless && !app::displayNamed()) {
    // Nothing names a display to open a window on: headless at once, without starting a video driver that
    // would only complain.
    std::fprintf(stderr, "runner: no display (neither DISPLAY nor WAYLAND_DISPLAY is set); running headless\n");
    options.headless = true;
  }
  if (!options.headless) {
    int status = 0;
    std::string reason;
    if (app::playInWindow(options, scriptPtr, status, reason)) return status;
    std::fprintf(stderr, "runner: %s; running headless\n", reason.c_str());
    options.headless = true;
  }
#else
  if (!options.screenshot.empty()) {
    std::fprintf(stderr, "runner: this build has no renderer, so no --screenshot\n");
    return 2;
  }
  if (!options.headless) {
    std::fprintf(stderr, "runner: no window backend in this build; running headless\n");
    options.headless = true;
  }
#endif
  // The demo: with nothing to follow, the autopilot plays three levels to win, and then moves on to the
  // next level's menu as a player would, so the next demo plays on from there.
  bool demoMovesOn = false;
  if (options.autopilot.empty() && !haveScript && !options.frames && !options.seconds) {
    options.autopilot = "win";
    demoMovesOn = !options.levels;
    if (!options.levels) options.levels = 3;
  }
  int status = 2;
  auto session = app::Session::open(options, error, &status);
  if (!session) {
    std::fprintf(stderr, "runner: %s\n", error.c_str());
    return status;
  }
  if (!session->options().autopilot.empty()) return session->runAutopilot(stdout, demoMovesOn);
  return session->runHeadless(scriptPtr);
}
