// The host without a window: no input of its own (a script or the autopilot gives it), nothing drawn, no
// devices, at full speed. Tests, CI, the autopilot and the headless demo run here.
#pragma once
#include "platform/backend/Host.h"

namespace eng {

class HeadlessHost : public Host {
 public:
  HeadlessHost(int width = 720, int height = 1560) : width_(width), height_(height) {}

  int drawableWidth() const override { return width_; }
  int drawableHeight() const override { return height_; }
  void setPointerSpace(int, int) override {}
  bool poll(Input&) override { return false; }
  void present(Engine&) override {}
  bool canQuit() const override { return true; }
  double now() const override;

 private:
  int width_, height_;
};

}  // namespace eng
