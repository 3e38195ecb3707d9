// The web backend's services: vibration through navigator.vibrate, and the profile folder on IndexedDB.
#pragma once
#include <functional>
#include <memory>
#include <string>

#include "platform/services/Haptics.h"

namespace eng {

// A device for Haptics::setDevice where the browser can vibrate; null where it cannot (most desktops, iOS).
std::unique_ptr<HapticDevice> openWebHaptics();

// The profile's folder in the browser's file system, kept in IndexedDB (Emscripten's IDBFS) by the page's
// storage script (web/storage.js). The folder is read back once before the game starts; every flush copies
// what changed since to IndexedDB. A flush asked for while one is running runs when it ends, so the last
// state always arrives. A temporary profile (the page's choice for test runs) stays in memory.
class WebProfileFolder {
 public:
  // Mounts `path` and calls `ready` once its stored files are back (or at once with an empty folder when
  // the browser keeps nothing, as in a private window).
  static void mount(const std::string& path, std::function<void()> ready);
  static void flush();
  // The page is going away: a flush that may not finish, and a copy of the folder written at once that
  // the next start puts back.
  static void flushLeaving();
  // Flushes still running or queued (for tests and the page's trace).
  static int pending();
};

}  // namespace eng
