#include "app/Session.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>

#include <nlohmann/json.hpp>

#include "app/Autopilot.h"
#include "app/Controls.h"
#include "app/HostFrame.h"
#include "app/ObjectReport.h"
#include "app/PrefOption.h"
#include "app/ResetNotice.h"
#include "GameRegistration.h"
#include "platform/backend/HeadlessHost.h"
#include "platform/engine/EngineRegistration.h"
#include "platform/scene/Scene.h"
#include "platform/scene/SceneLoader.h"
#include "platform/scene/TypeRegistry.h"
#include "platform/services/CivilTime.h"
#include "platform/services/LocalClock.h"
#include "platform/services/TimeZone.h"
#include "platform/services/PrefStore.h"

#ifndef GAME_ASSET_DIR
// Used only when the build does not define the folder itself. RUNNER_ASSETS in the environment
// goes before either, and --assets before all of them.
#define GAME_ASSET_DIR "assets"
#endif

namespace app {

std::string defaultAssetDir() {
  if (const char* env = std::getenv("RUNNER_ASSETS")) return env;
  return GAME_ASSET_DIR;
}

namespace {
// Now, to the second, as --clock takes it: local time with the system zone's offset at this moment.
std::string clockNow() {
  auto zone = eng::makeSystemZone();
  const auto since = std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch());
  const eng::Ticks utc = eng::kUnixEpochTicks + eng::Ticks(since.count()) * eng::kTicksPerSecond;
  const int32_t offset = zone->utcOffsetAt(utc);
  return eng::formatIsoTime(eng::fromTicks(utc + offset * eng::kTicksPerSecond), offset);
}

eng::HeadlessHost headlessHost(const Options& options) {
  return options.screen ? eng::HeadlessHost(options.screen->first, options.screen->second) : eng::HeadlessHost();
}

bool parseSafeArea(const std::string& s, eng::Vec4& out) {
  float x, y, w, h;
  char extra;
  if (std::sscanf(s.c_str(), "%f,%f,%f,%f%c", &x, &y, &w, &h, &extra) != 4) return false;
  if (!(w > 0 && h > 0 && x >= 0 && y >= 0 && std::isfinite(x + y + w + h))) return false;
  out = {x, y, w, h};
  return true;
}
// Opens the profile and the clock before anything of the game runs. A profile another runner holds stops
// this run (playing on would show an empty profile and lose its progress), and so does a --clock the clock
// cannot use. Their own log lines are echoed only for a run that goes on, so a refused run says one thing.
bool openDevices(eng::Engine& e, const Options& options, std::string& error, int& status) {
  std::vector<std::pair<eng::LogLevel, std::string>> lines;
  int sink = e.log().addSink([&lines](eng::LogLevel level, const std::string& text) { lines.emplace_back(level, text); });
  eng::PrefStore& store = e.prefs();
  bool clockOk = !options.clock || e.clock().source() == eng::LocalClock::Source::GameTime;
  const bool zoneRefused = options.clock && e.clock().refusal() == eng::LocalClock::Refusal::Zone;
  e.log().removeSink(sink);
  // A writable profile whose lock file cannot be taken is not played: two runners could take turns on it.
  if (!store.lockFault().empty()) {
    error = store.lockFault() + "; mend it first";
    status = 1;
    return false;
  }
  if (!store.heldFile().empty()) {
    error = "another runner holds the profile in " + std::filesystem::path(store.heldFile()).parent_path().string() +
            "; close it first";
    status = 1;
    return false;
  }
  if (!clockOk) {
    if (zoneRefused) error = "--clock " + shownInput(*options.clock) + ": " + e.clock().refusalReason();
    else error = "--clock needs an ISO time such as 2026-12-23T10:00:00+01:00, not " + shownInput(*options.clock);
    status = 2;
    return false;
  }
  for (auto& [level, text] : lines)
    if (level >= eng::LogLevel::Warning) std::fprintf(stderr, "[%s] %s\n", eng::logLevelName(level), text.c_str());
  return true;
}

// The run's options: a replay's own seed, clock, screen, scene and profile values instead of the command
// line's.
Options runOptions(const Options& given, const Replay* replay) {
  Options options = given;
  if (replay) {
    options.seed = replay->seed;
    options.clock = replay->clock;
    options.screen = std::make_pair(replay->layoutWidth, replay->layoutHeight);
    options.safeArea = replay->safeArea;
    options.scene = replay->scene;
    options.prefs = replay->prefs;
  } else if (!options.record.empty() && !options.clock) {
    // A recorded run reads an injected clock that starts now, so its playback reads the same times.
    options.clock = clockNow();
  }
  return options;
}

bool engineConfig(const Options& options, eng::EngineConfig& cfg, std::string& error) {
  cfg.seed = options.seed ? *options.seed : uint64_t(std::chrono::steady_clock::now().time_since_epoch().count());
  cfg.profileDir = options.profile;
  cfg.assetDir = options.assets.empty() ? defaultAssetDir() : options.assets;
  if (options.screen) {
    cfg.screenWidth = options.screen->first;
    cfg.screenHeight = options.screen->second;
  }
  if (options.safeArea) {
    eng::Vec4 r;
    if (!parseSafeArea(*options.safeArea, r)) {
      error = "--safe-area needs X,Y,W,H in pixels, e.g. 0,60,720,1440";
      return false;
    }
    cfg.safeArea = r;
  }
  cfg.clock = options.clock;
  return true;
}

// The assets folder, the profile folder and the scene file, before anything starts. Paths from the command
// line are asked about without exceptions: a name too long for the system is a bad value like any other.
bool pathsUsable(const Options& options, const eng::EngineConfig& cfg, std::string& error) {
  std::error_code ec;
  if (!std::filesystem::is_directory(cfg.assetDir, ec)) {
    error = "assets folder " + shownInput(cfg.assetDir) + (ec ? ": " + ec.message() : " does not exist") + " (use --assets DIR)";
    return false;
  }
  // A --profile that is a file, or a name the system cannot take, is a bad value: playing on in memory
  // would lose the run. (A folder that cannot be written still plays, read-only, as a player's would.)
  if (!options.profile.empty()) {
    const auto st = std::filesystem::status(options.profile, ec);
    if (ec && ec != std::errc::no_such_file_or_directory) {
      error = "--profile " + shownInput(options.profile) + ": " + ec.message();
      return false;
    }
    if (!ec && std::filesystem::exists(st) && !std::filesystem::is_directory(st)) {
      error = "--profile needs a folder, and " + shownInput(options.profile) + " is not one";
      return false;
    }
  }
  // A scene that cannot be read would leave an empty world running: stop before anything starts.
  std::string scenePath = eng::SceneLoader(cfg.assetDir).resolveAsset(options.scene);
  if (!std::filesystem::is_regular_file(scenePath, ec)) {
    std::error_code folderEc;
    error = "cannot read the scene file " + shownInput(scenePath) +
            (std::filesystem::is_directory(scenePath, folderEc) ? " (it is a folder)" : ec ? " (" + ec.message() + ")" : " (no such file)");
    return false;
  }
  return true;
}

// The first load decides whether there is a game to run: a file that builds no objects at all (not JSON,
// a level file, a template) is refused in one line, not run as an empty world under a screen of errors.
// Until then the log's lines are held back, so a refused run says one thing.
bool loadFirstScene(eng::Engine& e, const Options& options, std::string& error) {
  std::vector<std::pair<eng::LogLevel, std::string>> lines;
  int sink = e.log().addSink([&lines](eng::LogLevel level, const std::string& text) { lines.emplace_back(level, text); });
  // Profile values asked for on the command line, before anything reads them.
  for (const auto& kv : options.prefs)
    if (!writePrefOption(e.prefs(), kv, error)) {
      e.log().removeSink(sink);
      return false;
    }
  e.setSceneFile(options.scene);
  bool loaded = e.loadScene();
  e.log().removeSink(sink);
  if (!loaded && e.scene().roots().empty()) {
    std::string first;
    size_t errors = 0;
    for (auto& [level, text] : lines)
      if (level >= eng::LogLevel::Error && !errors++) first = text;
    error = "the scene file " + shownInput(options.scene) + " is not a scene: " + first;
    if (errors > 1) error += " (and " + std::to_string(errors - 1) + " more)";
    return false;
  }
  for (auto& [level, text] : lines)
    if (level >= eng::LogLevel::Warning) std::fprintf(stderr, "[%s] %s\n", eng::logLevelName(level), text.c_str());
  return true;
}

}  // namespace

std::unique_ptr<Session> Session::open(const Options& given, std::string& error, int* status, const Replay* replay) {
  if (status) *status = 2;
  eng::registerEngineTypes();
  game::registerTypes();
  auto s = std::unique_ptr<Session>(new Session());
  const Options options = runOptions(given, replay);
  s->options_ = options;
  eng::EngineConfig cfg;
  if (!engineConfig(options, cfg, error) || !pathsUsable(options, cfg, error)) return nullptr;
  eng::SceneLoader::install(cfg.assetDir);
  s->engine_ = std::make_unique<eng::Engine>(cfg);
  eng::Engine& e = *s->engine_;
  // A replay's starting profile goes in before the trace opens: the recorded run found it there.
  if (replay) writeProfile(e.prefs(), replay->profile);
  if (!options.trace.empty() && !e.trace().open(options.trace, &error)) return nullptr;
  if (!options.physicsHash.empty() && !s->levelEnds_.open(e, options.physicsHash, error)) return nullptr;
  s->traceLog();
  int refused = 2;
  if (!openDevices(e, options, error, refused)) {
    if (status) *status = refused;
    return nullptr;
  }
  if (!options.record.empty()) s->startProfile_ = readProfile(e.prefs());
  if (!loadFirstScene(e, options, error)) return nullptr;
  e.log().setEcho(true, eng::LogLevel::Warning);
  showResetNotice(e);
  if (!options.record.empty()) s->recorder_ = std::make_unique<Recorder>(*s, std::move(s->startProfile_));
  if (replay) {
    s->replayData_ = *replay;
    s->player_.emplace(*s->replayData_);
  }
  return s;
}

void Session::traceLog() {
  eng::Engine& e = *engine_;
  logSink_ = e.log().addSink([&e](eng::LogLevel level, const std::string& text) {
    if (e.trace().on()) e.trace().emit("log", eng::Trace::Fields{{"level", eng::logLevelName(level)}, {"text", text}});
  });
}

void Session::openHostDevices(eng::Host& host) {
  outsideTheRun([&] { host.openDevices(*engine_); });
}

void Session::outsideTheRun(const std::function<void()>& hostWork) {
  // What a host has (a sound card, a rumble pad) is not part of the run: its lines stay out of the trace,
  // so a run traces the same on every host.
  engine_->log().removeSink(logSink_);
  hostWork();
  traceLog();
}

Session::~Session() {
  if (engine_) {
    levelEnds_.detach();
    engine_->log().removeSink(logSink_);
    engine_->trace().close();
  }
}

bool Session::apply(const ScriptCommand& c) {
  eng::Engine& e = *engine_;
  using K = ScriptCommand::Kind;
  switch (c.kind) {
    case K::PointerDown: e.input().pointerDown({c.x, c.y}); break;
    case K::PointerMove: e.input().pointerMove({c.x, c.y}); break;
    case K::PointerUp: e.input().pointerUp(); break;
    case K::Key: e.input().key(c.path); break;
    case K::Quit: return false;
    case K::Inspect: {
      if (recorder_) recorder_->command(c);
      const eng::SceneObject* o = nullptr;
      if (c.path == "*" && !c.type.empty()) {
        const eng::ComponentType* type = eng::TypeRegistry::global().find(c.type);
        for (auto* x : e.scene().components())
          if (type->isA(*x) && x->live()) {
            o = &x->object();
            break;
          }
      } else {
        o = e.scene().find(c.path);
      }
      if (e.trace().on()) e.trace().emit("inspect", inspectFields(o, c.type.empty() ? c.path : "* " + c.type));
      break;
    }
    case K::Click: {
      if (recorder_) recorder_->command(c);
      eng::SceneObject* o = e.scene().find(c.path);
      // A tap on nothing would let the run go on as if it had clicked: a misspelt path stops it.
      if (!o || o->destroyed()) return stopScript(c, "no object at " + shownInput(c.path) + " to click");
      else if (!clickControl(e, *o)) e.log().warning("script line " + std::to_string(c.line) + ": nothing to click at '" + c.path + "'");
      break;
    }
    case K::Call: {
      if (recorder_) recorder_->command(c);
      const eng::ComponentType* type = eng::TypeRegistry::global().find(c.type);
      eng::Component* comp = nullptr;
      if (c.path == "*") {
        for (auto* x : e.scene().components())
          if (type->isA(*x) && x->live()) {
            comp = x;
            break;
          }
      } else if (eng::SceneObject* o = e.scene().find(c.path)) {
        comp = o->get(*type);
      }
      // Like a click, a call that finds nothing to call stops the run rather than let it pass for done.
      if (!comp) return stopScript(c, "no live " + c.type + " at " + shownInput(c.path) + " to call");
      const eng::OperationDesc* op = type->findOperation(c.operation);
      eng::Arg arg;
      const std::string a = c.arg.value_or("");
      switch (op->arg) {
        case eng::ArgKind::None: break;
        case eng::ArgKind::Bool: arg = eng::Arg::ofBool(a == "true"); break;
        case eng::ArgKind::Int: arg = eng::Arg::ofInt(int32_t(std::strtod(a.c_str(), nullptr))); break;
        case eng::ArgKind::Float: arg = eng::Arg::ofFloat(float(std::strtod(a.c_str(), nullptr))); break;
        case eng::ArgKind::Text: arg = eng::Arg::ofText(a.substr(1, a.size() - 2)); break;
        case eng::ArgKind::Object:
        case eng::ArgKind::Component: {
          eng::SceneObject* o = e.scene().find(a.substr(1));
          if (!o) return stopScript(c, "no object at " + shownInput(a.substr(1)) + " to pass to " + c.operation);
          if (op->arg == eng::ArgKind::Object) arg = eng::Arg::ofObject(o);
          else {
            const eng::ComponentType* want = op->componentType ? op->componentType() : nullptr;
            arg = eng::Arg::ofComponent(want ? o->get(*want) : nullptr);
          }
          break;
        }
      }
      eng::callOperation(*comp, c.operation, arg);
      break;
    }
    case K::Wait:
    case K::Frames: break;
  }
  return true;
}

int Session::runAutopilot(std::FILE* report, bool moveOnAtEnd) {
  eng::Engine& e = *engine_;
  Autopilot pilot(e, options_.autopilot == "lose" ? Autopilot::Mode::Lose : Autopilot::Mode::Win, report);
  const int levels = options_.levels.value_or(1);
  // --frames and --seconds bound this run as they bound any other. Without them a level takes well under a
  // minute, and the bound only keeps a stuck run from going on for ever.
  const bool bounded = options_.frames || options_.seconds;
  long long limit = std::llround(levels * 180.0 * options_.fps);
  if (options_.frames) limit = *options_.frames;
  else if (options_.seconds) limit = std::llround(*options_.seconds * options_.fps);
  eng::HeadlessHost host = headlessHost(options_);
  HostRun run(host, *this);
  run.pilot = &pilot;
  run.fixedStep = 1.0 / options_.fps;
  startRun(nullptr, true);
  // After its last level the demo moves on as a player would (Next, or Replay after a loss), so the next
  // start plays on from there.
  auto ended = [&] {
    if (static_cast<int>(pilot.results().size()) < levels) return false;
    return !moveOnAtEnd || pilot.backAtMenu();
  };
  while (run_.frames < limit && !ended() && hostFrame(run)) {
  }
  const long long frames = run_.frames;
  e.quit();
  if (static_cast<int>(pilot.results().size()) < levels) {
    if (report) std::fprintf(report, "autopilot: %zu of %d levels ended within %lld frames\n", pilot.results().size(), levels, frames);
    // A bound the command line asked for is the run's end, not a failure.
    return finish(bounded && frames >= limit ? 0 : 1);
  }
  return finish(0);
}

// The script is kept by pointer, so it must outlive the run. With boundless set and no limit on
// the command line, the caller has to end the run by other means.
void Session::startRun(const Script* script, bool boundless) {
  run_ = Run{};
  run_.script = script;
  if (options_.frames) run_.limit = *options_.frames;
  else if (options_.seconds) run_.limit = std::llround(*options_.seconds * options_.fps);
  else if (!script && !boundless) run_.limit = std::llround(10.0 * options_.fps);  // nothing else bounds it: ten seconds
}

bool Session::nextFrame() {
  eng::Engine& e = *engine_;
  // Once over is set, later calls keep returning false until startRun begins a new run.
  if (run_.over || e.quitting()) return false;
  const Script* script = run_.script;
  // Commands run between frames until one asks for time to pass.
  while (script && run_.waitFrames == 0 && run_.next < script->commands.size()) {
    // The position moves on before the command runs, so each command is played once.
    const ScriptCommand& c = script->commands[run_.next++];
    // Time is rounded to whole frames: at 60 frames per second, wait 0.5 gives 30 frames, while
    // wait 0.004 gives 0 and the loop goes straight on to the next command.
    if (c.kind == ScriptCommand::Kind::Wait) run_.waitFrames = std::llround(c.seconds * options_.fps);
    else if (c.kind == ScriptCommand::Kind::Frames) run_.waitFrames = c.frames;
    else if (!apply(c)) return !(run_.over = true);
  }
  // A wait at the end of the script still counts: the script is done only when those frames have
  // run.
  bool scriptDone = script && run_.next >= script->commands.size() && run_.waitFrames == 0;
  // A negative limit means none, and then the end of the script ends the run. With a limit, the
  // run goes on to that frame even after the script is done. The test comes after the commands, so
  // with a limit of 0 those before the first wait still run.
  if ((run_.limit < 0 && scriptDone) || (run_.limit >= 0 && run_.frames >= run_.limit)) run_.over = true;
  return !run_.over;
}

void Session::frameDone() {
  ++run_.frames;
  levelEnds_.frameDone();
  if (run_.waitFrames > 0) --run_.waitFrames;
}

int Session::runHeadless(const Script* script) {
  eng::Engine& e = *engine_;
  eng::HeadlessHost host = headlessHost(options_);
  HostRun run(host, *this);
  run.fixedStep = 1.0 / options_.fps;
  // A replay ends with its frames, not at a default bound.
  startRun(script, player_.has_value());
  while (hostFrame(run)) {
  }
  e.quit();
  return finish(0);
}

bool Session::stopScript(const ScriptCommand& c, const std::string& why) {
  scriptError_ = (run_.script ? run_.script->file : std::string("script")) + ":" + std::to_string(c.line) + ": " + why;
  return false;
}

int Session::finish(int status) {
  std::string error = scriptError_, traceError;
  // The recording is written whatever else went wrong: it is how a failed run is shown to someone.
  if (recorder_) {
    Replay& r = recorder_->replay();
    if (engine_->trace().on()) r.traceHash = engine_->trace().hash();
    std::string saveError;
    if (!saveReplay(options_.record, r, saveError) && error.empty()) error = saveError;
    recorder_.reset();
  }
  if (error.empty() && !engine_->trace().flush(&traceError)) error = traceError;
  if (error.empty()) levelEnds_.written(error);
  if (error.empty()) return status;
  std::fprintf(stderr, "runner: %s\n", error.c_str());
  return 2;
}

}  // namespace app
