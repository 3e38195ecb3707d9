// Pointer presses on the UI: a control is clicked when the pointer goes up over the control it went down
// on, and it shows pressed while the pointer is held over it.
#pragma once
#include "platform/core/Handle.h"
#include "platform/scene/SceneObject.h"

namespace eng {

class Engine;

class UiTaps {
 public:
  // Reads this frame's pointer; call after the input poll and before the frame runs.
  void update(Engine& engine);
  // The control drawn pressed, or null.
  const SceneObject* pressed() const { return over_ ? down_.get() : nullptr; }

 private:
  Ref<SceneObject> down_;
  bool over_ = false;
};

}  // namespace eng
