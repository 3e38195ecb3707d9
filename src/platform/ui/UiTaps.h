// Pointer presses on the UI: a control is clicked when the pointer goes up over the control it went down
// on, and it shows pressed while the pointer is held over it. Run by UiSystem at the input phase of every
// frame, so every backend (window, browser, headless script, autopilot) taps through this one path.
#pragma once
#include "platform/core/Handle.h"
#include "platform/scene/SceneObject.h"

namespace eng {

class Engine;

class UiTaps {
 public:
  // Reads this frame's pointer, after the input poll and before the fixed steps.
  void update(Engine& engine);
  // The control drawn pressed, or null.
  const SceneObject* pressed() const { return over_ ? down_.get() : nullptr; }

 private:
  Ref<SceneObject> down_;
  bool over_ = false;
};

}  // namespace eng
