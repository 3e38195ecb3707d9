#include "app/desktop/DesktopRun.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <thread>

#include "app/Session.h"
#include "core/GameManager.h"
#include "ui/UiManager.h"
#include "platform/backend/desktop/DesktopWindow.h"
#include "platform/backend/desktop/SdlHaptics.h"
#include "platform/backend/desktop/UiTaps.h"
#include "platform/engine/Engine.h"
#include "platform/render/Renderer.h"
#include "platform/render/SceneReader.h"
#include "platform/services/Haptics.h"
#include "platform/ui/UiSystem.h"
#ifdef HAVE_ENGINE_OPENAL
#include "platform/audio/openal/OpenAlDevice.h"
#endif

namespace app {

namespace {
bool envSet(const char* name) {
  const char* v = std::getenv(name);
  return v && *v;
}
}  // namespace

// The game lays its screens out for a phone 1560 pixels tall; a window of any size shows that layout
// scaled to its height, with the width following the window's shape.
constexpr int kLayoutHeight = 1560;
static std::pair<int, int> layoutSize(int drawableWidth, int drawableHeight) {
  int h = kLayoutHeight;
  int w = drawableHeight > 0 ? int(std::lround(double(h) * drawableWidth / drawableHeight)) : h;
  return {std::max(w, 1), h};
}

bool displayAvailable() { return envSet("DISPLAY") || envSet("WAYLAND_DISPLAY") || envSet("SDL_VIDEODRIVER"); }

bool playInWindow(const Options& options, int& status, std::string& reason) {
  if (!displayAvailable()) {
    reason = "no display (DISPLAY and WAYLAND_DISPLAY are not set)";
    return false;
  }
  eng::WindowConfig wc;
  if (options.screen) {
    wc.width = options.screen->first;
    wc.height = options.screen->second;
  }
  auto window = eng::DesktopWindow::open(wc, reason);
  if (!window) return false;
  std::string error;
  auto renderer = eng::Renderer::create(eng::RendererConfig{}, error);
  if (!renderer) {
    reason = "cannot draw in the window: " + error;
    return false;
  }

  Options run = options;
  run.screen = layoutSize(window->drawableWidth(), window->drawableHeight());
  status = 2;
  auto session = Session::open(run, error, &status);
  if (!session) {
    std::fprintf(stderr, "runner: %s\n", error.c_str());
    // A player who started the game from a menu sees no terminal: the window says it too.
    window->showError("runner", error);
    return true;
  }
  eng::Engine& e = session->engine();
  auto fitLayout = [&] {
    auto [w, h] = layoutSize(window->drawableWidth(), window->drawableHeight());
    e.ui().setScreenSize(w, h);
    window->setPointerSpace(w, h);
  };
  fitLayout();
  // Real output: sound through OpenAL Soft (the null device stays when there is no sound card), rumble if any.
#ifdef HAVE_ENGINE_OPENAL
  eng::useOpenAlDevice(e);
#endif
  if (auto rumble = eng::openSdlHaptics(e.log())) e.haptics().setDevice(std::move(rumble));
  eng::SceneReader reader;
  eng::SceneFrame frame;
  eng::UiTaps taps;
  using Clock = std::chrono::steady_clock;
  auto last = Clock::now();
  while (!e.quitting()) {
    // 1. Input poll.
    if (window->poll(e.input())) fitLayout();
    if (e.input().quitRequested()) break;
    // Escape closes the settings panel when it is open, and otherwise leaves the game.
    if (e.input().keyDown("escape")) {
      GameManager* gm = GameManager::Instance.get();
      UiManager* ui = gm ? gm->uiManager.get() : nullptr;
      if (ui && ui->SettingShow) ui->SettingHideShow();
      else break;
    }
    taps.update(e);
    // 2-7. The engine's frame, on the real clock (the engine caps a long one).
    auto now = Clock::now();
    e.runFrame(std::chrono::duration<double>(now - last).count());
    last = now;
    // 8. Render: the host's job, outside the engine's frame.
    renderer->particles().update(e.time().frameDelta);
    reader.read(e, frame, renderer->ui(), taps.pressed());
    eng::RenderTarget target = window->target();
    target.viewportWidth = target.width;
    target.viewportHeight = target.height;
    target.width = e.ui().screenWidth();
    target.height = e.ui().screenHeight();
    renderer->render(frame, target);
    window->present();
    // Without vsync, keep to about 60 frames a second rather than spinning.
    if (!window->vsync()) std::this_thread::sleep_until(now + std::chrono::microseconds(16667));
  }
  e.quit();
  status = 0;
  return true;
}

int renderScreenshot(const Options& options, const Script* script) {
  // Screenshots need no display: the offscreen driver gives a real GL ES context without one.
  if (!envSet("DISPLAY") && !envSet("WAYLAND_DISPLAY") && !envSet("SDL_VIDEODRIVER")) setenv("SDL_VIDEODRIVER", "offscreen", 1);
  std::string error;
  eng::WindowConfig wc;
  wc.hidden = true;
  wc.resizable = false;
  wc.vsync = false;
  wc.width = wc.height = 64;  // drawing goes to a framebuffer of the screen's size, not to this window
  auto window = eng::DesktopWindow::open(wc, error);
  if (!window) {
    std::fprintf(stderr, "runner: cannot render a screenshot: %s\n", error.c_str());
    return 1;
  }
  auto renderer = eng::Renderer::create(eng::RendererConfig{}, error);
  if (!renderer) {
    std::fprintf(stderr, "runner: cannot render a screenshot: %s\n", error.c_str());
    return 1;
  }
  int status = 2;
  auto session = Session::open(options, error, &status);
  if (!session) {
    std::fprintf(stderr, "runner: %s\n", error.c_str());
    return status;
  }
  eng::Engine& e = session->engine();
  eng::OffscreenTarget target;
  const int w = e.ui().screenWidth(), h = e.ui().screenHeight();
  if (!target.create(w, h, error)) {
    std::fprintf(stderr, "runner: cannot render a screenshot: %s\n", error.c_str());
    return 1;
  }
  status = session->runHeadless(script);
  eng::SceneReader reader;
  eng::SceneFrame frame;
  reader.read(e, frame, renderer->ui());
  renderer->render(frame, target.target());
  if (!eng::writePng(options.screenshot, eng::readPixels(target.target()), error)) {
    std::fprintf(stderr, "runner: %s\n", error.c_str());
    return 1;
  }
  std::printf("runner: wrote %s (%d x %d)\n", options.screenshot.c_str(), w, h);
  return status;
}

}  // namespace app
