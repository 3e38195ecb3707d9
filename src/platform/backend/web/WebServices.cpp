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

EM_JS(void, webMountProfile, (const char* pathPtr), {
  var path = UTF8ToString(pathPtr);
  try {
    FS.mkdir(path);
  } catch (e) {
  }
  FS.mount(IDBFS, {}, path);
  Module.webFlush = {running: false, again: false};
  FS.syncfs(true, function(err) {
    if (err) console.warn('web: the stored profile could not be read (' + err + '); starting with an empty one');
    Module.ccall('web_profile_ready', null, [], []);
  });
});

EM_JS(void, webFlushProfile, (), {
  var f = Module.webFlush;
  if (!f) return;
  if (f.running) {
    f.again = true;
    return;
  }
  f.running = true;
  var run = function() {
    FS.syncfs(false, function(err) {
      if (err) console.warn('web: the profile could not be stored: ' + err);
      if (f.again) {
        f.again = false;
        run();
      } else {
        f.running = false;
      }
    });
  };
  run();
});

EM_JS(int, webPendingFlushes, (), {
  var f = Module.webFlush;
  return f ? (f.running ? 1 : 0) + (f.again ? 1 : 0) : 0;
});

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

void WebProfileFolder::flush() { webFlushProfile(); }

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
