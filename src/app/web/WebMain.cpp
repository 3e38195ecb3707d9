// The runner in a browser: the page's canvas, WebGL2, the browser's input, sound through Emscripten's OpenAL
// and the profile on IndexedDB, driven by the browser's animation frames.
#include <emscripten.h>
#include <emscripten/html5.h>
#include <sqlite3.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <optional>

#include "app/Autopilot.h"
#include "app/Options.h"
#include "app/Session.h"
#include "core/GameManager.h"
#include "core/Profile.h"
#include "platform/audio/openal/OpenAlDevice.h"
#include "platform/backend/web/WebServices.h"
#include "platform/backend/web/WebWindow.h"
#include "platform/engine/Engine.h"
#include "platform/render/Renderer.h"
#include "platform/render/SceneReader.h"
#include "platform/services/Haptics.h"
#include "platform/services/PrefStore.h"
#include "platform/ui/UiSystem.h"
#include "ui/UiManager.h"

namespace {

constexpr const char* kProfileDir = "/profile";

// The game lays its screens out for a phone 1560 pixels tall, as in a desktop window: the page shows that
// layout scaled to its height, the width following the page's shape.
constexpr int kLayoutHeight = 1560;
std::pair<int, int> layoutSize(int drawableWidth, int drawableHeight) {
  int h = kLayoutHeight;
  int w = drawableHeight > 0 ? int(std::lround(double(h) * drawableWidth / drawableHeight)) : h;
  return {std::max(w, 1), h};
}

// Sound follows the page: the browser lets an audio context start only from a user's gesture, so the first
// tap (or key) resumes it; a hidden page is silent until it shows again.
EM_JS(void, webSetAudioRunning, (int on), {
  if (typeof AL === 'undefined' || !AL.currentCtx || !AL.currentCtx.audioCtx) return;
  var ctx = AL.currentCtx.audioCtx;
  if (on && ctx.state === 'suspended') ctx.resume();
  if (!on && ctx.state === 'running') ctx.suspend();
});

EM_JS(void, webInstallPageHooks, (), {
  var unlock = function() {
    if (document.visibilityState === 'visible') _web_audio(1);
  };
  ['touchend', 'pointerup', 'mousedown', 'keydown'].forEach(function(kind) {
    document.addEventListener(kind, unlock, {capture: true});
  });
  document.addEventListener('visibilitychange', function() { _web_audio(document.visibilityState === 'visible' ? 1 : 0); });
  // The page going away (closed, navigated, or frozen in the background) is the game's quit.
  window.addEventListener('pagehide', function() { _web_pagehide(); });
  // A page brought back from the browser's cache has quit already: start it afresh.
  window.addEventListener('pageshow', function(e) {
    if (e.persisted) location.reload();
  });
});

EM_JS(double, webSinceNavigation, (), { return performance.now(); });

struct WebGame {
  std::unique_ptr<eng::WebWindow> window;
  std::unique_ptr<eng::Renderer> renderer;
  std::unique_ptr<app::Session> session;
  std::optional<app::Autopilot> pilot;
  eng::SceneReader reader;
  eng::SceneFrame frame;
  double last = 0;
  int storeChanges = 0;
  bool firstFrame = true;
  bool quit = false;
  // Frames and game time over the last report, for the page's trace.
  int reportFrames = 0;
  double reportStart = 0;
  double reportGame = 0;
};

app::Options gOptions;
std::unique_ptr<WebGame> gGame;

int storeChanges(eng::Engine& e) {
  sqlite3* db = e.prefs().connection();
  return db ? sqlite3_total_changes(db) : 0;
}

// Every change to the store since the last frame goes to IndexedDB: the browser can drop a page at any
// moment, and a profile kept only in memory would be lost with it.
void flushStoreIfChanged(WebGame& g) {
  int now = storeChanges(g.session->engine());
  if (now == g.storeChanges) return;
  g.storeChanges = now;
  eng::WebProfileFolder::flush();
}

void fitLayout(WebGame& g) {
  eng::Engine& e = g.session->engine();
  auto [w, h] = layoutSize(g.window->drawableWidth(), g.window->drawableHeight());
  e.ui().setScreenSize(w, h);
  g.window->setPointerSpace(w, h);
  if (g.window->hasInsets()) {
    eng::Vec4 area = g.window->safeArea();
    e.ui().relayoutAll([&] { e.ui().setSafeArea(area); });
  } else {
    e.ui().relayoutAll([&] { e.ui().resetSafeArea(); });
  }
}

void runFrame(void*) {
  WebGame& g = *gGame;
  if (g.quit) return;
  eng::Engine& e = g.session->engine();
  // 1. Input poll.
  if (g.window->poll(e.input())) fitLayout(g);
  if (e.input().keyDown("escape")) {
    // A page cannot be left from inside it: Escape only closes the settings panel.
    GameManager* gm = GameManager::Instance.get();
    UiManager* ui = gm ? gm->uiManager.get() : nullptr;
    if (ui && ui->SettingShow) ui->SettingHideShow();
  }
  if (g.pilot) g.pilot->beforeFrame();
  // 2-7. The engine's frame on the browser's clock (the engine caps a long one, such as after a hidden tab).
  double now = emscripten_get_now() / 1000.0;
  double delta = g.firstFrame ? 1.0 / 60.0 : now - g.last;
  g.last = now;
  e.runFrame(delta);
  flushStoreIfChanged(g);
  // 8. Render.
  g.renderer->particles().update(e.time().frameDelta);
  g.reader.read(e, g.frame, g.renderer->ui(), e.ui().pressedControl());
  eng::RenderTarget target = g.window->target();
  target.viewportWidth = target.width;
  target.viewportHeight = target.height;
  target.width = e.ui().screenWidth();
  target.height = e.ui().screenHeight();
  g.renderer->render(g.frame, target);
  g.window->present();
  if (g.firstFrame) {
    g.firstFrame = false;
    g.reportStart = now;
    g.reportGame = e.time().gameTime;
    std::printf("web: first frame %.0f ms after navigation\n", webSinceNavigation());
  }
  if (++g.reportFrames == 300) {
    double real = now - g.reportStart, game = e.time().gameTime - g.reportGame;
    if (real > 0) std::printf("web: %.1f fps, %.2f s of game time a second\n", g.reportFrames / real, game / real);
    g.reportFrames = 0;
    g.reportStart = now;
    g.reportGame = e.time().gameTime;
  }
}

void start() {
  std::string error;
  auto g = std::make_unique<WebGame>();
  g->window = eng::WebWindow::open("#canvas", error);
  if (!g->window) {
    std::fprintf(stderr, "web: %s\n", error.c_str());
    return;
  }
  eng::RendererConfig rc;
  rc.distanceAtlas = app::defaultAssetDir() + "/fonts/ui-font.png";
  rc.iconDir = app::defaultAssetDir() + "/icons";
  g->renderer = eng::Renderer::create(rc, error);
  if (!g->renderer) {
    std::fprintf(stderr, "web: cannot draw: %s\n", error.c_str());
    return;
  }
  app::Options run = gOptions;
  run.profile = kProfileDir;
  run.screen = layoutSize(g->window->drawableWidth(), g->window->drawableHeight());
  g->session = app::Session::open(run, error);
  if (!g->session) {
    std::fprintf(stderr, "web: %s\n", error.c_str());
    return;
  }
  eng::Engine& e = g->session->engine();
  eng::useOpenAlDevice(e);
  if (auto vibration = eng::openWebHaptics()) e.haptics().setDevice(std::move(vibration));
  g->storeChanges = storeChanges(e);
  if (!run.autopilot.empty())
    g->pilot.emplace(e, run.autopilot == "lose" ? app::Autopilot::Mode::Lose : app::Autopilot::Mode::Win, stdout);
  std::printf("web: profile level %d, gems %g\n", e.prefs().getInt(profile::kCurrentLevel),
              double(e.prefs().getFloat(profile::kTotalGems)));
  gGame = std::move(g);
  fitLayout(*gGame);
  webInstallPageHooks();
  emscripten_set_main_loop_arg(runFrame, nullptr, 0, EM_FALSE);
}

}  // namespace

extern "C" {

// The page is going away: the game's quit step (the welcome-back stamp), then the store to IndexedDB.
EMSCRIPTEN_KEEPALIVE void web_pagehide() {
  if (!gGame || gGame->quit) return;
  gGame->quit = true;
  eng::Engine& e = gGame->session->engine();
  e.quit();
  gGame->storeChanges = -1;  // flush whatever the quit wrote, and the checkpoint
  flushStoreIfChanged(*gGame);
  emscripten_cancel_main_loop();
  std::printf("web: quit\n");
}

EMSCRIPTEN_KEEPALIVE void web_audio(int on) { webSetAudioRunning(on); }

}  // extern "C"

int main(int argc, char** argv) {
  std::string error;
  if (!app::parseOptions(argc, argv, gOptions, error)) {
    std::fprintf(stderr, "web: %s\n", error.c_str());
    return 2;
  }
  eng::WebProfileFolder::mount(kProfileDir, start);
  return 0;
}
