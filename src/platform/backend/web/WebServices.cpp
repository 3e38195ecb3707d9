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

// IndexedDB is written asynchronously, and a page that goes away drops a write still under way. So the page
// also leaves a copy of the folder in localStorage, which is written at once, when it goes away; the next
// start puts that copy back (it is the newest state there is) and hands it on to IndexedDB.
EM_JS(void, webMountProfile, (const char* pathPtr), {
  var path = UTF8ToString(pathPtr);
  try {
    FS.mkdir(path);
  } catch (e) {
  }
  FS.mount(IDBFS, {}, path);
  var f = {running: false, again: false, path: path, key: 'runner-profile-copy:' + path, dropCopy: false};
  Module.webFlush = f;
  // One flush at a time; one asked for meanwhile runs when it ends, so the last state always arrives.
  f.flush = function() {
    if (f.running) {
      f.again = true;
      return;
    }
    f.running = true;
    var run = function() {
      var dropCopy = f.dropCopy;
      FS.syncfs(false, function(err) {
        if (err) console.warn('web: the profile could not be stored: ' + err);
        // The copy from the last visit is in IndexedDB now.
        if (!err && dropCopy && f.dropCopy) {
          f.dropCopy = false;
          try {
            localStorage.removeItem(f.key);
          } catch (e) {
          }
        }
        if (f.again) {
          f.again = false;
          run();
        } else {
          f.running = false;
        }
      });
    };
    run();
  };
  FS.syncfs(true, function(err) {
    if (err) console.warn('web: the stored profile could not be read (' + err + '); starting with an empty one');
    var copy = null;
    try {
      copy = localStorage.getItem(f.key);
    } catch (e) {
    }
    if (copy) {
      try {
        var files = JSON.parse(copy);
        FS.readdir(path).forEach(function(name) {
          var p = path + '/' + name;
          if (name !== '.' && name !== '..' && FS.isFile(FS.stat(p).mode)) FS.unlink(p);
        });
        Object.keys(files).forEach(function(name) {
          var bin = atob(files[name]);
          var bytes = new Uint8Array(bin.length);
          for (var i = 0; i < bin.length; ++i) bytes[i] = bin.charCodeAt(i);
          FS.writeFile(path + '/' + name, bytes);
        });
        f.dropCopy = true;
        f.flush();
        console.log('web: the profile came back from the copy the last visit left');
      } catch (e) {
        console.warn('web: the profile left by the last visit could not be read back: ' + e);
      }
    }
    Module.ccall('web_profile_ready', null, [], []);
  });
});

// The copy for localStorage: every file of the folder, base64.
EM_JS(void, webCopyProfile, (), {
  var f = Module.webFlush;
  if (!f) return;
  try {
    var files = {};
    FS.readdir(f.path).forEach(function(name) {
      var p = f.path + '/' + name;
      if (name === '.' || name === '..' || !FS.isFile(FS.stat(p).mode)) return;
      var bytes = FS.readFile(p);
      var bin = '';
      for (var i = 0; i < bytes.length; i += 0x8000) bin += String.fromCharCode.apply(null, bytes.subarray(i, i + 0x8000));
      files[name] = btoa(bin);
    });
    localStorage.setItem(f.key, JSON.stringify(files));
  } catch (e) {
    console.warn('web: no copy of the profile could be left: ' + e);
  }
});

EM_JS(void, webFlushProfileJs, (), {
  if (Module.webFlush) Module.webFlush.flush();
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

void WebProfileFolder::flush() { webFlushProfileJs(); }

void WebProfileFolder::flushLeaving() {
  webCopyProfile();
  webFlushProfileJs();
}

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
