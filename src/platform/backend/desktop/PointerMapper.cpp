/*
 * Merges mouse and touch events into a single pointer whose y axis runs upwards. mouseDown_ and
 * fingerDown_ shut each other out, so whichever presses first owns the pointer until it is
 * released.
 */
#include "platform/backend/desktop/PointerMapper.h"

#include <SDL2/SDL.h>

#include <algorithm>

#include "platform/input/Input.h"

namespace eng {

void PointerMapper::setMetrics(int windowWidth, int windowHeight, int drawableWidth, int drawableHeight) {
  // At least 1, so toPixels never divides by zero.
  windowW_ = std::max(1, windowWidth);
  windowH_ = std::max(1, windowHeight);
  drawableW_ = std::max(1, drawableWidth);
  drawableH_ = std::max(1, drawableHeight);
}

Vec2 PointerMapper::toPixels(float windowX, float windowY) const {
  float sx = float(drawableW_) / float(windowW_), sy = float(drawableH_) / float(windowH_);
  // Aims at the centre of the window unit and flips y. With a 420 x 910 window and an 840 x 1820
  // drawable, (0, 0) becomes (1, 1819).
  return {(windowX + 0.5f) * sx, (float(windowH_) - windowY - 0.5f) * sy};
}

bool PointerMapper::handle(const SDL_Event& e, Input& input) {
  switch (e.type) {
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
      // SDL also reports touches as mouse events under this id; using them would press twice.
      if (e.button.which == SDL_TOUCH_MOUSEID || e.button.button != SDL_BUTTON_LEFT) return true;
      if (fingerDown_) return true;  // a finger already drives the pointer
      Vec2 p = toPixels(float(e.button.x), float(e.button.y));
      if (e.type == SDL_MOUSEBUTTONDOWN) {
        mouseDown_ = true;
        input.pointerDown(p);
      } else if (mouseDown_) {
        // A release counts only if its press did, and the pointer moves first so that it lifts
        // where the button did.
        mouseDown_ = false;
        input.pointerMove(p);
        input.pointerUp();
      }
      return true;
    }
    case SDL_MOUSEMOTION:
      if (e.motion.which == SDL_TOUCH_MOUSEID || fingerDown_) return true;
      input.pointerMove(toPixels(float(e.motion.x), float(e.motion.y)));
      return true;
    case SDL_FINGERDOWN:
    case SDL_FINGERMOTION:
    case SDL_FINGERUP: {
      if (e.tfinger.touchId == SDL_MOUSE_TOUCHID) return true;
      // Touch positions are fractions of the window.
      Vec2 p{clamp01(e.tfinger.x) * float(drawableW_), (1.f - clamp01(e.tfinger.y)) * float(drawableH_)};
      if (e.type == SDL_FINGERDOWN) {
        if (fingerDown_ || mouseDown_) return true;  // only the first finger steers
        fingerDown_ = true;
        finger_ = e.tfinger.fingerId;
        input.pointerDown(p);
      } else if (fingerDown_ && e.tfinger.fingerId == finger_) {
        // Other fingers are ignored by id, so lifting a second one does not end the press.
        input.pointerMove(p);
        if (e.type == SDL_FINGERUP) {
          fingerDown_ = false;
          input.pointerUp();
        }
      }
      return true;
    }
    // Tells poll to handle the event itself; pointer events return true even when ignored.
    default: return false;
  }
}

}  // namespace eng
