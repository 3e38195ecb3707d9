// The runner: command line, picks a backend, runs the loop.
#include <cstdio>
#include <filesystem>
#include <utility>

#include "app/Options.h"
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
