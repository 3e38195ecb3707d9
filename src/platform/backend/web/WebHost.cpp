#include "platform/backend/web/WebHost.h"

#include <emscripten.h>

#include "platform/audio/openal/OpenAlDevice.h"
#include "platform/backend/web/WebServices.h"
#include "platform/engine/Engine.h"
#include "platform/services/Haptics.h"

namespace eng {

namespace {
// The browser lets an audio context start only from a user's gesture, so the page's first tap (or key)
// resumes it; a hidden page is silent until it shows again.
EM_JS(void, webSetAudioRunning, (int on), {
  if (typeof AL === 'undefined' || !AL.currentCtx || !AL.currentCtx.audioCtx) return;
  var ctx = AL.currentCtx.audioCtx;
  if (on && ctx.state === 'suspended') ctx.resume();
  if (!on && ctx.state === 'running') ctx.suspend();
});
}  // namespace

WebHost::WebHost(std::unique_ptr<WebWindow> window, std::unique_ptr<Renderer> renderer)
    : window_(std::move(window)), painter_(std::move(renderer)) {}

std::optional<Vec4> WebHost::safeArea() const {
  if (!window_->hasInsets()) return std::nullopt;
  return window_->safeArea();
}

void WebHost::present(Engine& engine) {
  painter_.paint(engine, window_->target());
  window_->present();
}

// Sound waits for the first gesture: an audio context made before it is not allowed to start (and the
// browser says so on the console). The game plays on the null device until then.
void WebHost::openDevices(Engine& engine) {
  engine_ = &engine;
  if (auto vibration = openWebHaptics()) engine.haptics().setDevice(std::move(vibration));
}

void WebHost::setAudioRunning(bool on) {
  if (on && !audioOpen_ && engine_) {
    audioOpen_ = true;
    useOpenAlDevice(*engine_);
  }
  webSetAudioRunning(on ? 1 : 0);
}

double WebHost::now() const { return emscripten_get_now() / 1000.0; }

}  // namespace eng
