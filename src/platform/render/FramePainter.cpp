/*
 * Advances particles by the frame's delta, then refills the kept frame from the engine and renders
 * it.
 */
#include "platform/render/FramePainter.h"

#include "platform/engine/Engine.h"
#include "platform/ui/UiSystem.h"

namespace eng {

// The target's width and height carry the UI's layout size, its viewport the drawable's pixel
// size.
void FramePainter::paint(Engine& e, const RenderTarget& drawable) {
  renderer_->particles().update(e.time().frameDelta);
  reader_.read(e, frame_, renderer_->ui(), e.ui().pressedControl());
  RenderTarget target = drawable;
  target.viewportWidth = drawable.width;
  target.viewportHeight = drawable.height;
  target.width = e.ui().screenWidth();
  target.height = e.ui().screenHeight();
  renderer_->render(frame_, target);
}

}  // namespace eng
