// SDL pointer events to the engine's one pointer: the mouse's left button and the first finger down both
// drive it, in drawable pixels with the origin bottom-left. The mouse events SDL makes up from touches (and
// touches made up from the mouse) are dropped, so one tap counts once.
#pragma once
#include <cstdint>

#include "platform/core/Math.h"

union SDL_Event;

namespace eng {

class Input;

class PointerMapper {
 public:
  // Window size in SDL's window units, drawable size in pixels (they differ on high-DPI screens).
  void setMetrics(int windowWidth, int windowHeight, int drawableWidth, int drawableHeight);
  // A window position (y down) as drawable pixels (y up), at the pixel's centre.
  Vec2 toPixels(float windowX, float windowY) const;
  // True when the event was a pointer event (used or dropped).
  bool handle(const SDL_Event& event, Input& input);

 private:
  int windowW_ = 1, windowH_ = 1, drawableW_ = 1, drawableH_ = 1;
  bool mouseDown_ = false;
  bool fingerDown_ = false;
  int64_t finger_ = 0;
};

}  // namespace eng
