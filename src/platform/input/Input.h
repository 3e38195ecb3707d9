// Input as the game reads it: the primary pointer (pixels, origin bottom-left, y up) and keys that went down.
#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/Math.h"

namespace eng {

struct PointerState {
  bool pressed = false;   // went down this frame
  bool held = false;      // is down
  bool released = false;  // went up this frame
  Vec2 position{0.f};
};

class Input {
 public:
  const PointerState& pointer() const { return pointer_; }
  bool pointerPressed() const { return pointer_.pressed; }
  bool pointerHeld() const { return pointer_.held; }
  bool pointerReleased() const { return pointer_.released; }
  Vec2 pointerPosition() const { return pointer_.position; }
  // Key names: "a".."z", "0".."9", "escape", "space", "return", "f11", "left", "right", "up", "down".
  bool keyDown(std::string_view name) const;
  bool quitRequested() const { return quit_; }

  // ---- fed by a backend or a script, once per frame ----
  void beginFrame();  // clears the this-frame flags
  void pointerDown(Vec2 pos);
  void pointerMove(Vec2 pos);
  void pointerUp();
  void key(std::string name);
  void requestQuit() { quit_ = true; }

 private:
  PointerState pointer_;
  std::vector<std::string> keys_;
  bool quit_ = false;
};

}  // namespace eng
