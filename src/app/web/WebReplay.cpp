#include "app/web/WebReplay.h"

#include <emscripten.h>

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "GameRegistration.h"
#include "app/HostFrame.h"
#include "app/LayoutSpace.h"
#include "app/Replay.h"
#include "app/Session.h"
#include "platform/backend/HeadlessHost.h"
#include "platform/backend/web/WebHost.h"
#include "platform/engine/Engine.h"
#include "platform/engine/EngineRegistration.h"
#include "platform/render/Renderer.h"

namespace {

// The browser has gzip itself: the file (one the page was given, or one fetched beside it) is unpacked
// when it is compressed, and handed over.
EM_JS(void, webFetchReplay, (const char* url), {
  var u = UTF8ToString(url);
  var given = Module.replayBytes;
  (given ? Promise.resolve(given.buffer.slice(given.byteOffset, given.byteOffset + given.byteLength)) : fetch(u).then(function(r) {
    if (!r.ok) throw new Error('HTTP ' + r.status);
    return r.arrayBuffer();
  }))
      .then(function(buf) {
        var b = new Uint8Array(buf);
        if (b.length > 2 && b[0] === 0x1f && b[1] === 0x8b)
          return new Response(new Blob([b]).stream().pipeThrough(new DecompressionStream('gzip'))).arrayBuffer();
        return buf;
      })
      .then(function(buf) {
        var b = new Uint8Array(buf);
        var p = _malloc(b.length + 1);
        HEAPU8.set(b, p);
        HEAPU8[p + b.length] = 0;
        _web_replay_loaded(p, b.length);
        _free(p);
      })
      .catch(function(e) {
        console.warn('web: cannot fetch the replay ' + u + ': ' + e);
        if (Module.onReplayMessage) Module.onReplayMessage('refused', 'The replay cannot be read: ' + e);
      });
});

// What the page shows the watcher: the replay refused (why), or ended.
EM_JS(void, webReplayMessage, (const char* kind, const char* text), {
  if (Module.onReplayMessage) Module.onReplayMessage(UTF8ToString(kind), UTF8ToString(text));
});

// A replay a player watches keeps its recorded pace; a test's (?replay=) runs at full speed.
EM_JS(int, webReplayPaced, (), { return Module.replayPaced ? 1 : 0; });

struct ReplayGame {
  app::Options options;
  // ?replay=A,B,...: played one after another in this page (a test's corpus saves a page start each).
  std::vector<std::string> files;
  size_t current = 0;
  app::Replay replay;
  std::unique_ptr<eng::WebHost> picture;
  std::unique_ptr<app::Session> session;
  eng::HeadlessHost frames;
  std::optional<app::HostRun> run;
  bool over = false;
  bool paced = false;
  // Where the paced part began: the run's real time and the page's clock (seconds), once it has begun.
  std::optional<std::pair<double, double>> pacedFrom;
};
std::unique_ptr<ReplayGame> gReplay;

void replayFrames(void*) {
  ReplayGame& g = *gReplay;
  if (g.over) return;
  eng::Engine& e = g.session->engine();
  // As fast as the page allows (a test's replay, or a watched one up to the level it was kept for): many
  // frames, then one picture. Watched, each frame waits until its recorded moment has come on the page's clock.
  const uint32_t watchFrom = g.replay.watchFrom.value_or(0);
  // A test's replay draws only now and then (a software-drawn picture costs more than many frames).
  const int batch = g.paced ? 600 : 6000;
  for (int i = 0; i < batch && !g.over; ++i) {
    if (g.paced && uint64_t(g.session->framesRun()) >= watchFrom) {
      const double now = emscripten_get_now() / 1000.0;
      if (!g.pacedFrom) g.pacedFrom.emplace(e.time().realTime, now);
      if (e.time().realTime - g.pacedFrom->first > now - g.pacedFrom->second) break;
      // A page that fell behind (hidden, or slow) catches up a few frames at a time, not all at once.
      if (i >= 8) break;
    }
    g.over = !app::hostFrame(*g.run);
  }
  g.picture->present(e);
  if (!g.over) return;
  e.quit();
  const int status = g.session->finish(0);
  const uint64_t hash = e.trace().hash();
  char recorded[24] = "none";
  if (g.replay.traceHash) std::snprintf(recorded, sizeof recorded, "%016" PRIx64, *g.replay.traceHash);
  std::printf("web: replay ended after %lld frames, status %d, trace %016" PRIx64 " (recorded %s)\n", g.session->framesRun(), status,
              hash, recorded);
  emscripten_cancel_main_loop();
  g.run.reset();
  g.session.reset();
  if (++g.current < g.files.size()) {
    g.over = false;
    g.pacedFrom.reset();
    webFetchReplay(g.files[g.current].c_str());
    return;
  }
  webReplayMessage("ended", "The replay has ended");
}

}  // namespace

extern "C" EMSCRIPTEN_KEEPALIVE void web_replay_loaded(const char* text, int size) {
  if (!gReplay || !text || size < 0) return;
  ReplayGame& g = *gReplay;
  std::string error;
  // A replay's script commands name component types.
  eng::registerEngineTypes();
  game::registerTypes();
  const std::string& file = g.files[g.current];
  std::printf("web: replay %s\n", file.c_str());
  if (!app::parseReplay(file, std::string(text, size_t(size)), g.replay, error)) {
    std::printf("web: replay refused: %s\n", error.c_str());
    webReplayMessage("refused", ("This is not a replay this game can play: " + error).c_str());
    return;
  }
  const std::string have = app::contentHash(app::defaultAssetDir());
  if (have != g.replay.content) {
    std::printf("web: replay refused: recorded on content %s, and this build's content is %s\n", g.replay.content.c_str(), have.c_str());
    webReplayMessage("refused", ("This replay was recorded on another version of the game's levels (content " + g.replay.content +
                                 "; this game's is " + have + "), so it would not play the same run.")
                                    .c_str());
    return;
  }
  if (!g.picture) {
    auto window = eng::WebWindow::open("#canvas", error);
    eng::RendererConfig rc;
    rc.distanceAtlas = app::defaultAssetDir() + "/fonts/ui-font.png";
    rc.iconDir = app::defaultAssetDir() + "/icons";
    auto renderer = window ? eng::Renderer::create(rc, error) : nullptr;
    if (!renderer) {
      std::printf("web: replay: cannot draw: %s\n", error.c_str());
      return;
    }
    g.picture = std::make_unique<eng::WebHost>(std::move(window), std::move(renderer));
  }
  app::Options run = g.options;
  run.replay = file;
  // In memory, not in the player's stored folder; a fresh one for each replay.
  run.profile = "/replay-profile";
  std::error_code ec;
  std::filesystem::remove_all(run.profile, ec);
  std::filesystem::create_directories(run.profile, ec);
  int status = 2;
  g.session = app::Session::open(run, error, &status, &g.replay);
  if (!g.session) {
    std::printf("web: replay: %s\n", error.c_str());
    return;
  }
  g.run.emplace(g.frames, *g.session);
  g.paced = webReplayPaced() != 0;
  g.session->startRun(nullptr, true);
  webReplayMessage("playing", "");
  emscripten_set_main_loop_arg(replayFrames, nullptr, 0, EM_FALSE);
}

namespace app {

void webPlayReplay(const Options& options) {
  gReplay = std::make_unique<ReplayGame>();
  gReplay->options = options;
  for (size_t at = 0; at <= options.replay.size();) {
    size_t comma = std::min(options.replay.find(',', at), options.replay.size());
    if (comma > at) gReplay->files.push_back(options.replay.substr(at, comma - at));
    at = comma + 1;
  }
  if (gReplay->files.empty()) return;
  webFetchReplay(gReplay->files[0].c_str());
}

}  // namespace app
