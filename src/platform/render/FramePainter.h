// Draws the engine's current frame into a host's drawable: scene and overlay read afresh, the game's
// layout space stretched over the drawable's pixels. The window and the browser page share it.
#pragma once
#include <memory>

#include "platform/render/RenderFrame.h"
#include "platform/render/RenderTarget.h"
#include "platform/render/Renderer.h"
#include "platform/render/SceneReader.h"

namespace eng {

class Engine;

class FramePainter {
 public:
  explicit FramePainter(std::unique_ptr<Renderer> renderer) : renderer_(std::move(renderer)) {}

  void paint(Engine& engine, const RenderTarget& drawable);
  Renderer& renderer() { return *renderer_; }

 private:
  std::unique_ptr<Renderer> renderer_;
  SceneReader reader_;
  SceneFrame frame_;
};

}  // namespace eng
