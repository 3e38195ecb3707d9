#include "platform/backend/web/WebServices.h"

#include <emscripten.h>

namespace eng {

namespace {

EM_JS(int, webCanVibrate, (), { return typeof navigator !== 'undefined' && typeof navigator.vibrate === 'function' ? 1 : 0; });
EM_JS(void, webVibrate, (int ms), {
  try {
    navigator.vibrate(ms);
  } catch (e) {
  }
});

class WebHaptics : public HapticDevice {
 public:
  void pulse(HapticKind kind) override {
    switch (kind) {
      case HapticKind::LightImpact: webVibrate(15); break;
      case HapticKind::MediumImpact: webVibrate(30); break;
      case HapticKind::HeavyImpact: webVibrate(50); break;
    }
  }
};

std::function<void()>* readyCallback = nullptr;

// The folder's storage lives in the page (web/storage.js): which copy is newest, checks on what comes back,
// the copy left when the page goes away. It is handed Emscripten's file system to work on.
EM_JS(void, webMountProfile, (const char* pathPtr), {
  Module.runnerStorage.mount(FS, IDBFS, UTF8ToString(pathPtr), function() { Module.ccall('web_profile_ready', null, [], []); });
});

EM_JS(void, webCopyProfile, (), { Module.runnerStorage.leaving(); });

EM_JS(void, webFlushProfileJs, (), { Module.runnerStorage.flush(); });

EM_JS(int, webPendingFlushes, (), { return Module.runnerStorage.pending(); });

}  // namespace

std::unique_ptr<HapticDevice> openWebHaptics() {
  if (!webCanVibrate()) return nullptr;
  return std::make_unique<WebHaptics>();
}

void WebProfileFolder::mount(const std::string& path, std::function<void()> ready) {
  delete readyCallback;
  readyCallback = new std::function<void()>(std::move(ready));
  webMountProfile(path.c_str());
}

void WebProfileFolder::flush() { webFlushProfileJs(); }

void WebProfileFolder::flushLeaving() { webCopyProfile(); }

int WebProfileFolder::pending() { return webPendingFlushes(); }

}  // namespace eng

// Called by the page once the stored profile is back in the file system.
extern "C" EMSCRIPTEN_KEEPALIVE void web_profile_ready() {
  if (!eng::readyCallback) return;
  auto ready = std::move(*eng::readyCallback);
  delete eng::readyCallback;
  eng::readyCallback = nullptr;
  ready();
}
