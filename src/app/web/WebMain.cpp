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
#include <string_view>

#include "app/Autopilot.h"
#include "app/HostFrame.h"
#include "app/LayoutSpace.h"
#include "app/Options.h"
#include "app/Replay.h"
#include "app/Session.h"
#include "app/web/WebReplay.h"
#include "core/Profile.h"
#include "platform/backend/web/WebHost.h"
#include "platform/backend/web/WebServices.h"
#include "platform/engine/Engine.h"
#include "platform/render/Renderer.h"
#include "platform/services/PrefStore.h"
#include "platform/scene/Scene.h"
#include "platform/scene/SceneObject.h"
#include "platform/ui/UiRect.h"
#include "platform/ui/UiSystem.h"

namespace {

// The player's profile. The page names another for test runs (a named test profile, or a temporary one).
constexpr const char* kProfileDir = "/profile";

// Sound follows the page: the first tap (or key) starts it, a hidden page is silent (the host's audio unlock).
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

// ?guide (a test option, with ?autopilot): the autopilot's finger is shown to the test, which touches the
// page where it goes; the game plays only those touches.
EM_JS(int, webPilotGuides, (), { return Module.pilotGuides ? 1 : 0; });

struct WebGame {
  std::unique_ptr<eng::WebHost> host;
  std::unique_ptr<app::Session> session;
  std::optional<app::Autopilot> pilot;
  std::optional<app::HostRun> run;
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

void runFrame(void*) {
  WebGame& g = *gGame;
  if (g.quit) return;
  eng::Engine& e = g.session->engine();
  // The shared host frame: input, the engine's frame on the browser's clock, the picture.
  app::hostFrame(*g.run);
  flushStoreIfChanged(g);
  const double now = g.run->lastStart;
  g.reportEngine += g.run->engineSeconds;
  g.reportDraw += g.run->drawSeconds;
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
  auto window = eng::WebWindow::open("#canvas", error);
  if (!window) {
    std::fprintf(stderr, "web: %s\n", error.c_str());
    return;
  }
  g->atWindow = webSinceNavigation();
  eng::RendererConfig rc;
  rc.distanceAtlas = app::defaultAssetDir() + "/fonts/ui-font.png";
  rc.iconDir = app::defaultAssetDir() + "/icons";
  auto renderer = eng::Renderer::create(rc, error);
  if (!renderer) {
    std::fprintf(stderr, "web: cannot draw: %s\n", error.c_str());
    return;
  }
  g->host = std::make_unique<eng::WebHost>(std::move(window), std::move(renderer));
  g->atRenderer = webSinceNavigation();
  app::Options run = gOptions;
  run.profile = gProfileDir;
  run.screen = app::layoutSize(g->host->drawableWidth(), g->host->drawableHeight());
  g->session = app::Session::open(run, error);
  if (!g->session) {
    std::fprintf(stderr, "web: %s\n", error.c_str());
    return;
  }
  g->atScene = webSinceNavigation();
  eng::Engine& e = g->session->engine();
  g->session->openHostDevices(*g->host);
  g->storeChanges = storeChanges(e);
  if (!run.autopilot.empty())
    g->pilot.emplace(e, run.autopilot == "lose" ? app::Autopilot::Mode::Lose : app::Autopilot::Mode::Win, stdout);
  if (g->pilot && webPilotGuides()) g->pilot->guideOnly();
  g->run.emplace(*g->host, *g->session);
  if (g->pilot) g->run->pilot = &*g->pilot;
  // The page keeps every run (below); without a --clock its clock keeps to the real one.
  g->run->followRealClock = g->session->recorder() && !gOptions.clock;
  g->session->startRun(nullptr, true);
  // What the page found in the store, for the page's tests: a reload must bring all of it back.
  eng::PrefStore& p = e.prefs();
  std::printf("web: profile level %d, gems %g, music %s, sound %s, vibration %s, stamp %s\n", p.getInt(profile::kCurrentLevel),
              double(p.getFloat(profile::kTotalGems)), p.getText(profile::kMusic, "-").c_str(),
              p.getText(profile::kSound, "-").c_str(), p.getText(profile::kVibration, "-").c_str(),
              p.getText(profile::kOfflineTimer, "-").c_str());
  gGame = std::move(g);
  app::fitLayout(gGame->session->engine(), *gGame->host);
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

EMSCRIPTEN_KEEPALIVE void web_audio(int on) {
  if (gGame) gGame->session->outsideTheRun([on] { gGame->host->setAudioRunning(on != 0); });
}

// A run as a replay file's text, for "Save replay" and for tests: "current" (or none), the session so
// far, watched from the start of the level played last; "last", the last level that ended, through its
// end screen. Empty when there is no such run (or nothing is recorded). Valid until the next call.
EMSCRIPTEN_KEEPALIVE const char* web_replay_text(const char* which) {
  static std::string text;
  text.clear();
  app::Recorder* r = gGame && gGame->session ? gGame->session->recorder() : nullptr;
  if (!r) return text.c_str();
  const bool last = which && std::string_view(which) == "last";
  app::Replay cut;
  if (r->cut(last ? app::Recorder::Cut::Last : app::Recorder::Cut::Current, cut)) text = app::formatReplay(cut);
  return text.c_str();
}

// ?guide: where the autopilot's finger went since the last call, in CSS pixels, as JSON:
// [["d", x, y], ["m", x, y], ["u", x, y], ...]. Valid until the next call.
EMSCRIPTEN_KEEPALIVE const char* web_pilot_actions() {
  static std::string text;
  text = "[";
  if (gGame && gGame->pilot) {
    auto& actions = gGame->pilot->guide();
    char buf[64];
    for (const app::Autopilot::GuideAction& a : actions) {
      const eng::Vec2 at = gGame->host->window().toCss(a.at);
      using K = app::Autopilot::GuideAction::Kind;
      std::snprintf(buf, sizeof buf, "%s[\"%s\",%.2f,%.2f]", text.size() > 1 ? "," : "",
                    a.kind == K::Down ? "d" : a.kind == K::Move ? "m" : "u", double(at.x), double(at.y));
      text += buf;
    }
    actions.clear();
  }
  text += "]";
  return text.c_str();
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
  eng::Vec2 lo = gGame->host->window().toCss(px.min), hi = gGame->host->window().toCss(px.max);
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
  if (!gOptions.replay.empty()) {
    app::webPlayReplay(gOptions);  // on a profile in memory: the stored one is not even read
    return 0;
  }
  if (!gOptions.profile.empty()) gProfileDir = gOptions.profile;
  eng::WebProfileFolder::mount(gProfileDir, start);
  return 0;
}
