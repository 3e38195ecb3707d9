#include "app/HostFrame.h"

#include <chrono>

#include "app/Autopilot.h"
#include "app/LayoutSpace.h"
#include "app/Replay.h"
#include "app/Session.h"
#include "platform/backend/Host.h"
#include "platform/engine/Engine.h"
#include "platform/services/LocalClock.h"
#include "platform/ui/UiSystem.h"

namespace app {

void fitLayout(eng::Engine& e, eng::Host& host) {
  auto [w, h] = layoutSize(host.drawableWidth(), host.drawableHeight());
  e.ui().setScreenSize(w, h);
  host.setPointerSpace(w, h);
  if (!host.knowsSafeArea()) return;
  if (auto area = host.safeArea()) e.ui().relayoutAll([&] { e.ui().setSafeArea(*area); });
  else e.ui().relayoutAll([&] { e.ui().resetSafeArea(); });
}

namespace {
// 1. Input: the host's queued events, then the autopilot's; or, in a replay, the recorded ones (the host
// is still polled, so a window stays responsive and can be closed, but its input is not the run's).
// False when the host is to end before this frame.
bool feedInput(HostRun& run, eng::Engine& e, double& step) {
  if (ReplayPlayer* replay = run.session.replay()) {
    if (run.host.poll(run.ignored)) {
    }
    if (run.ignored.quitRequested() && run.host.canQuit()) return false;
    run.ignored.beginFrame();
    step = replay->feed(run.session);
    return true;
  }
  if (run.host.poll(e.input())) fitLayout(e, run.host);
  if (e.input().quitRequested() && run.host.canQuit()) return false;
  if (run.pilot) {
    run.pilot->recorder = run.session.recorder();
    run.pilot->beforeFrame();
  }
  return true;
}

int64_t systemTicks() {
  const auto since = std::chrono::system_clock::now().time_since_epoch();
  using Tick = std::chrono::duration<int64_t, std::ratio<1, eng::kTicksPerSecond>>;
  return eng::kUnixEpochTicks + std::chrono::duration_cast<Tick>(since).count();
}

void keepToRealClock(HostRun& run, eng::Engine& e, Recorder& recorder) {
  eng::LocalClock& clock = e.clock();
  if (clock.source() != eng::LocalClock::Source::GameTime) return;
  const int64_t real = run.realClock ? run.realClock() : systemTicks();
  const int64_t drift = real - clock.nowUtc();
  if (drift <= eng::kTicksPerSecond && drift >= -eng::kTicksPerSecond) return;
  clock.startAt(real);
  recorder.clockSet(real);
}
}  // namespace

bool hostFrame(HostRun& run) {
  eng::Engine& e = run.session.engine();
  Recorder* recorder = run.session.recorder();
  ReplayPlayer* replay = run.session.replay();
  if (replay && replay->done()) return false;
  // What is fed between frames is the run's input; what the game does inside a frame is not.
  if (recorder) recorder->capturing = true;
  // The script's commands for this frame (and the run's bound).
  if (!run.session.nextFrame()) return false;
  double step = -1;
  if (!feedInput(run, e, step)) return false;
  if (recorder) {
    recorder->noteLayout(e);
    if (run.followRealClock) keepToRealClock(run, e, *recorder);
    recorder->capturing = false;
  }
  // 2-7. The engine's frame: the recorded step, fixed steps, or the host's clock (the engine caps a long
  // one, such as after a hidden page).
  const double start = run.host.now();
  if (step < 0) {
    step = run.fixedStep;
    if (step <= 0) step = run.started ? start - run.lastStart : 1.0 / 60.0;
  }
  if (!run.started) run.firstStart = run.paceBase = start;
  run.lastStart = start;
  run.started = true;
  e.runFrame(step);
  if (recorder) recorder->frameRan(e.time().unscaledDelta);
  run.session.frameDone();
  const double ran = run.host.now();
  // A replay shown to someone keeps its recorded pace: the next frame is due when the recorded time has
  // passed. The frames before the part to watch run at once, undrawn.
  const bool onTheWay = replay && run.pacedReplay && replay->played() <= replay->watchFrom();
  // 8. The picture: the host's job, outside the engine's frame.
  if (!onTheWay || replay->played() == replay->watchFrom()) run.host.present(e);
  run.engineSeconds = ran - start;
  run.drawSeconds = run.host.now() - ran;
  if (onTheWay) run.paceBase = run.host.now() - e.time().realTime;
  else if (replay && run.pacedReplay) run.host.waitUntil(run.paceBase + e.time().realTime);
  else run.host.pace(start);
  // The game may have asked to end (Escape on the menu); a host that cannot end goes on.
  return !(e.input().quitRequested() && run.host.canQuit());
}

}  // namespace app
