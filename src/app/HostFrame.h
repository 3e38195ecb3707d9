// The frame every host runs, window, browser and headless alike: the script's commands, the host's input
// and the autopilot's, the engine's frame on the run's time step, then the picture. A run plays the same on
// each host because this is the one place that drives the engine.
#pragma once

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
  // Where the last frame's time went, in seconds on the host's clock.
  double engineSeconds = 0, drawSeconds = 0;

  double lastStart = 0;
  bool started = false;
};

// The layout space for the host's drawable (and the host's safe area where it knows one).
void fitLayout(eng::Engine& engine, eng::Host& host);

// One frame. Returns false when the run is over: its bound or its script's end was reached, or the game
// asked to end on a host that can end (then the caller runs the quit step).
bool hostFrame(HostRun& run);

}  // namespace app
