#include "platform/ui/UiTaps.h"

#include "platform/engine/Engine.h"
#include "platform/ui/UiSystem.h"

namespace eng {

void UiTaps::update(Engine& engine) {
  const Input& in = engine.input();
  UiSystem& ui = engine.ui();
  // The control under the point the finger went down on, wherever it has moved since: a press, move and
  // release fed in one frame is a tap only if it went down and came up over the same control.
  if (in.pointerPressed()) down_ = ui.hitTest(in.pointerPressPosition());
  SceneObject* under = (in.pointerHeld() || in.pointerReleased()) && down_ ? ui.hitTest(in.pointerPosition()) : nullptr;
  over_ = down_ && under == down_.get();
  if (in.pointerReleased()) {
    if (over_) ui.click(*down_.get());
    down_ = nullptr;
    over_ = false;
  }
}

}  // namespace eng
