// The desktop host: an SDL2 window with its GL ES renderer, OpenAL Soft sound and SDL rumble.
#pragma once
#include <memory>

#include "platform/backend/Host.h"
#include "platform/backend/desktop/DesktopWindow.h"
#include "platform/render/FramePainter.h"

namespace eng {

class DesktopHost : public Host {
 public:
  DesktopHost(std::unique_ptr<DesktopWindow> window, std::unique_ptr<Renderer> renderer);

  DesktopWindow& window() { return *window_; }

  int drawableWidth() const override { return window_->drawableWidth(); }
  int drawableHeight() const override { return window_->drawableHeight(); }
  void setPointerSpace(int width, int height) override { window_->setPointerSpace(width, height); }
  bool poll(Input& input) override { return window_->poll(input); }
  void present(Engine& engine) override;
  void openDevices(Engine& engine) override;
  bool canQuit() const override { return true; }
  double now() const override;
  // Without vsync, about 60 frames a second rather than spinning.
  void pace(double frameStart) override;
  void waitUntil(double moment) override;

 private:
  std::unique_ptr<DesktopWindow> window_;
  FramePainter painter_;
};

}  // namespace eng
