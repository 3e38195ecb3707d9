// The web backend's input, without the browser: browser pointer and key reports turned into the engine's
// one pointer and key names. Kept apart from the html5 glue so the desktop tests cover it.
#pragma once
#include <string>
#include <vector>

#include "platform/core/Math.h"

namespace eng {

class Input;

// Browser events between two frames, in the order they came; applied by poll() so the engine's input
// changes only at the start of a frame.
struct WebEvent {
  enum class Kind { Down, Move, Up, Key } kind;
  Vec2 css{0.f};  // CSS pixels from the canvas's top-left corner
  std::string key;
};

// Turns browser pointer reports into the one primary pointer: the first finger down drives it until it
// lifts (other fingers are ignored meanwhile); the mouse drives it when no finger is down.
class WebPointer {
 public:
  void touchStart(int id, Vec2 css, std::vector<WebEvent>& out);
  void touchMove(int id, Vec2 css, std::vector<WebEvent>& out);
  void touchEnd(int id, Vec2 css, std::vector<WebEvent>& out);
  void mouseDown(Vec2 css, std::vector<WebEvent>& out);
  void mouseMove(Vec2 css, std::vector<WebEvent>& out);
  void mouseUp(Vec2 css, std::vector<WebEvent>& out);

 private:
  bool fingerDown_ = false;
  int finger_ = 0;
  bool mouseDown_ = false;
};

// A browser key's name ("Escape", "ArrowLeft", "a", " ") as the engine's key name ("escape", "left", "a",
// "space"); empty for keys the engine does not name.
std::string webKeyName(const std::string& key);

// CSS pixels (y down, from the canvas's top-left) to a pointer space of `space` pixels (y up), at the
// pixel's centre, as the desktop does with window units.
Vec2 cssToSpace(Vec2 css, Vec2 cssSize, Vec2 space);
// The way back: a point of the pointer space in CSS pixels from the canvas's top-left.
Vec2 spaceToCss(Vec2 point, Vec2 cssSize, Vec2 space);

// Applies queued events to the input, in order, mapping positions from CSS pixels to the pointer space.
void applyWebEvents(const std::vector<WebEvent>& events, Vec2 cssSize, Vec2 space, Input& input);

}  // namespace eng
