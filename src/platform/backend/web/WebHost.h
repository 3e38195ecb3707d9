// The browser host: the page's canvas with WebGL2, its touch, mouse and keys, Emscripten's OpenAL (started
// by the player's first gesture) and the browser's vibration. The browser paces the frames.
#pragma once
#include <memory>

#include "platform/backend/Host.h"
#include "platform/backend/web/WebWindow.h"
#include "platform/render/FramePainter.h"

namespace eng {

class WebHost : public Host {
 public:
  WebHost(std::unique_ptr<WebWindow> window, std::unique_ptr<Renderer> renderer);

  WebWindow& window() { return *window_; }

  int drawableWidth() const override { return window_->drawableWidth(); }
  int drawableHeight() const override { return window_->drawableHeight(); }
  void setPointerSpace(int width, int height) override { window_->setPointerSpace(width, height); }
  bool knowsSafeArea() const override { return true; }
  std::optional<Vec4> safeArea() const override;
  bool poll(Input& input) override { return window_->poll(input); }
  void present(Engine& engine) override;
  void openDevices(Engine& engine) override;
  void setAudioRunning(bool on) override;
  bool canQuit() const override { return false; }
  double now() const override;

 private:
  std::unique_ptr<WebWindow> window_;
  FramePainter painter_;
  Engine* engine_ = nullptr;  // set by openDevices, for the sound opened at the first gesture
  bool audioOpen_ = false;
};

}  // namespace eng
