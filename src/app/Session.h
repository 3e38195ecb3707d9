// One run of the game: the engine set up from the command line, the scene loaded, the trace open.
#pragma once
#include <cstdio>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "app/LevelEndHashes.h"
#include "app/Options.h"
#include "app/Replay.h"
#include "app/Script.h"
#include "platform/engine/Engine.h"

namespace eng {
class Host;
}

namespace app {

class Session {
 public:
  // Returns null with a message when the run cannot start, and sets `status` to the exit status: 2 for bad
  // option values or an unwritable trace, 1 when another runner holds the profile or its lock file cannot be
  // taken. With a replay, the run is the recorded one: its seed, clock, layout, scene and starting profile
  // (written into the profile, which should be a fresh one, before anything of the game runs).
  static std::unique_ptr<Session> open(const Options& options, std::string& error, int* status = nullptr,
                                       const Replay* replay = nullptr);
  ~Session();

  eng::Engine& engine() { return *engine_; }
  // Puts the host's sound and rumble into the engine.
  void openHostDevices(eng::Host& host);
  // Runs host work that may log (a sound device opened at the player's first gesture) with its lines kept
  // out of the trace.
  void outsideTheRun(const std::function<void()>& hostWork);
  const Options& options() const { return options_; }

  // Runs frames headless until the bound, the script's end or a quit. Returns the exit status.
  int runHeadless(const Script* script);
  // Plays by itself (options().autopilot, options().levels) until that many levels have ended, writing one
  // line per level to `report`; `moveOnAtEnd`: after the last level, taps on to the next one's menu.
  // Returns the exit status.
  int runAutopilot(std::FILE* report, bool moveOnAtEnd = false);
  // Applies one script command (input, clicks, calls). Returns false for quit.
  bool apply(const ScriptCommand& c);

  // A run a frame at a time, so window and headless runs keep the same bounds (--frames, --seconds) and
  // the same script: startRun, then nextFrame before each frame (false: the run is over) and frameDone
  // after it. A boundless run (a window) has no ten-second default.
  void startRun(const Script* script, bool boundless);
  bool nextFrame();
  void frameDone();
  // The end of a run: writes its recording, if any; returns `status` as it stands, or 2 with one line on
  // stderr when the run did not do what was asked (the trace or the recording could not be written, a
  // script command found nothing to act on).
  int finish(int status);
  long long framesRun() const { return run_.frames; }

  // The run's recording (--record), and the replay it plays (null: none).
  Recorder* recorder() { return recorder_.get(); }
  ReplayPlayer* replay() { return player_ ? &*player_ : nullptr; }

 private:
  void traceLog();
  Options options_;
  std::unique_ptr<eng::Engine> engine_;
  int logSink_ = 0;
  std::vector<ProfileValue> startProfile_;
  std::unique_ptr<Recorder> recorder_;
  std::optional<Replay> replayData_;
  std::optional<ReplayPlayer> player_;
  LevelEndHashes levelEnds_;  // --physics-hash
  struct Run {
    const Script* script = nullptr;
    long long limit = -1;  // frames; -1: none
    size_t next = 0;
    long long waitFrames = 0;
    long long frames = 0;
    bool over = false;
  };
  Run run_;
  // Ends the run at a command that cannot be carried out: `why`, with the script's file and line, is the
  // run's one line. Returns false, as apply does for a run that stops.
  bool stopScript(const ScriptCommand& c, const std::string& why);
  std::string scriptError_;  // a script command that could not be carried out; the run stopped there
};

std::string defaultAssetDir();

}  // namespace app
