// Input as the game reads it: the primary pointer (pixels, origin bottom-left, y up) and keys that went down.
// Read in a frame hook, pressed and released mean "this frame". Read in a fixed step, they mean "since the
// last step": a press or release is latched until a step has seen it, so a frame without a step loses no
// touch, and a press and its release between two steps are both seen by the next step.
#pragma once
#include <functional>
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
  // Where the press of this frame (in a step: the latest press since the last step) went down. The finger
  // may have moved on before a step saw the press; a drag starts here so that motion still counts.
  Vec2 pressPosition{0.f};
};

// One event as it was fed (a recording of the run keeps them).
struct InputEvent {
  enum class Kind : uint8_t { Down, Move, Up, Key };
  Kind kind;
  Vec2 position{0.f};    // Down, Move
  std::string_view key;  // Key
};

class Input {
 public:
  const PointerState& pointer() const { return inStep_ ? step_ : pointer_; }
  bool pointerPressed() const { return pointer().pressed; }
  bool pointerHeld() const { return pointer().held; }
  bool pointerReleased() const { return pointer().released; }
  Vec2 pointerPosition() const { return pointer().position; }
  Vec2 pointerPressPosition() const { return pointer().pressPosition; }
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
  // Sees every pointer and key event fed from now on (null: none).
  void observe(std::function<void(const InputEvent&)> observer) { observer_ = std::move(observer); }

  // ---- driven by the engine around each fixed step ----
  void beginStep();  // the step reads what was latched since the last one
  void endStep();    // and has now seen it

 private:
  PointerState pointer_;
  PointerState step_;
  bool latchedPress_ = false;
  bool latchedRelease_ = false;
  bool inStep_ = false;
  std::vector<std::string> keys_;
  bool quit_ = false;
  std::function<void(const InputEvent&)> observer_;
};

}  // namespace eng
