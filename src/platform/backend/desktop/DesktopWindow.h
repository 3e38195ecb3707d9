// The desktop backend: an SDL2 window with a GL ES 3.0 context, its events fed to the engine's input.
#pragma once
#include <memory>
#include <string>

#include "platform/backend/desktop/PointerMapper.h"
#include "platform/render/RenderTarget.h"

struct SDL_Window;

namespace eng {

class Input;

struct WindowConfig {
  std::string title = "Runner";
  int width = 420;  // window units; portrait, about 9 : 19.5
  int height = 910;
  bool hidden = false;  // offscreen runs and tests
  bool resizable = true;
  bool vsync = true;
};

class DesktopWindow {
 public:
  // Starts SDL video (SDL_VIDEODRIVER chooses the driver), opens the window and makes its GL ES 3 context
  // current. Null with a message when any of it fails.
  static std::unique_ptr<DesktopWindow> open(const WindowConfig& config, std::string& error);
  ~DesktopWindow();
  DesktopWindow(const DesktopWindow&) = delete;
  DesktopWindow& operator=(const DesktopWindow&) = delete;

  // Feeds every queued event to the input: pointer, keys (lower-case names), quit. F11 also toggles
  // fullscreen. Returns true when the drawable size changed.
  bool poll(Input& input);
  void present();

  void setFullscreen(bool on);
  bool fullscreen() const { return fullscreen_; }
  // Presenting waits for the display's refresh (false where the driver has no vsync).
  bool vsync() const { return vsync_; }
  int drawableWidth() const { return drawableW_; }
  int drawableHeight() const { return drawableH_; }
  RenderTarget target() const { return {0, drawableW_, drawableH_}; }
  // Pointer positions in a space of this size instead of drawable pixels (a game laid out at another size).
  void setPointerSpace(int width, int height) {
    spaceW_ = width;
    spaceH_ = height;
  }
  const char* driver() const;
  // A modal error box over the window (where the driver has none, nothing is shown).
  void showError(const std::string& title, const std::string& text) const;

 private:
  DesktopWindow() = default;
  bool updateMetrics();

  SDL_Window* window_ = nullptr;
  void* context_ = nullptr;
  PointerMapper pointer_;
  bool fullscreen_ = false;
  bool vsync_ = false;
  int spaceW_ = 0, spaceH_ = 0;
  int drawableW_ = 0, drawableH_ = 0;
};

// The engine's name for a key: SDL's name in lower case ("a", "escape", "f11", "space", "return", "left").
std::string keyName(int sdlKeycode);

}  // namespace eng
