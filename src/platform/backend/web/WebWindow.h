// The web backend: the page's canvas with a WebGL2 context (GL ES 3 to the renderer), and the browser's touch,
// mouse and key events fed to the engine's input. It fills the same small contract as the desktop window:
// poll() once a frame, the drawable size, the pointer space, present().
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "platform/backend/web/WebInput.h"
#include "platform/render/RenderTarget.h"

namespace eng {

class Input;

class WebWindow {
 public:
  // Makes a WebGL2 context on the canvas `selector` and listens to its input. Null with a message when the
  // browser has no WebGL2.
  static std::unique_ptr<WebWindow> open(const std::string& selector, std::string& error);
  ~WebWindow();
  WebWindow(const WebWindow&) = delete;
  WebWindow& operator=(const WebWindow&) = delete;

  // Feeds the events queued since the last frame to the input. Returns true when the drawable size or the
  // safe area changed.
  bool poll(Input& input);
  // The browser shows the frame when the animation callback returns; nothing to swap.
  void present() {}

  int drawableWidth() const { return drawableW_; }
  int drawableHeight() const { return drawableH_; }
  RenderTarget target() const { return {0, drawableW_, drawableH_}; }
  void setPointerSpace(int width, int height) {
    spaceW_ = width;
    spaceH_ = height;
  }
  // The safe area (CSS env(safe-area-inset-*)) in pointer-space pixels, origin bottom-left; the whole
  // space when the page has no insets.
  Vec4 safeArea() const;
  bool hasInsets() const { return insets_ != Vec4(0.f); }
  bool hidden() const { return hidden_; }
  // A point of the pointer space in CSS pixels on the canvas (where a test should touch to reach it).
  Vec2 toCss(Vec2 point) const;

  // Browser callbacks (public for the C callbacks in the .cpp).
  std::vector<WebEvent> queue;
  WebPointer pointer;
  bool hidden_ = false;

 private:
  WebWindow() = default;
  bool updateMetrics();

  std::string selector_;
  intptr_t context_ = 0;
  int spaceW_ = 0, spaceH_ = 0;
  int drawableW_ = 0, drawableH_ = 0;
  double cssW_ = 1, cssH_ = 1;
  Vec4 insets_{0.f};  // top, right, bottom, left in CSS pixels
};

}  // namespace eng
