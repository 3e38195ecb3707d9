#include "app/HostFrame.h"

#include "app/Autopilot.h"
#include "app/LayoutSpace.h"
#include "app/Session.h"
#include "platform/backend/Host.h"
#include "platform/engine/Engine.h"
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

bool hostFrame(HostRun& run) {
  eng::Engine& e = run.session.engine();
  // The script's commands for this frame (and the run's bound).
  if (!run.session.nextFrame()) return false;
  // 1. Input poll: the host's queued events, then the autopilot's.
  if (run.host.poll(e.input())) fitLayout(e, run.host);
  if (e.input().quitRequested() && run.host.canQuit()) return false;
  if (run.pilot) run.pilot->beforeFrame();
  // 2-7. The engine's frame, on fixed steps or on the host's clock (the engine caps a long one, such as
  // after a hidden page).
  const double start = run.host.now();
  double step = run.fixedStep;
  if (step <= 0) step = run.started ? start - run.lastStart : 1.0 / 60.0;
  run.lastStart = start;
  run.started = true;
  e.runFrame(step);
  run.session.frameDone();
  const double ran = run.host.now();
  // 8. The picture: the host's job, outside the engine's frame.
  run.host.present(e);
  run.engineSeconds = ran - start;
  run.drawSeconds = run.host.now() - ran;
  run.host.pace(start);
  // The game may have asked to end (Escape on the menu); a host that cannot end goes on.
  return !(e.input().quitRequested() && run.host.canQuit());
}

}  // namespace app
