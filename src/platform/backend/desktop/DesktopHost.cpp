/*
 * Joins the window, the painter and the optional sound and rumble devices into one host. A frame
 * is painted into the window's target and then shown; pacing and waiting both measure against the
 * same steady clock that now() reads.
 */
#include "platform/backend/desktop/DesktopHost.h"

#include <chrono>
#include <thread>

#include "platform/backend/desktop/SdlHaptics.h"
#include "platform/engine/Engine.h"
#include "platform/services/Haptics.h"
#ifdef HAVE_ENGINE_OPENAL
#include "platform/audio/openal/OpenAlDevice.h"
#endif

namespace eng {

DesktopHost::DesktopHost(std::unique_ptr<DesktopWindow> window, std::unique_ptr<Renderer> renderer)
    : window_(std::move(window)), painter_(std::move(renderer)) {}

void DesktopHost::present(Engine& engine) {
  painter_.paint(engine, window_->target());
  window_->present();
}

void DesktopHost::openDevices(Engine& engine) {
  // Sound through OpenAL Soft (the null device stays when there is no sound card), rumble if any.
#ifdef HAVE_ENGINE_OPENAL
  useOpenAlDevice(engine);
#endif
  if (auto rumble = openSdlHaptics(engine.log())) engine.haptics().setDevice(std::move(rumble));
}

double DesktopHost::now() const {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

void DesktopHost::pace(double frameStart) {
  // With vsync, presenting already waits. Without it, a frame begun at 2.000 that took 5 ms sleeps
  // about 11.7 ms, until 2.0167.
  if (!window_->vsync()) waitUntil(frameStart + 1.0 / 60.0);
}

void DesktopHost::waitUntil(double moment) {
  const double wait = moment - now();
  // A moment already past returns at once, so a late frame adds no delay.
  if (wait > 0) std::this_thread::sleep_for(std::chrono::duration<double>(wait));
}

}  // namespace eng
