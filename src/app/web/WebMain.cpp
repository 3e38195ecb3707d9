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
#include "app/LayoutSpace.h"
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
#include "platform/scene/Scene.h"
#include "platform/scene/SceneObject.h"
#include "platform/ui/UiRect.h"
#include "platform/ui/UiSystem.h"
#include "ui/UiManager.h"

namespace {

// The player's profile. The page names another for test runs (a named test profile, or a temporary one).
constexpr const char* kProfileDir = "/profile";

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

EM_JS(void, webReportLocation, (float x, float y, float w, float h), { Module.located = {x: x, y: y, width: w, height: h}; });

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
  // Milestones of the start, in ms after navigation: the program runs, the profile is back, the GL side
  // and the scene are ready.
  double atMain = 0, atProfile = 0, atWindow = 0, atRenderer = 0, atScene = 0;
  bool quit = false;
  // Frames and game time over the last report, for the page's trace.
  int reportFrames = 0;
  double reportEngine = 0, reportDraw = 0;  // seconds spent in the engine's frames and in drawing
  double reportStart = 0;
  double reportGame = 0;
};

app::Options gOptions;
std::string gProfileDir = kProfileDir;
bool gAudioOpen = false;
double gAtMain = 0;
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
  auto [w, h] = app::layoutSize(g.window->drawableWidth(), g.window->drawableHeight());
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
  double engineDone = emscripten_get_now() / 1000.0;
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
  double drawDone = emscripten_get_now() / 1000.0;
  g.reportEngine += engineDone - now;
  g.reportDraw += drawDone - engineDone;
  if (g.firstFrame) {
    g.firstFrame = false;
    g.reportStart = now;
    g.reportGame = e.time().gameTime;
    std::printf("web: first frame %.0f ms after navigation (program %.0f, profile %.0f, canvas %.0f, renderer %.0f, scene %.0f)\n",
                webSinceNavigation(), g.atMain, g.atProfile, g.atWindow, g.atRenderer, g.atScene);
  }
  ++g.reportFrames;
  if (now - g.reportStart >= 5.0) {
    double real = now - g.reportStart, game = e.time().gameTime - g.reportGame;
    std::printf("web: %.1f fps, %.2f s of game time a second, %.2f ms in the engine and %.2f ms drawing a frame\n",
                g.reportFrames / real, game / real, 1000.0 * g.reportEngine / g.reportFrames, 1000.0 * g.reportDraw / g.reportFrames);
    g.reportEngine = g.reportDraw = 0;
    g.reportFrames = 0;
    g.reportStart = now;
    g.reportGame = e.time().gameTime;
  }
}

void start() {
  std::string error;
  auto g = std::make_unique<WebGame>();
  g->atMain = gAtMain;
  g->atProfile = webSinceNavigation();
  g->window = eng::WebWindow::open("#canvas", error);
  if (!g->window) {
    std::fprintf(stderr, "web: %s\n", error.c_str());
    return;
  }
  g->atWindow = webSinceNavigation();
  eng::RendererConfig rc;
  rc.distanceAtlas = app::defaultAssetDir() + "/fonts/ui-font.png";
  rc.iconDir = app::defaultAssetDir() + "/icons";
  g->renderer = eng::Renderer::create(rc, error);
  if (!g->renderer) {
    std::fprintf(stderr, "web: cannot draw: %s\n", error.c_str());
    return;
  }
  g->atRenderer = webSinceNavigation();
  app::Options run = gOptions;
  run.profile = gProfileDir;
  run.screen = app::layoutSize(g->window->drawableWidth(), g->window->drawableHeight());
  g->session = app::Session::open(run, error);
  if (!g->session) {
    std::fprintf(stderr, "web: %s\n", error.c_str());
    return;
  }
  g->atScene = webSinceNavigation();
  eng::Engine& e = g->session->engine();
  if (auto vibration = eng::openWebHaptics()) e.haptics().setDevice(std::move(vibration));
  g->storeChanges = storeChanges(e);
  if (!run.autopilot.empty())
    g->pilot.emplace(e, run.autopilot == "lose" ? app::Autopilot::Mode::Lose : app::Autopilot::Mode::Win, stdout);
  // What the page found in the store, for the page's tests: a reload must bring all of it back.
  eng::PrefStore& p = e.prefs();
  std::printf("web: profile level %d, gems %g, music %s, sound %s, vibration %s, stamp %s\n", p.getInt(profile::kCurrentLevel),
              double(p.getFloat(profile::kTotalGems)), p.getText(profile::kMusic, "-").c_str(),
              p.getText(profile::kSound, "-").c_str(), p.getText(profile::kVibration, "-").c_str(),
              p.getText(profile::kOfflineTimer, "-").c_str());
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
  eng::WebProfileFolder::flushLeaving();
  emscripten_cancel_main_loop();
  std::printf("web: quit\n");
}

// The audio context is made at the first touch or key: one made before it is not allowed to start.
EMSCRIPTEN_KEEPALIVE void web_audio(int on) {
  if (on && !gAudioOpen && gGame) {
    gAudioOpen = true;
    eng::useOpenAlDevice(gGame->session->engine());
  }
  webSetAudioRunning(on);
}

// Where a UI object is on the page (its centre and size in CSS pixels, in Module.located), so a test can
// touch a control as a player would. Returns 0 when there is no such object on screen.
EMSCRIPTEN_KEEPALIVE int web_locate(const char* path) {
  if (!gGame || !path) return 0;
  eng::Engine& e = gGame->session->engine();
  eng::SceneObject* o = e.scene().find(path);
  eng::UiRect* r = o && !o->destroyed() && o->activeInScene() ? o->get<eng::UiRect>() : nullptr;
  if (!r) return 0;
  eng::PixelRect px = r->screenRect();
  eng::Vec2 lo = gGame->window->toCss(px.min), hi = gGame->window->toCss(px.max);
  eng::Vec2 c = (lo + hi) * 0.5f;
  webReportLocation(c.x, c.y, std::abs(hi.x - lo.x), std::abs(hi.y - lo.y));
  return 1;
}

}  // extern "C"

int main(int argc, char** argv) {
  gAtMain = webSinceNavigation();
  std::string error;
  if (!app::parseOptions(argc, argv, gOptions, error)) {
    std::fprintf(stderr, "web: %s\n", error.c_str());
    return 2;
  }
  if (!gOptions.profile.empty()) gProfileDir = gOptions.profile;
  eng::WebProfileFolder::mount(gProfileDir, start);
  return 0;
}
