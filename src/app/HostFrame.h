// The frame every host runs, window, browser and headless alike: the script's commands, the host's input
// and the autopilot's, the engine's frame on the run's time step, then the picture. A run plays the same on
// each host because this is the one place that drives the engine.
#pragma once
#include <cstdint>
#include <functional>

#include "platform/input/Input.h"

namespace eng {
class Engine;
class Host;
}  // namespace eng

namespace app {

class Session;
class Autopilot;

struct HostRun {
  HostRun(eng::Host& h, Session& s) : host(h), session(s) {}
  eng::Host& host;
  Session& session;
  Autopilot* pilot = nullptr;  // plays by itself when set
  double fixedStep = 0;        // seconds a frame; 0: real time on the host's clock
  bool pacedReplay = false;    // a replay waits for its recorded time (a window); else at full speed
  // A recording on a host's real clock (a window, a page) without a --clock of its own: the run's clock
  // (injected, so a playback reads the same times) keeps to the real one. When the two are more than a
  // second apart (a hidden page, a long frame the engine cut short) it is set to the real time, and the
  // recording keeps that as an event of the frame.
  bool followRealClock = false;
  std::function<int64_t()> realClock;  // UTC ticks; empty: the system clock
  // Where the last frame's time went, in seconds on the host's clock.
  double engineSeconds = 0, drawSeconds = 0;

  double lastStart = 0, firstStart = 0;
  double paceBase = 0;  // a paced replay: the host's time at which the run's real time was 0
  bool started = false;
  eng::Input ignored;  // the host's own input during a replay
};

// The layout space for the host's drawable (and the host's safe area where it knows one).
void fitLayout(eng::Engine& engine, eng::Host& host);

// One frame: the session's recording (if any) takes its input and step, and its replay (if any) gives them
// instead of the host and the autopilot. Returns false when the run is over: its bound or its script's end was reached, or the game
// asked to end on a host that can end (then the caller runs the quit step).
bool hostFrame(HostRun& run);

}  // namespace app
