// What the game needs of the place it runs in, and all it needs: a drawable of some size with a safe area,
// the player's input, a way to show a frame, sound and rumble devices, and whether the game may end
// itself. Three hosts fill it: the desktop window (SDL2), the browser page (html5.h) and headless (no
// window, full speed). One host frame (app/HostFrame.h) drives the engine on every one of them.
#pragma once
#include <optional>

#include "platform/core/Math.h"

namespace eng {

class Engine;
class Input;

class Host {
 public:
  virtual ~Host() = default;

  // The drawable's size in pixels.
  virtual int drawableWidth() const = 0;
  virtual int drawableHeight() const = 0;
  // Pointer positions are reported in a space of this size (the game's layout), not in drawable pixels.
  virtual void setPointerSpace(int width, int height) = 0;
  // Whether the host knows the screen's safe area (a page's CSS insets). A host that does not leaves the
  // run's own (--safe-area, or the whole screen) in place.
  virtual bool knowsSafeArea() const { return false; }
  // The safe area in pointer-space pixels, origin bottom-left; none: the whole screen.
  virtual std::optional<Vec4> safeArea() const { return std::nullopt; }

  // Feeds the input queued since the last frame (pointer, keys, a request to close). Returns true when the
  // drawable size or the safe area changed.
  virtual bool poll(Input& input) = 0;
  // Draws the engine's current frame and shows it.
  virtual void present(Engine& engine) = 0;

  // Puts the host's sound output and rumble device into the engine (where it has any).
  virtual void openDevices(Engine& /*engine*/) {}
  // Sound may play now, or must pause: a browser starts sound only after a gesture, and a hidden page is
  // silent.
  virtual void setAudioRunning(bool /*on*/) {}

  // Whether the game may end itself here: a window closes; a browser's page cannot be left from inside it.
  virtual bool canQuit() const = 0;
  // Seconds on the host's clock: a run on real time steps the differences.
  virtual double now() const = 0;
  // After a frame that began at `frameStart` (now()): waits as the host needs to keep its pace.
  virtual void pace(double /*frameStart*/) {}
  // Waits until that moment of the host's clock (a replay at its recorded pace); a host that cannot wait
  // (a browser's page, headless at full speed) goes on at once.
  virtual void waitUntil(double /*moment*/) {}
};

}  // namespace eng
